/*
 * Checks the GBK conversion functions of ansistring.h against glibc's own CP936 converter and
 * against fixed cases. One test converts every non-surrogate character of the basic plane, one at
 * a time and then all at once, comparing ToAnsi, AnsiSize, Utf8ToAnsi, HasAnsiForm and the
 * replaced flag with glibc's answer. The second shows that spaces GBK lacks become blanks and
 * other missing characters become "?". The last feeds broken UTF-8 to Utf8ToAnsiTolerant and
 * checks its tally and its give-up callback.
 */
#include "ansistring.h"
#include "testsupport.h"

#include <QList>

#include <gtest/gtest.h>

#include <iconv.h>

namespace {

// Each of these must have no GBK form; the conversion writes a blank for them, not "?", and does
// not count that as a replacement.
const QList<char16_t> kSpacesGbkLacks = { 0x00A0, 0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006,
    0x2007, 0x2008, 0x2009, 0x200A, 0x202F, 0x205F };

// glibc's converter asked for one character alone: its GBK bytes, or empty when it has none.
QByteArray GlibcGbkOf(iconv_t cd, char16_t u)
{
    // The character is laid out low byte first, matching the "UTF-16LE" source that the converter
    // is opened with.
    char in[2] = { char(u & 0xFF), char(u >> 8) };
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    size_t inLeft = sizeof in;
    size_t outLeft = sizeof out;
    // Resets the converter's shift state, so a failed call on one character cannot affect the
    // next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // size_t(-1) is iconv's failure return, which here means the character has no GBK form.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
        return {};
    // The bytes written are the buffer size minus what remains in outLeft.
    return QByteArray(out, qsizetype(sizeof out - outLeft));
}

} // namespace

// The table the conversion reads is built from glibc's code page 936 by its byte pairs; every
// character of the plane must come out as glibc converts it alone, on every road.
TEST(AnsiConversion, EveryCharacterOfThePlaneConvertsAsGlibcConvertsItAlone)
{
    const iconv_t cd = iconv_open("CP936", "UTF-16LE");
    ASSERT_NE(cd, iconv_t(-1));
    QString all;
    AnsiString expected;
    int withForm = 0;
    for (char32_t u = 0; u < 0x10000; ++u) {
        // A lone surrogate half is not a character; the second test covers it.
        if (QChar::isSurrogate(u))
            continue;
        const char16_t c = char16_t(u);
        all.append(QChar(c));
        const QByteArray glibc = GlibcGbkOf(cd, c);
        const bool space = kSpacesGbkLacks.contains(c);
        // Keeps the list honest: a listed space must really have no form in glibc.
        ASSERT_FALSE(space && !glibc.isEmpty()) << "GBK has a form of its own for U+" << std::hex << u;
        // The whole-plane expectation: glibc's bytes, a blank for a listed space, otherwise "?".
        expected += glibc.isEmpty() ? QByteArray(space ? " " : "?") : glibc;
        withForm += glibc.isEmpty() ? 0 : 1;
        const QString one(1, QChar(c));
        ASSERT_EQ(HasAnsiForm(one), !glibc.isEmpty()) << std::hex << u;
        bool replaced = false;
        ToAnsi(QStringView(one), &replaced);
        ASSERT_EQ(replaced, glibc.isEmpty() && !space) << std::hex << u;
    }
    iconv_close(cd);
    // A floor on the characters converted, so a converter that finds almost nothing fails.
    EXPECT_GT(withForm, 21000);
    EXPECT_EQ(ToAnsi(all), expected);
    EXPECT_EQ(AnsiSize(all), expected.size());
    EXPECT_EQ(Utf8ToAnsi(all.toUtf8()), expected);
}

