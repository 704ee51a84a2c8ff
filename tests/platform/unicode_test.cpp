#include "platform/unicode.h"

#include <gtest/gtest.h>

using namespace vx::platform;

TEST(Unicode, RoundTripsEveryPlane) {
    const std::string samples[] = {"", "abc", "Löschen ÄÖÜß", "€ 100", "𝄞 music", "日本語"};
    for (const auto& s : samples) EXPECT_EQ(utf16ToUtf8(utf8ToUtf16(s)), s) << s;
    EXPECT_EQ(utf8ToUtf16("𝄞").size(), 2u);  // surrogate pair
}

TEST(Unicode, InvalidInputBecomesReplacementCharacters) {
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"\xFF", u"\uFFFD"},                 // never a lead byte
        {"a\xC3", u"a\uFFFD"},               // truncated sequence at the end
        {"\xC0\xAF", u"\uFFFD\uFFFD"},       // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // encoded surrogate
        {"\xE2\x82x", u"\uFFFD\uFFFDx"},     // broken continuation
    };
    for (const auto& c : cases) EXPECT_EQ(utf8ToUtf16(c.in), c.out);
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST(Unicode, LittleEndianBytesWithAndWithoutTerminator) {
    auto bytes = utf16ToLeBytes(u"Aé", true);
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0x41, 0, 0xE9, 0, 0, 0}));
    EXPECT_EQ(leBytesToUtf16(bytes.data(), 4), u"Aé");
    EXPECT_EQ(leBytesToUtf16(bytes.data(), 5), u"Aé");  // odd trailing byte dropped
    EXPECT_EQ(fromCString16(nullptr), u"");
}
