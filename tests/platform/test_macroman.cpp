/*
 * Tests the MacRoman codec both ways. Decoding all 256 bytes and encoding the text back must give
 * the same bytes with nothing reported lost. Fixed byte and character pairs must convert in both
 * directions. Characters outside the table become one '?' each, set the lost flag and make
 * canEncode false.
 */
#include "platform/MacRoman.h"

#include <gtest/gtest.h>

TEST(MacRoman, EveryByteRoundTrips)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = MacRoman::decode(all);
    ASSERT_EQ(text.size(), 256);
    // Starts true so the check shows that encode clears the flag rather than merely leaving it
    // alone.
    bool lost = true;
    EXPECT_EQ(MacRoman::encode(text, &lost), all);
    EXPECT_FALSE(lost);
}

TEST(MacRoman, KnownCharacters)
{
    struct Case { unsigned char byte; char16_t ch; };
    const Case cases[] = {
        {0x41, u'A'}, {0x0D, u'\r'}, {0x80, u'\u00C4'}, {0x8E, u'\u00E9'}, {0xA5, u'\u2022'},
        {0xBD, u'\u03A9'}, {0xCA, u'\u00A0'}, {0xD2, u'\u201C'}, {0xD5, u'\u2019'},
        {0xDB, u'\u20AC'}, {0xDE, u'\uFB01'}, {0xF0, u'\uF8FF'}, {0xF5, u'\u0131'}, {0xFF, u'\u02C7'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MacRoman::decode(QByteArray(1, char(c.byte))), QString(QChar(c.ch))) << int(c.byte);
        EXPECT_EQ(MacRoman::encode(QString(QChar(c.ch))), QByteArray(1, char(c.byte))) << int(c.byte);
    }
}

TEST(MacRoman, UnmappableCharactersBecomeQuestionMarks)
{
    struct Case { QString text; QByteArray bytes; bool lost; };
    const Case cases[] = {
        {QStringLiteral("Baskerville"), "Baskerville", false},
        {QString::fromUtf8("caf\xC3\xA9"), "caf\x8E", false},
        {QString::fromUtf8("cafe\xCC\x81"), "caf\x8E", false},  // decomposed form is composed first
        {QString::fromUtf8("\xE6\x97\xA5\xE6\x9C\xAC"), "??", true},
        {QString::fromUtf8("a\xF0\x9F\x98\x80z"), "a?z", true},  // one '?' per character
        {QString::fromUtf8("\xC5\x81\xC3\xB3"), "?\x97", true},
        {QString(), "", false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a flag that encode never writes fails
        // the check.
        bool lost = !c.lost;
        EXPECT_EQ(MacRoman::encode(c.text, &lost), c.bytes) << c.text.toStdString();
        EXPECT_EQ(lost, c.lost) << c.text.toStdString();
        // The same table drives canEncode, which must be true exactly when encode loses nothing.
        EXPECT_EQ(MacRoman::canEncode(c.text), !c.lost);
    }
}
