#include "base/code_pages.h"

#include <gtest/gtest.h>

using vx::base::CodePage;
using vx::base::decodeCodePage;
using vx::base::encodeCodePage;

TEST(CodePages, KnownBytesBothWays) {
    struct Case {
        CodePage page;
        QByteArray bytes;
        QString text;
    };
    const Case cases[] = {
        {CodePage::Ansi1252, "abc", "abc"},
        {CodePage::Ansi1252, "\x80\x84\x9F", QString::fromUtf8("€„Ÿ")},
        {CodePage::Ansi1252, "M\xFC\xDF\xE9", QString::fromUtf8("Müßé")},
        {CodePage::Oem850, "\x81\x84\x94\xE1\x8E", QString::fromUtf8("üäößÄ")},
        {CodePage::Oem850, "\xB0\xC9\xFE\xFF", QString::fromUtf8("░╔■\u00A0")},
        {CodePage::Oem850, "DATEI   TXT", "DATEI   TXT"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeCodePage(c.page, c.bytes), c.text) << c.text.toStdString();
        EXPECT_EQ(encodeCodePage(c.page, c.text), c.bytes) << c.text.toStdString();
    }
}

TEST(CodePages, EveryByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(static_cast<char>(b));
    for (CodePage page : {CodePage::Ansi1252, CodePage::Oem850}) {
        const QString text = decodeCodePage(page, all);
        ASSERT_EQ(text.size(), 256);
        EXPECT_EQ(encodeCodePage(page, text), all);
        EXPECT_TRUE(vx::base::canEncodeCodePage(page, text));
    }
}

TEST(CodePages, UnmappableCharactersBecomeOneQuestionMark) {
    const QString text = QString::fromUtf8("a€Ωb😀c");  // the emoji is a surrogate pair
    EXPECT_EQ(encodeCodePage(CodePage::Ansi1252, text), QByteArray("a\x80?b?c"));
    EXPECT_EQ(encodeCodePage(CodePage::Oem850, text), QByteArray("a??b?c"));
    EXPECT_FALSE(vx::base::canEncodeCodePage(CodePage::Oem850, text));
    // A lone surrogate is one unmappable unit.
    EXPECT_EQ(encodeCodePage(CodePage::Ansi1252, QString(QChar(0xD800))), QByteArray("?"));
}
