/*
 * Tests a Regex class that compiles a pattern from a QString or QByteArray and searches UTF-8 byte
 * arrays, reporting match positions as byte offsets. The table tests build one Regex per row and
 * run it through search or replaceAll. Other tests cover capture groups, invalid patterns and bad
 * offsets giving no match, escape turning text into a literal pattern, and a copy keeping its
 * pattern after the original changes.
 */
#include "platform/Regex.h"

#include <gtest/gtest.h>

namespace {
// Gives each row's C strings the QByteArray form, so the byte-array overloads are the ones tested.
QByteArray u8(const char* s) { return QByteArray(s); }
}

TEST(Regex, SearchTable)
{
    // Each row holds a pattern, its options, a subject and a byte offset to search from, followed
    // by the expected match.
    struct Row
    {
        const char* pattern;
        Regex::Options options;
        const char* subject;
        qsizetype from;
        qsizetype start; // -1: no match
        const char* text;
    };
    const Row rows[] = {
        {"apple", Regex::NoOptions, "An Apple a day", 0, 3, "Apple"},           // case-insensitive by default
        {"apple", Regex::CaseSensitive, "An Apple a day", 0, -1, ""},
        {"a", Regex::NoOptions, "banana", 2, 3, "a"},                           // from a byte offset
        {"a", Regex::NoOptions, "banana", 6, -1, ""},                           // offset at the end
        {"犬", Regex::NoOptions, "猫と犬", 0, 6, "犬"},                            // byte offsets in UTF-8
        {"é+", Regex::NoOptions, "caféÉé!", 0, 3, "éÉé"},                       // non-ASCII case folding
        {"^b", Regex::NoOptions, "a\rb", 0, 2, "b"},                            // ^ at a CR line break
        {"^b", Regex::TreatTargetAsOneLine, "a\rb", 0, -1, ""},
        {"a.b", Regex::NoOptions, "a\nb", 0, -1, ""},
        {"a.b", Regex::DotMatchAll, "a\nb", 0, 0, "a\nb"},
        {"<.+>", Regex::NoOptions, "<a><b>", 0, 0, "<a><b>"},
        {"<.+>", Regex::Ungreedy, "<a><b>", 0, 0, "<a>"},
        {"a.c", Regex::Literal, "abc a.c", 0, 4, "a.c"},
        {"x*", Regex::NoOptions, "abc", 1, 1, ""},                              // zero-length match
    };
    // ASSERT_TRUE inside the loop ends the whole test at the first invalid pattern, so the rows
    // after it are never run.
    for (const Row& r : rows) {
        const Regex re(u8(r.pattern), r.options);
        ASSERT_TRUE(re.isValid()) << r.pattern;
        const RegexMatch m = re.search(u8(r.subject), r.from);
        if (r.start < 0) {
            EXPECT_FALSE(m.isValid()) << r.pattern << " in " << r.subject;
            continue;
        }
        ASSERT_TRUE(m.isValid()) << r.pattern << " in " << r.subject;
        EXPECT_EQ(m.start(), r.start) << r.pattern;
        EXPECT_EQ(m.text(), u8(r.text)) << r.pattern;
        // Lengths are in bytes, like the offsets: "犬" is 3 bytes, and it starts at 6 because 猫 and
        // と take 3 bytes each.
        EXPECT_EQ(m.length(), qsizetype(strlen(r.text))) << r.pattern;
    }
}

TEST(Regex, SubExpressions)
{
    // There are three groups, and group 0 is the whole match, so subExpressionCount is 4.
    const Regex re(QStringLiteral("(\\w+)@(\\w+)?(x)?"));
    EXPECT_EQ(re.captureCount(), 3);
    const RegexMatch m = re.search(QByteArray("mail: 日本@example"));
    ASSERT_TRUE(m.isValid());
    EXPECT_EQ(m.subExpressionCount(), 4);
    EXPECT_EQ(m.subExpressionString(1), QStringLiteral("日本"));
    // "mail: " is 6 bytes, so 日本 starts at 6. Its 6 bytes plus "@" put "example" at 13.
    EXPECT_EQ(m.subExpressionStart(1), 6);
    EXPECT_EQ(m.subExpressionString(2), QStringLiteral("example"));
    EXPECT_EQ(m.subExpressionStart(2), 13);
    EXPECT_EQ(m.subExpressionStart(3), -1); // did not take part
    EXPECT_TRUE(m.subExpression(3).isEmpty());
}