TEST(AnsiConversion, UnicodeSpacesGbkLacksBecomeBlanksAndOtherCharactersItLacksQuestionMarks)
{
    for (const char16_t space : kSpacesGbkLacks) {
        const QString heading = QStringLiteral("第1章") + QChar(space) + QStringLiteral("正确的起点");
        EXPECT_EQ(ToAnsi(heading), Gbk("第1章 正确的起点")) << std::hex << int(space);
        EXPECT_EQ(Utf8ToAnsi(heading.toUtf8()), Gbk("第1章 正确的起点")) << std::hex << int(space);
        EXPECT_EQ(AnsiSize(heading), Gbk("第1章 正确的起点").size());
        bool replaced = true;
        ToAnsi(QStringView(heading), &replaced);
        EXPECT_FALSE(replaced) << "a blank stands where the author put a space";
        // A blank reads back as U+0020, not the original space, so the text has no exact GBK form.
        EXPECT_FALSE(HasAnsiForm(heading)) << "its blank reads back as another character";
    }
    // The ideographic space has a form of its own; a zero-width space and an emoji have none.
    EXPECT_EQ(ToAnsi(QStringLiteral("甲\u3000乙")), Gbk("甲　乙"));
    bool replaced = false;
    // The zero-width space and the emoji, a surrogate pair, each become one "?", giving the five
    // bytes AnsiSize reports.
    EXPECT_EQ(ToAnsi(QStringView(u"a\u200Bb\U0001F600c"), &replaced), QByteArray("a?b?c"));
    EXPECT_TRUE(replaced);
    EXPECT_EQ(AnsiSize(QStringView(u"a\u200Bb\U0001F600c")), 5);
    // A lone half of a surrogate pair is one "?" too.
    EXPECT_EQ(ToAnsi(QString(QChar(0xD800)) + QStringLiteral("中")), QByteArray("?") + Gbk("中"));
}

TEST(Utf8ToAnsiTolerant, EachBrokenSequenceIsOneQuestionMark)
{
    struct Case
    {
        const char* why;
        QByteArray utf8;
        QByteArray ansi;
        qsizetype multiByte;
        qsizetype broken;
    };
    const Case cases[] = {
        { "well-formed", QByteArray("a中b"), Gbk("a中b"), 1, 0 },
        { "a stray surrogate",
            QByteArray("a\xED\xA0\x80"
                       "b"),
            QByteArray("a?b"), 0, 1 },
        { "cut inside the last character", QByteArray("中\xE6\x96"), Gbk("中") + "?", 1, 1 },
        { "cut, and the next character follows", QByteArray("\xE6\x96中"), "?" + Gbk("中"), 1, 1 },
        { "an overlong slash", QByteArray("\xC0\xAF"), QByteArray("?"), 0, 1 },
        { "past U+10FFFF", QByteArray("\xF4\x90\x80\x80"), QByteArray("?"), 0, 1 },
        { "a stray continuation byte",
            QByteArray("a\x80"
                       "b"),
            QByteArray("a?b"), 0, 1 },
        { "a byte no sequence starts with", QByteArray("\xFF\xFE"), QByteArray("??"), 0, 2 },
        { "a lead byte without its continuation",
            QByteArray("\xE4"
                       "ab"),
            QByteArray("?ab"), 0, 1 },
    };
    for (const Case& c : cases) {
        AnsiString out;
        Utf8Tally tally;
        EXPECT_TRUE(Utf8ToAnsiTolerant(c.utf8, out, tally)) << c.why;
        EXPECT_EQ(out, c.ansi) << c.why;
        EXPECT_EQ(tally.multiByte, c.multiByte) << c.why;
        EXPECT_EQ(tally.broken, c.broken) << c.why;
        bool ok = true;
        // The strict form gives an empty result and ok false whenever any sequence is broken.
        EXPECT_EQ(Utf8ToAnsi(c.utf8, &ok), c.broken == 0 ? c.ansi : QByteArray()) << c.why;
        EXPECT_EQ(ok, c.broken == 0) << c.why;
    }
    // Giving up ends the reading at the broken sequence that it is asked about.
    AnsiString out;
    Utf8Tally tally;
    // The callback gives up at the second broken sequence: out stays empty, and the tally holds
    // the two characters and two broken sequences read by then.
    EXPECT_FALSE(Utf8ToAnsiTolerant(
        QByteArray("中\x80中\x80中"), out, tally, [](const Utf8Tally& t) { return t.broken == 2; }));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(tally.multiByte, 2);
    EXPECT_EQ(tally.broken, 2);
}
