#include "base/string_list.h"

#include "tests/support/sandbox.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

using vx::base::EFCreateError;
using vx::base::EFOpenError;
using vx::base::EStringListError;
using vx::base::TextEncoding;
using vx::base::TStringList;

namespace {

QStringList lines(const TStringList& list) { return list.ToQStringList(); }

std::string show(const QStringList& l) {
    return ("[" + l.join(QStringLiteral("|")) + "]").toStdString();
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(StringList, CommaTextGetQuotesItemsWithBlanksCommasQuotesAndControls) {
    struct Case {
        QStringList items;
        QString expected;
    };
    const Case cases[] = {
        {{}, ""},
        {{""}, "\"\""},
        {{"a", "b"}, "a,b"},
        {{"a b"}, "\"a b\""},
        {{"a,b", "c"}, "\"a,b\",c"},
        {{"say \"hi\""}, "\"say \"\"hi\"\"\""},
        {{"a", "", "b"}, "a,,b"},
        {{"", ""}, ","},
        {{"a", ""}, "a,"},
        {{"tab\there"}, "\"tab\there\""},
        {{"Müller", "x|y"}, "Müller,x|y"},
        {{"Freispeicher|C:\\"}, "Freispeicher|C:\\"},
    };
    for (const Case& c : cases) {
        TStringList list(c.items);
        EXPECT_EQ(list.CommaText(), c.expected) << show(c.items);
    }
}

TEST(StringList, CommaTextSetSplitsAtCommasAndUnquotedBlanks) {
    struct Case {
        QString text;
        QStringList expected;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"\"\"", {""}},
        {"a,b", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"  a  ,  b  ", {"a", "b"}},
        {"a,,b", {"a", "", "b"}},
        {"a, ,b", {"a", "", "b"}},
        {"a,", {"a", ""}},
        {"a, ", {"a"}},
        {",", {"", ""}},
        {",a", {"", "a"}},
        {"\"a b\",c", {"a b", "c"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"unterminated text", {"unterminated text"}},
        {"\"a\"b,c", {"a", "b", "c"}},
        {"a\"b c", {"a\"b", "c"}},
        {"x\ty\r\nz", {"x", "y", "z"}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetCommaText(c.text);
        EXPECT_EQ(lines(list), c.expected) << c.text.toStdString() << " -> " << show(lines(list));
    }
}

TEST(StringList, CommaTextRoundTripsAnyItems) {
    const QStringList items = {"", "a b", "", "\"", ",", " lead", "trail ", "ä", "x=y", ""};
    TStringList list(items);
    TStringList back;
    back.SetCommaText(list.CommaText());
    EXPECT_EQ(lines(back), items) << list.CommaText().toStdString();
}

TEST(StringList, CommaTextIgnoresDelimiterSettingsAndKeepsThem) {
    TStringList list(QStringList{"a b", "c;d"});
    list.SetDelimiter(QLatin1Char(';'));
    list.SetQuoteChar(QLatin1Char('\''));
    list.SetStrictDelimiter(true);
    EXPECT_EQ(list.CommaText(), "\"a b\",c;d");
    EXPECT_EQ(list.DelimitedText(), "a b;'c;d'");
    list.SetCommaText("x y");
    EXPECT_EQ(lines(list), (QStringList{"x", "y"}));
    EXPECT_EQ(list.Delimiter(), QLatin1Char(';'));
    EXPECT_TRUE(list.StrictDelimiter());
}

TEST(StringList, DelimitedTextWithStrictDelimiterKeepsBlanks) {
    struct Case {
        QString text;
        QStringList expected;
    };
    const Case cases[] = {
        {"a b;c", {"a b", "c"}},
        {" a ; b ", {" a ", " b "}},
        {"a;;", {"a", "", ""}},
        {"'x;y';z", {"x;y", "z"}},
    };
    for (const Case& c : cases) {
        TStringList list;
        list.SetDelimiter(QLatin1Char(';'));
        list.SetQuoteChar(QLatin1Char('\''));
        list.SetStrictDelimiter(true);
        list.SetDelimitedText(c.text);
        EXPECT_EQ(lines(list), c.expected) << c.text.toStdString() << " -> " << show(lines(list));
    }
}

TEST(StringList, TextSplitsAtEveryLineBreakKind) {
    TStringList list;
    list.SetText("a\r\nb\nc\rd\r\n");
    EXPECT_EQ(lines(list), (QStringList{"a", "b", "c", "d"}));
    list.SetText("a\n\nb");
    EXPECT_EQ(lines(list), (QStringList{"a", "", "b"}));
    EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
    list.SetText("");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Text(), "");
}

TEST(StringList, NamesAndValues) {
    TStringList list(QStringList{"Key=1", "noseparator", "Other=a=b", "=empty"});
    EXPECT_EQ(list.Names(0), "Key");
    EXPECT_EQ(list.Names(1), "");
    EXPECT_EQ(list.ValueFromIndex(1), "");
    EXPECT_EQ(list.ValueFromIndex(2), "a=b");
    EXPECT_EQ(list.Values("key"), "1");  // names compare without case
    EXPECT_EQ(list.Values("missing"), "");
    EXPECT_EQ(list.IndexOfName("OTHER"), 2);
    EXPECT_EQ(list.IndexOfName("noseparator"), -1);
    EXPECT_EQ(list.Values(""), "empty");

    list.SetValues("Key", "2");
    EXPECT_EQ(list.Strings(0), "Key=2");
    list.SetValues("New", "x");
    EXPECT_EQ(list.Strings(list.Count() - 1), "New=x");
    list.SetValues("key", "");
    EXPECT_EQ(list.IndexOfName("Key"), -1);
    EXPECT_EQ(list.Count(), 4);
    list.SetValueFromIndex(1, "v");
    EXPECT_EQ(list.Strings(1), "Other=v");

    list.SetNameValueSeparator(QLatin1Char(':'));
    list.Add("k:v");
    EXPECT_EQ(list.Values("K"), "v");
}

TEST(StringList, ValuesOnSortedListKeepOrder) {
    TStringList list;
    list.SetSorted(true);
    list.SetValues("b", "1");
    list.SetValues("a", "2");
    list.SetValues("b", "0");
    EXPECT_EQ(lines(list), (QStringList{"a=2", "b=0"}));
}

TEST(StringList, SortedListDuplicates) {
    TStringList ignore;
    ignore.SetSorted(true);
    EXPECT_EQ(ignore.Add("b"), 0);
    EXPECT_EQ(ignore.Add("a"), 0);
    EXPECT_EQ(ignore.Add("c"), 2);
    EXPECT_EQ(ignore.Add("B"), 1);  // already there, ignoring case
    EXPECT_EQ(lines(ignore), (QStringList{"a", "b", "c"}));

    TStringList accept;
    accept.SetSorted(true);
    accept.SetDuplicates(vx::base::dupAccept);
    accept.Add("x");
    accept.Add("x");
    accept.Add("a");
    EXPECT_EQ(lines(accept), (QStringList{"a", "x", "x"}));
    int index = -1;
    EXPECT_TRUE(accept.Find("X", index));
    EXPECT_EQ(index, 1);  // the first of the equal lines

    TStringList error;
    error.SetSorted(true);
    error.SetDuplicates(vx::base::dupError);
    error.Add("x");
    EXPECT_THROW(error.Add("X"), EStringListError);
    EXPECT_EQ(error.Count(), 1);
}

TEST(StringList, FindGivesInsertPositionWhenAbsent) {
    TStringList list(QStringList{"b", "d", "f"});
    list.SetSorted(true);
    int index = -1;
    EXPECT_FALSE(list.Find("e", index));
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(list.Find("z", index));
    EXPECT_EQ(index, 3);
    EXPECT_TRUE(list.Find("D", index));
    EXPECT_EQ(index, 1);
    EXPECT_EQ(list.IndexOf("F"), 2);
    EXPECT_EQ(list.IndexOf("g"), -1);
}

TEST(StringList, SortOrdersPaddedNumbersBySize) {
    // Size records right-aligned in a fixed width sort by size.
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(vx::base::dupAccept);
    for (long long size : {1234LL, 5LL, 99999999LL, 123LL, 5LL})
        list.Add(QString::asprintf("%12lld ", size) + "name.txt");
    QStringList sizes;
    for (int i = 0; i < list.Count(); ++i) sizes << list[i].trimmed().section(' ', 0, 0);
    EXPECT_EQ(sizes, (QStringList{"5", "5", "123", "1234", "99999999"}));
}

TEST(StringList, CaseSensitiveChangesEqualityAndResorts) {
    TStringList list(QStringList{"b", "B", "a"});
    EXPECT_EQ(list.IndexOf("A"), 2);
    list.SetCaseSensitive(true);
    EXPECT_EQ(list.IndexOf("A"), -1);
    EXPECT_EQ(list.IndexOf("B"), 1);
    list.SetSorted(true);
    EXPECT_EQ(lines(list), (QStringList{"a", "b", "B"}));
    list.SetCaseSensitive(false);
    EXPECT_TRUE(list.Sorted());
    EXPECT_EQ(list.IndexOf("a"), 0);
}

TEST(StringList, SortedListRefusesPositionalChanges) {
    TStringList list(QStringList{"a", "b"});
    list.SetSorted(true);
    EXPECT_THROW(list.Insert(0, "z"), EStringListError);
    EXPECT_THROW(list.SetStrings(0, "z"), EStringListError);
    EXPECT_EQ(lines(list), (QStringList{"a", "b"}));
}

TEST(StringList, IndexErrorsRaise) {
    TStringList list(QStringList{"a"});
    EXPECT_THROW(list.Strings(1), EStringListError);
    EXPECT_THROW(list.Strings(-1), EStringListError);
    EXPECT_THROW(list.Delete(1), EStringListError);
    EXPECT_THROW(list.Insert(2, "x"), EStringListError);
    EXPECT_THROW(list.Exchange(0, 1), EStringListError);
    EXPECT_THROW(list.Objects(3), EStringListError);
    list.Insert(1, "b");  // at the end is allowed
    EXPECT_EQ(lines(list), (QStringList{"a", "b"}));
}

TEST(StringList, ObjectsAndDataTravelWithTheirLines) {
    int one = 1, two = 2;
    TStringList list;
    list.AddObject("b", &two);
    list.AddObject("a", &one);
    list.SetData(0, 42);
    list.Sort();
    EXPECT_EQ(list.Objects(0), &one);
    EXPECT_EQ(list.Objects(1), &two);
    EXPECT_EQ(list.Data(1).toInt(), 42);
    EXPECT_EQ(list.IndexOfObject(&two), 1);
    list.Move(1, 0);
    EXPECT_EQ(list.Strings(0), "b");
    EXPECT_EQ(list.Objects(0), &two);

    TStringList copy;
    copy.Assign(list);
    EXPECT_EQ(copy.Objects(0), &two);
    EXPECT_EQ(copy.Data(0).toInt(), 42);
}

TEST(StringList, CustomSortComparesByIndex) {
    // Values read as numbers, largest first, as the size lists of the tools sort.
    TStringList list(QStringList{"a=10", "b=300", "c=x", "d=20"});
    list.CustomSort([](const TStringList& l, int i1, int i2) {
        bool ok1 = false, ok2 = false;
        qint64 v1 = l.ValueFromIndex(i1).toLongLong(&ok1);
        qint64 v2 = l.ValueFromIndex(i2).toLongLong(&ok2);
        if (!ok1) v1 = -1;
        if (!ok2) v2 = -1;
        return v1 < v2 ? 1 : (v1 > v2 ? -1 : 0);
    });
    EXPECT_EQ(lines(list), (QStringList{"b=300", "d=20", "a=10", "c=x"}));
}

TEST(StringList, UpdateBracketFiresOneChange) {
    TStringList list;
    int changes = 0, changings = 0;
    list.SetOnChange([&](TStringList&) { ++changes; });
    list.SetOnChanging([&](TStringList&) { ++changings; });
    list.Add("a");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(changings, 1);
    list.BeginUpdate();
    list.Add("b");
    list.BeginUpdate();
    list.Delete(0);
    list.EndUpdate();
    EXPECT_EQ(changes, 1);
    list.EndUpdate();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(changings, 2);
    list.SetCommaText("x,y,z");  // one bracket around the whole replacement
    EXPECT_EQ(changes, 3);
}

TEST(StringList, LoadDetectsEncodingAndSaveKeepsIt) {
    const auto& box = vxtest::Sandbox::current();
    struct Case {
        std::string bytes;
        TextEncoding found;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBFM\xC3\xBCller\r\n\xE2\x82\xAC", TextEncoding::Utf8},
        {"M\xC3\xBCller\n\xE2\x82\xAC\n", TextEncoding::Utf8},
        {"M\xFCller\r\n\x80\r\n", TextEncoding::Ansi},
        {std::string("\xFF\xFEM\0\xFC\0l\0l\0e\0r\0\n\0\xAC\x20", 18), TextEncoding::Utf16LE},
    };
    int n = 0;
    for (const Case& c : cases) {
        const QString path =
            QString::fromStdString(box.writeFile("enc" + std::to_string(n++) + ".txt", c.bytes));
        TStringList list;
        list.LoadFromFile(path);
        EXPECT_EQ(lines(list), (QStringList{"Müller", "€"})) << n;
        EXPECT_EQ(list.Encoding(), c.found) << n;
    }
    // An ANSI file comes back byte for byte.
    const QString ansi = QString::fromStdString(box.writeFile("ansi.txt", "M\xFCller\r\n\x80\r\n"));
    TStringList list;
    list.LoadFromFile(ansi);
    list.SaveToFile(ansi);
    EXPECT_EQ(readBytes(ansi), QByteArray("M\xFCller\r\n\x80\r\n"));
    // A new list writes UTF-8 with a byte-order mark.
    TStringList fresh(QStringList{"ä"});
    const QString utf8 = QString::fromStdString(box.tmpDir()) + "/new.txt";
    fresh.SaveToFile(utf8);
    EXPECT_EQ(readBytes(utf8), QByteArray("\xEF\xBB\xBF\xC3\xA4\r\n"));
    fresh.SaveToFile(utf8, TextEncoding::Oem);
    EXPECT_EQ(readBytes(utf8), QByteArray("\x84\r\n"));
}

TEST(StringList, FileErrorsRaiseAndLeaveTheListAlone) {
    const QString dir = QString::fromStdString(vxtest::Sandbox::current().makeDir("files"));
    TStringList list(QStringList{"keep"});
    EXPECT_THROW(list.LoadFromFile(dir + "/missing.txt"), EFOpenError);
    EXPECT_EQ(lines(list), QStringList{"keep"});
    EXPECT_THROW(list.SaveToFile(dir + "/no/such/folder/x.txt"), EFCreateError);
}

TEST(StringList, StreamRoundTrip) {
    TStringList list(QStringList{"eins", "zwei"});
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    list.SaveToStream(buffer, TextEncoding::Utf16LE);
    buffer.seek(0);
    TStringList back;
    back.LoadFromStream(buffer);
    EXPECT_TRUE(back.Equals(list));
    EXPECT_EQ(back.Encoding(), TextEncoding::Utf16LE);
}