TEST(Regex, InvalidPatternAndBadInputGiveNoMatch)
{
    const Regex bad(QStringLiteral("(unclosed"));
    EXPECT_FALSE(bad.isValid());
    EXPECT_FALSE(bad.errorString().isEmpty());
    EXPECT_FALSE(bad.search(QByteArray("(unclosed")).isValid());
    // An invalid pattern makes replaceAll return the subject unchanged.
    EXPECT_EQ(bad.replaceAll(QByteArray("abc"), QByteArray("x")), QByteArray("abc"));

    const Regex re(QStringLiteral("b"));
    EXPECT_FALSE(re.search(QByteArray("abc"), -1).isValid());
    EXPECT_FALSE(re.search(QByteArray("abc"), 4).isValid());
    // Offset 1 falls inside the 3-byte 日, so nothing is found even though "b" follows it.
    EXPECT_FALSE(re.search(QByteArray("日b"), 1).isValid());          // inside a character
    EXPECT_FALSE(re.search(QByteArray("a\xff" "b"), 0).isValid());    // invalid UTF-8
}

TEST(Regex, ReplaceAllTable)
{
    struct Row
    {
        const char* pattern;
        const char* subject;
        const char* replacement;
        const char* expected;
    };
    const Row rows[] = {
        {"a", "banana", "o", "bonono"},
        {"A", "banana", "_", "b_n_n_"},                        // case-insensitive
        {"(\\w)(\\d)", "a1 b2", "$2$1", "1a 2b"},              // group references
        {"x*", "abc", "-", "-a-b-c-"},                         // zero-length matches end
        {"語", "日本語の語彙", "[$0]", "日本[語]の[語]彙"},
        {"\\$", "5$", "$$ USD", "5$ USD"},
        {"none", "abc", "x", "abc"},
        {"a", "", "x", ""},
    };
    for (const Row& r : rows) {
        const Regex re(QByteArray(r.pattern));
        EXPECT_EQ(re.replaceAll(QByteArray(r.subject), QByteArray(r.replacement)), QByteArray(r.expected)) << r.pattern;
    }
}

TEST(Regex, ReplaceAllGrowsOutput)
{
    const QByteArray subject(2000, 'a');
    const Regex re(QStringLiteral("a"));
    // Each of the 2000 matches becomes 10 bytes, so the output grows to 20000 bytes, ten times the
    // subject.
    const QByteArray out = re.replaceAll(subject, QByteArray("bbbbbbbbbb"));
    EXPECT_EQ(out, QByteArray(20000, 'b'));
    // The QString overload replaces by character, so the two-byte é takes the place of the
    // one-byte "a".
    EXPECT_EQ(re.replaceAll(QStringLiteral("ab"), QStringLiteral("é")), QStringLiteral("éb"));
}

TEST(Regex, EscapeMakesTextLiteral)
{
    const QString texts[] = {
        QStringLiteral("a.b"), QStringLiteral("(x)[y]{z}"), QStringLiteral("c++ ^$ | \\ ? *"),
        QStringLiteral("<tag>"), QStringLiteral("日本.語"), QStringLiteral("#-/ &~")};
    for (const QString& t : texts) {
        // The pattern is compiled case-sensitive, so the escaped text can match only itself.
        const Regex re(Regex::escape(t), Regex::CaseSensitive);
        ASSERT_TRUE(re.isValid()) << t.toStdString();
        const QByteArray subject = (QStringLiteral("pre ") + t + QStringLiteral(" post")).toUtf8();
        const RegexMatch m = re.search(subject);
        ASSERT_TRUE(m.isValid()) << t.toStdString();
        // "pre " is 4 bytes, so the literal starts at offset 4.
        EXPECT_EQ(m.start(), 4);
        EXPECT_EQ(m.textString(), t);
    }
    // An escaped "a.b" does not match "axb".
    EXPECT_FALSE(Regex(Regex::escape(QStringLiteral("a.b"))).search(QByteArray("axb")).isValid());
}

TEST(Regex, SharedCopiesBehaveAlike)
{
    Regex a(QStringLiteral("d(o)g"));
    const Regex b = a;
    // Changing a after the copy leaves b with "d(o)g", so b still finds "dog" and its group, while
    // a no longer matches.
    a.setPattern(QStringLiteral("cat"));
    EXPECT_TRUE(b.search(QByteArray("hotdog")).isValid());
    EXPECT_FALSE(a.search(QByteArray("hotdog")).isValid());
    EXPECT_EQ(b.search(QByteArray("hotdog")).subExpression(1), QByteArray("o"));
}
