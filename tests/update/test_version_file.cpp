/*
 * Tests VersionFile on raw byte strings. readOffer finds the product section, then the language
 * section inside it, and reads four elements from that section alone, with tabs removed; it
 * returns an empty optional when any step fails. readElements reads named extra elements the same
 * way, and isNewer compares versions as text. section builds one language block so the case table
 * can vary the file's structure.
 */
#include "update/VersionFile.h"
#include "tests/CaseName.h"
#include <gtest/gtest.h>

using VersionFile::Offer;

namespace {

// section("english", "x") gives "<english>x</english>".
QByteArray section(const QByteArray& lang, const QByteArray& body)
{
    return "<" + lang + ">" + body + "</" + lang + ">";
}

// The \r\n inside infotext is expected back unchanged in the cases that use kFull.
const QByteArray kFull = "<lastversion>903</lastversion><downloadurl>http://example.test/get</downloadurl>"
                         "<titletext>New version</titletext><infotext>Line one\r\nLine two</infotext>";

struct ParseCase
{
    const char* name;
    QByteArray file;
    bool ok;
    QByteArray version = {};
    QByteArray url = {};
    QByteArray title = {};
    QByteArray text = {};
};

class VersionFileParse : public ::testing::TestWithParam<ParseCase>
{};

TEST_P(VersionFileParse, ReadsOfferOrFails)
{
    const ParseCase& c = GetParam();
    // The product and language are passed in mixed case while the file's tags are lower case, and
    // the success cases still match. The upper-case-tags case shows that tags written in upper
    // case in the file do not match.
    const auto offer = VersionFile::readOffer(c.file, QStringLiteral("jeDictionary"), QStringLiteral("English"));
    // This is an ASSERT, so a missing offer is never dereferenced below.
    ASSERT_EQ(offer.has_value(), c.ok) << c.name;
    if (!c.ok)
        return;
    EXPECT_EQ(offer->version, c.version) << c.name;
    EXPECT_EQ(offer->downloadUrl, c.url) << c.name;
    EXPECT_EQ(offer->title, c.title) << c.name;
    EXPECT_EQ(offer->text, c.text) << c.name;
}

// The HTTP header in front of the file is skipped. Tabs are dropped even inside a value ("a\tb"
// becomes "ab"), while spaces and line breaks stay. Element order does not matter, and empty
// values still succeed. Earlier sections for other products or languages are passed over. An
// element found only in another language section, or after </english>, fails the read, as do a
// product that closes too early and an empty file.
const ParseCase kParseCases[] = {
    {"whole reply with header", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n<jedictionary>\n\t" + section("english", kFull) + "\n</jedictionary>",
     true, "903", "http://example.test/get", "New version", "Line one\r\nLine two"},
    {"tabs removed, line breaks kept",
     "<jedictionary>" + section("english", "<lastversion>\t903\t</lastversion><downloadurl>\tu\t</downloadurl>"
                                           "<titletext>a\tb</titletext><infotext>\n x \n</infotext>") + "</jedictionary>",
     true, "903", "u", "ab", "\n x \n"},
    {"elements in reverse order",
     "<jedictionary>" + section("english", "<infotext>I</infotext><titletext>T</titletext>"
                                           "<downloadurl>D</downloadurl><lastversion>904</lastversion>") + "</jedictionary>",
     true, "904", "D", "T", "I"},
    {"empty values", "<jedictionary>" + section("english", "<lastversion></lastversion><downloadurl></downloadurl>"
                                                           "<titletext></titletext><infotext></infotext>") + "</jedictionary>",
     true, "", "", "", ""},
    {"other products and languages ignored",
     "<iedictionary>" + section("english", "<lastversion>999</lastversion>") + "</iedictionary>" +
     "<jedictionary>" + section("german", "<lastversion>998</lastversion>") + section("english", kFull) + "</jedictionary>",
     true, "903", "http://example.test/get", "New version", "Line one\r\nLine two"},
    {"missing product section", section("english", kFull), false},
    {"missing product closing tag", "<jedictionary>" + section("english", kFull), false},
    {"missing language section", "<jedictionary>" + section("german", kFull) + "</jedictionary>", false},
    {"element missing here but present in a later section",
     "<jedictionary>" + section("english", "<lastversion>903</lastversion><downloadurl>d</downloadurl><titletext>t</titletext>") +
     section("german", "<infotext>x</infotext>") + "</jedictionary>", false},
    {"product closes before the language section", "<jedictionary></jedictionary>" + section("english", kFull), false},
    {"element after the language section closes",
     "<jedictionary>" + section("english", "<lastversion>903</lastversion><downloadurl>d</downloadurl><titletext>t</titletext>") +
     "<infotext>x</infotext></jedictionary>", false},
    {"upper-case tags in the file are not the lower-case tags", "<JEDICTIONARY>" + section("english", kFull) + "</JEDICTIONARY>", false},
    {"empty file", "", false},
};

INSTANTIATE_TEST_SUITE_P(Cases, VersionFileParse, ::testing::ValuesIn(kParseCases), CaseName());

// An earlier german section also holds senditem; the value must come from the english one, with
// its tabs dropped. A language that is absent gives an empty optional.
TEST(VersionFile, ExtraElementReadFromSameSection)
{
    const QByteArray file = "<jedictionary>" + section("german", "<senditem>wrong</senditem>") +
                            section("english", "<senditem>\tdict\t</senditem>") + "</jedictionary>";
    const auto v = VersionFile::readElements(file, QStringLiteral("jedictionary"), QStringLiteral("english"), {"senditem"});
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->value(0), QByteArray("dict"));
    EXPECT_FALSE(VersionFile::readElements(file, QStringLiteral("jedictionary"), QStringLiteral("french"), {"senditem"}));
}

// Comparison is by text. "9021" beats "902" because it is longer with the same start, "90" loses,
// and "1000" loses on '1' < '9'. A leading newline sorts below the digits, and an empty version is
// never newer.
TEST(VersionFile, ComparesVersionsAsText)
{
    struct C { QByteArray offered, running; bool newer; };
    const C cases[] = {
        {"903", "902", true}, {"902", "902", false}, {"901", "902", false},
        {"1000", "902", false}, {"9021", "902", true}, {"90", "902", false},
        {"\n903", "902", false}, {"", "902", false}, {"\xc3\xa9", "902", true},
    };
    for (const C& c : cases)
        EXPECT_EQ(VersionFile::isNewer(c.offered, c.running), c.newer) << c.offered.toStdString();
}

} // namespace
