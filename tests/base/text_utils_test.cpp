#include "base/text_utils.h"

#include <gtest/gtest.h>

#include <climits>

using namespace vx::base;

TEST(TextUtils, Cutting) {
    struct Case {
        QString text, delim, before, after, afterOrEmpty;
    };
    const Case cases[] = {
        {"key=value", "=", "key", "value", "value"},
        {"a::b::c", "::", "a", "b::c", "b::c"},
        {"ab:", ":", "ab", "", ""},
        {":ab", ":", "", "ab", "ab"},
        {"abc", ":", "abc", "abc", ""},
        {"abc", "", "", "abc", ""},
        {"", ":", "", "", ""},
        {"ABC", "b", "ABC", "ABC", ""},  // exact case
    };
    for (const Case& c : cases) {
        const std::string label = (c.text + " / " + c.delim).toStdString();
        EXPECT_EQ(CopyBefore(c.text, c.delim), c.before) << label;
        EXPECT_EQ(CopyAfter(c.text, c.delim), c.after) << label;
        EXPECT_EQ(CopyAfterOrEmpty(c.text, c.delim), c.afterOrEmpty) << label;
    }
}

TEST(TextUtils, CopyBetween) {
    struct Case {
        QString text, start, end, expected;
    };
    const Case cases[] = {
        {"a[b]c", "[", "]", "b"},
        {"x]y[z]", "[", "]", "x"},  // before the first "]" there is no "[": all of it
        {"a[b", "[", "]", ""},
        {"a]b", "[", "]", ""},
        {"<<in>>", "<<", ">>", "in"},
        {"a[]b", "[", "]", ""},
        {"a[b]c", "", "]", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CopyBetween(c.text, c.start, c.end), c.expected) << c.text.toStdString();
}

TEST(TextUtils, FindPosIsOneBased) {
    int pos = -1;
    EXPECT_EQ(FindPos("c", "abcabc", pos), 3);
    EXPECT_EQ(pos, 3);
    EXPECT_EQ(FindPos("x", "abc", pos), 0);
    EXPECT_EQ(pos, 0);
    EXPECT_EQ(FindPos("", "abc", pos), 0);
    EXPECT_EQ(FindPos("ab", "ab", pos), 1);
}

TEST(TextUtils, CharacterRemoval) {
    EXPECT_EQ(RemoveChar("a-b-c-", QLatin1Char('-')), "abc");
    EXPECT_EQ(RemoveChars("C:\\a/b*c?", "\\/*?"), "C:abc");
    EXPECT_EQ(RemoveChars("abc", ""), "abc");

    QString text;
    for (int code = 0; code < 32; ++code) text += QChar(code);
    text += "x";
    RemoveControlChars(text);
    QString expected;
    for (int code = 0; code < 32; ++code)
        if (!QList<int>{1, 9, 10, 13, 14, 15, 19, 20, 21}.contains(code)) expected += QChar(code);
    expected += "x";
    EXPECT_EQ(text, expected);
}

TEST(TextUtils, StripHtmlTags) {
    struct Case {
        QString text, expected;
    };
    const Case cases[] = {
        {"<b>fett</b> und <i>kursiv</i>", "fett und kursiv"},
        {"kein Markup", "kein Markup"},
        {"a > b <br>c", "a > b c"},
        {"<a href=\"x>y\">z</a>", "y\">z"},
        {"Rest <offen", "Rest <offen"},
        {"<>", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(StripHtmlTags(c.text), c.expected) << c.text.toStdString();
}

TEST(TextUtils, Splitting) {
    struct Case {
        QString text, delim;
        bool trim;
        QStringList expected;
    };
    const Case cases[] = {
        {"a;;b;", ";", true, {"a", "", "b"}},
        {"a; b ;c", ";", false, {"a", " b ", "c"}},
        {"a; b ;c", ";", true, {"a", "b", "c"}},
        {"", ";", true, {}},
        {";", ";", true, {""}},
        {"abc", ";", true, {"abc"}},
        {"a;\t", ";", true, {"a", ""}},  // the rest is not empty before trimming
        {"a<>b<>", "<>", false, {"a", "b"}},
        {"a;b", "", false, {"a;b"}},
    };
    for (const Case& c : cases) {
        auto list = SplitToStringList(c.text, c.delim, c.trim);
        EXPECT_EQ(list->ToQStringList(), c.expected) << c.text.toStdString();
    }
    EXPECT_EQ(SplitAtChar(" a , b ", QLatin1Char(','))->ToQStringList(), (QStringList{"a", "b"}));
    EXPECT_EQ(SplitAtChar("x|", QLatin1Char('|'))->ToQStringList(), QStringList{"x"});
}

TEST(TextUtils, SplitToListReplacesInOneUpdate) {
    TStringList list(QStringList{"old"});
    int changes = 0;
    list.SetOnChange([&](TStringList&) { ++changes; });
    SplitToList(" a ,b,, c ", list, ",");
    EXPECT_EQ(list.ToQStringList(), (QStringList{"a", "b", "", "c"}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(StringsToArray(list), (QStringList{"a", "b", "", "c"}));
}

TEST(TextUtils, WildcardMatch) {
    struct Case {
        QString pattern, text;
        int start;
        bool expected;
    };
    const Case cases[] = {
        {"*.TMP", "X.TMP", 1, true},
        {"?", "", 1, false},
        {"A*", "ABC", 2, false},
        {"B*", "ABC", 2, true},
        {"*", "abc", 1, true},
        {"a*c", "abbbc", 1, true},
        {"a*c", "abbbcd", 1, false},
        {"a*b*c", "axxbyybzc", 1, true},
        {"a?c", "abc", 1, true},
        {"a?c", "ac", 1, false},
        {"*.tmp", "X.TMP", 1, false},  // case-sensitive
        {"  *.TMP  ", "X.TMP", 1, true},  // the pattern is trimmed
        {"*.TMP", " X.TMP ", 1, false},   // the text is not
        {"abc", "abc", 4, false},         // text shorter than the start
        {"c", "abc", 3, true},
        {"", "abc", 1, false},
        {"a**", "a", 1, true},
        {"*a", "bab", 1, false},
        {"*ab", "aab", 1, true},
        {" x ", " x ", 1, true},  // equal before trimming
    };
    for (const Case& c : cases)
        EXPECT_EQ(WildcardMatch(c.pattern, c.text, c.start), c.expected)
            << c.pattern.toStdString() << " ~ " << c.text.toStdString() << " @" << c.start;
    EXPECT_TRUE(WildcardMatchText("*.tmp", " x.TMP ", 1));
    EXPECT_TRUE(WildcardMatchText("grüße*", "GRÜSSE.txt", 1) ||
                WildcardMatchText("grüße*", "GRÜßE.txt", 1));
    EXPECT_FALSE(WildcardMatchText("*.doc", "x.tmp", 1));
}

// Registry masks of plug-ins come from files anyone can hand the user: a mask with many stars
// against a long name must answer at once, not try every way of splitting the name.
TEST(TextUtils, WildcardMatchWholeStaysLinearWithManyStars) {
    const QString name = QString(60, QLatin1Char('a'));
    EXPECT_FALSE(WildcardMatchWhole(QStringLiteral("a*a*a*a*a*a*a*a*a*a*a*a*a*a*b"), name));
    EXPECT_TRUE(WildcardMatchWhole(QStringLiteral("a*a*a*a*a*a*a*a*a*a*a*a*a*a*"), name));
    struct Case {
        const char* mask;
        const char* text;
        bool expected;
    } cases[] = {{"*", "", true},      {"", "", true},         {"", "x", false},
                 {"?", "", false},     {"a?c", "abc", true},   {"*b*", "abc", true},
                 {"*.reg", "x.reg", true}, {"*.reg", "x.rega", false}, {" x", "x", false}};
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatchWhole(QString::fromUtf8(c.mask), QString::fromUtf8(c.text)), c.expected)
            << c.mask << " ~ " << c.text;
}

TEST(TextUtils, IsIntegerText) {
    struct Case {
        QString text;
        bool ok;
        int32_t value;
    };
    const Case cases[] = {
        {"0", true, 0},
        {"-17", true, -17},
        {"+17", true, 17},
        {"  42", true, 42},
        {"42 ", false, 0},
        {"2147483647", true, INT32_MAX},
        {"2147483648", false, 0},
        {"-2147483648", true, INT32_MIN},
        {"-2147483649", false, 0},
        {"$FF", true, 255},
        {"0x1f", true, 31},
        {"0XFFFFFFFF", true, -1},
        {"$100000000", false, 0},
        {"-$10", true, -16},
        {"x10", true, 16},
        {"$", false, 0},
        {"0x", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1e3", false, 0},
        {"12a", false, 0},
        {"١٢", false, 0},  // only ASCII digits
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsIntegerText(c.text), c.ok) << c.text.toStdString();
        int32_t value = 0;
        if (TryTextToInt(c.text, value)) {
            EXPECT_EQ(value, c.value) << c.text.toStdString();
        }
    }
}

TEST(TextUtils, BitsPercentagesAndMemory) {
    EXPECT_TRUE(IsBitSet(0x10, 4));
    EXPECT_FALSE(IsBitSet(0x10, 3));
    EXPECT_TRUE(IsBitSet(0x10, 36));  // modulo 32
    EXPECT_TRUE(IsBitSet(INT32_MIN, 31));
    EXPECT_EQ(SetBit(0, 31), INT32_MIN);
    EXPECT_EQ(SetBit(1, 33), 3);
    EXPECT_EQ(ClearBit(-1, 0), -2);
    EXPECT_EQ(ClearBit(0x10, 4), 0);

    struct Case {
        int64_t part, total;
        int expected;
    };
    const Case cases[] = {
        {1, 1000, 1},     {999, 1000, 100}, {5, 0, 0},  {0, 5, 0},
        {7, 100, 7},      {1, 3, 34},       {3, 3, 100}, {5, 2, 250},
        {INT64_MAX, 1, INT_MAX}, {-1, 3, -33},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalcPercent(c.part, c.total), c.expected) << c.part << "/" << c.total;

    unsigned char buffer[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ZeroMem(buffer, 0);
    ZeroMem(buffer, -4);
    EXPECT_EQ(buffer[0], 1);
    ZeroMem(buffer, 5);
    EXPECT_EQ(QByteArray(reinterpret_cast<char*>(buffer), 8), QByteArray("\0\0\0\0\0\6\7\10", 8));
}

TEST(TextUtils, FormatByteSize) {
    const TFormatSettings& de = GermanFormatSettings();
    struct Case {
        int64_t size;
        bool thousandStep;
        QString expected;
    };
    const Case cases[] = {
        {0, false, "0,00 B"},
        {1023, false, "1023,00 B"},
        {1023, true, "1,00 KB"},
        {1000, true, "0,98 KB"},
        {999, true, "999,00 B"},
        {1024, false, "1,00 KB"},
        {1536, false, "1,50 KB"},
        {int64_t(1) << 30, false, "1,00 GB"},
        {INT64_MAX, true, "8,00 EB"},
        {int64_t(1000) << 50, true, "0,98 EB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatByteSize(c.size, c.thousandStep, de), c.expected) << c.size;
    TFormatSettings point = de;
    point.DecimalSeparator = QLatin1Char('.');
    EXPECT_EQ(FormatByteSize(1536, false, point), "1.50 KB");
}

TEST(TextUtils, SizeToText) {
    const int64_t GiB = int64_t(1) << 30, MiB = int64_t(1) << 20;
    struct Case {
        int64_t size;
        int language;
        bool shortUnits;
        QString expected;
    };
    const Case cases[] = {
        {1024, 0, false, "1 Kilobyte"},
        {1025, 0, false, "1 Kilobyte und 1 Byte"},
        {GiB + 5 * MiB + 3, 0, false, "1 Gigabyte und 5 Megabyte und 3 Byte"},
        {GiB + 5 * MiB + 3, 0, true, "1 GB 5 MB 3 B"},
        {GiB + 3, 1, false, "1 Gigabyte and 3 Byte"},
        {2 * MiB + 1024, 2, false, "2 Megaoctets et 1 Kilooctets"},
        {2 * MiB + 1024, 2, true, "2 Mo 1 Ko"},
        {5000 * GiB, 0, true, "5000 GB"},
        {1, 0, false, "1 Byte"},
        {1025, 7, false, "11"},
        {0, 0, false, ""},
        {0, 1, true, ""},
        {0, 2, false, ""},
        {-5, 0, false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SizeToText(c.size, c.language, c.shortUnits), c.expected) << c.size;
}
