#include "base/enc_ini_file.h"

#include <gtest/gtest.h>

#include "base/date_time.h"
#include "base/in_out_error.h"
#include "tests/support/sandbox.h"

using namespace vx::base;

namespace {

class EncIniFile : public ::testing::Test {
protected:
    QString write(const std::string& content, const std::string& name = "test.ini") {
        return QString::fromStdString(vxtest::Sandbox::current().writeFile("ini/" + name, content));
    }
    static std::string read(const QString& path) { return vxtest::readFile(path.toStdString()); }

    static QStringList lines(TEncIniFile& ini, const QString& section) {
        TStringList values;
        ini.ReadSectionValues(section, values);
        return values.ToQStringList();
    }
    static QStringList sections(TEncIniFile& ini) {
        TStringList names;
        ini.ReadSections(names);
        return names.ToQStringList();
    }
};

struct Flags {
    bool comments = false, invalid = false, white = false, quotes = false, trim = false;
};

// Loads content with the given filters the way the plug-in reader does.
void loadWith(TEncBigIniFile& ini, const QString& path, const Flags& flags) {
    ini.SetFlagDropCommentLines(flags.comments);
    ini.SetFlagFilterOutInvalid(flags.invalid);
    ini.SetFlagDropWhiteSpace(flags.white);
    ini.SetFlagDropApostrophes(flags.quotes);
    ini.SetFlagTrimRight(flags.trim);
    ini.SetFileName(path);
}

}  // namespace

TEST_F(EncIniFile, LoadRulesAndFilters) {
    struct Case {
        const char* name;
        Flags flags;
        std::string body;       // lines after "[S]"
        QStringList expected;   // lines of section S
    };
    Flags white;
    white.white = true;
    Flags whiteTrim = white;
    whiteTrim.trim = true;
    Flags quotes;
    quotes.quotes = true;
    Flags invalid;
    invalid.invalid = true;
    Flags comments;
    comments.comments = true;
    const Case cases[] = {
        {"blanks around = go, outer blanks stay", white, " key \t= \tvalue  \r\n", {" key=value  "}},
        {"trim right removes trailing blanks", whiteTrim, " key \t= \tvalue \t\r\n", {" key=value"}},
        {"= first: blanks after it stay", white, "  =  x\r\n", {"=  x"}},
        {"no filters: blanks stay", {}, "k = v\r\n", {"k = v"}},
        {"quote pairs removed", quotes, "a=\"x y\"\r\nb='z'\r\nc=''\r\n", {"a=x y", "b=z", "c="}},
        {"mismatched or single quotes stay", quotes, "a=\"x'\r\nb='\r\n=\"q\"\r\nc=x\"y\"\r\n",
         {"a=\"x'", "b='", "=\"q\"", "c=x\"y\""}},
        {"header with a trailing blank is an entry", {}, "[T] \r\nx=1\r\n", {"[T] ", "x=1"}},
        {"... or dropped as invalid", invalid, "[T] \r\nx=1\r\nnoequals\r\n", {"x=1"}},
        {"blank lines go, comments stay", {}, "a=1\r\n\r\n;note\r\nb=2\r\n", {"a=1", ";note", "b=2"}},
        {"comments dropped", comments, ";a=1\r\nb=2\r\n", {"b=2"}},
        {"end-of-file mark ignored", {}, "a=1\r\n\x1a\r\n", {"a=1"}},
        {"lone LF ends a line, lone CR does not", {}, "a=1\nb=2\rc\r\n", {"a=1", "b=2\rc"}},
        {"last line without end", {}, "a=1\r\nb=2", {"a=1", "b=2"}},
    };
    for (const auto& c : cases) {
        const QString path = write("lost=before\r\n[S]\r\n" + c.body);
        TEncBigIniFile ini;
        loadWith(ini, path, c.flags);
        EXPECT_EQ(lines(ini, "S"), c.expected) << c.name;
        EXPECT_EQ(sections(ini).size(), 1) << c.name;
        EXPECT_FALSE(ini.HasChanged()) << c.name;
    }
}

TEST_F(EncIniFile, DuplicateSections) {
    const QString path = write("[A]\r\nx=1\r\n[b]\r\ny=1\r\n[a]\r\nx=2\r\nz=3\r\n");
    {
        TEncBigIniFile ini(path);
        EXPECT_EQ(sections(ini), QStringList({"A", "b"}));
        EXPECT_EQ(ini.ReadString("a", "x", "-"), "1");
        EXPECT_EQ(ini.ReadString("A", "z", "-"), "-");
        EXPECT_FALSE(ini.HasChanged());
    }
    {
        TEncBigIniFile ini;
        ini.AppendFromFile(path);
        EXPECT_TRUE(ini.HasChanged());
        ini.SetHasChanged(false);
    }
    {
        // The callback may merge and keep the later section.
        TEncBigIniFile ini;
        QStringList seen;
        ini.SetEraseSectionCallback([&](const QString& name, TStringList& earlier,
                                        TStringList& later) {
            seen.append(name);
            later.AddStrings(earlier);
            return false;
        });
        ini.SetFileName(path);
        EXPECT_EQ(seen.size(), 1);
        EXPECT_EQ(sections(ini), QStringList({"b", "a"}));
        EXPECT_EQ(lines(ini, "A"), QStringList({"x=2", "z=3", "x=1"}));
    }
    // Non-ASCII letters are not folded: these are two sections.
    TEncBigIniFile ini(write("[\xC4]\r\nx=1\r\n[\xE4]\r\nx=2\r\n", "umlaut.ini"));
    EXPECT_EQ(sections(ini).size(), 2);
}

TEST_F(EncIniFile, ReadingValues) {
    TEncBigIniFile ini(write("[N]\r\nempty=\r\nhex=0X1f\r\ndollar=$10\r\nbad=12abc\r\nneg=-7\r\n"
                             "big=2147483648\r\nallbits=$FFFFFFFF\r\nonlyprefix=0x\r\nblank= 5\r\n"
                             "Key=v\r\nkey=w\r\n"
                             "[B]\r\nt1=1\r\nt2=-3\r\nt3=0x10\r\nt4=true\r\nt5=TRUE\r\n"
                             "f1=0\r\nf2=FALSE\r\nf3=false\r\nother=ja\r\nnone=\r\n"));
    EXPECT_EQ(ini.ReadString("N", "empty", "def"), "");
    EXPECT_EQ(ini.ReadString("N", "missing", "def"), "def");
    EXPECT_EQ(ini.ReadString("missing", "empty", "def"), "def");
    EXPECT_EQ(ini.ReadString("n", "KEY", "def"), "v");

    const std::pair<const char*, int> integers[] = {
        {"hex", 31},   {"dollar", 16},  {"bad", 99},        {"neg", -7},  {"big", 99},
        {"allbits", -1}, {"onlyprefix", 99}, {"empty", 99}, {"missing", 99}, {"blank", 5},
    };
    for (const auto& [key, value] : integers) EXPECT_EQ(ini.ReadInteger("N", key, 99), value) << key;

    for (const bool def : {false, true}) {
        for (const char* key : {"t1", "t2", "t3", "t4", "t5"}) EXPECT_TRUE(ini.ReadBool("B", key, def)) << key;
        for (const char* key : {"f1", "f2", "f3"}) EXPECT_FALSE(ini.ReadBool("B", key, def)) << key;
        for (const char* key : {"other", "none", "missing"}) EXPECT_EQ(ini.ReadBool("B", key, def), def) << key;
    }
}

TEST_F(EncIniFile, WritingAndFlushing) {
    const QString path = write("[S]\r\na=1\r\n");
    TEncBigIniFile ini(path);
    ini.WriteString("S", "a", "1");
    EXPECT_FALSE(ini.HasChanged());
    ini.WriteString("S", "b", "2");
    EXPECT_TRUE(ini.HasChanged());
    ini.FlushFile();
    EXPECT_FALSE(ini.HasChanged());
    ini.WriteString("S", "b", "2");
    EXPECT_FALSE(ini.HasChanged());
    EXPECT_EQ(lines(ini, "S"), QStringList({"a=1", "b=2"}));
    // Another spelling of the key replaces the line.
    ini.WriteString("S", "A", "1");
    EXPECT_TRUE(ini.HasChanged());
    EXPECT_EQ(lines(ini, "S"), QStringList({"A=1", "b=2"}));

    ini.WriteInteger("T", "n", -5);
    ini.WriteBool("T", "yes", true);
    ini.WriteBool("T", "no", false);
    ini.DeleteKey("Ghost", "x");  // adds an empty section that is never written
    ini.WriteString("E", "only", "x");
    ini.DeleteKey("E", "only");
    EXPECT_EQ(sections(ini), QStringList({"S", "T", "Ghost", "E"}));
    ini.WriteString("", "", "");  // flush
    EXPECT_EQ(read(path), "[S]\r\nA=1\r\nb=2\r\n\r\n[T]\r\nn=-5\r\nyes=1\r\nno=0\r\n\r\n");

    ini.WriteString("T", "", "x");  // an empty key erases the section
    EXPECT_EQ(sections(ini), QStringList({"S", "Ghost", "E"}));
    ini.EraseSection("nothing");
    ini.FlushFile();
    EXPECT_EQ(read(path), "[S]\r\nA=1\r\nb=2\r\n\r\n");

    TEncBigIniFile unnamed;
    unnamed.WriteString("S", "a", "1");
    unnamed.FlushFile();
    EXPECT_FALSE(unnamed.HasChanged());

    // The destructor saves what is pending.
    {
        TEncBigIniFile later(path);
        later.WriteString("S", "c", "3");
    }
    EXPECT_EQ(read(path), "[S]\r\nA=1\r\nb=2\r\nc=3\r\n\r\n");
}

TEST_F(EncIniFile, TransformRunsOncePerLine) {
    const QString path = vxtest::Sandbox::current().tmpDir().c_str() + QStringLiteral("/enc.ini");
    int encrypted = 0, decrypted = 0;
    QStringList decryptedLines;
    auto transform = [&](const QString& line, bool encrypt) {
        (encrypt ? encrypted : decrypted)++;
        if (!encrypt) decryptedLines.append(line);
        QString result = line;
        std::reverse(result.begin(), result.end());
        return result;
    };
    {
        TEncBigIniFile ini;
        ini.SetEnDecryptFunction(transform);
        ini.SetFileName(path);  // missing file: nothing read
        ini.WriteString("Eins", "a", "1");
        ini.WriteString("Zwei", "b", "2");
        ini.WriteString("Zwei", "c", "3");
        ini.FlushFile();
    }
    EXPECT_EQ(encrypted, 5);  // two headers and three entries, not the separator lines
    EXPECT_EQ(read(path), "]sniE[\r\n1=a\r\n\r\n]iewZ[\r\n2=b\r\n3=c\r\n\r\n");

    TEncBigIniFile ini;
    ini.SetEnDecryptFunction(transform);
    ini.SetFileName(path);
    EXPECT_EQ(decrypted, 7);  // every physical line, the empty separators too
    EXPECT_EQ(decryptedLines.count(QString()), 2);
    EXPECT_EQ(ini.ReadString("zwei", "c", "-"), "3");
}

TEST_F(EncIniFile, NumberedLists) {
    const QString path = write("[L]\r\nother=x\r\nCount=2\r\n1=eins\r\n2=zwei\r\n");
    TEncBigIniFile ini(path);
    TStringList list;
    ini.ReadNumberedList("L", list, "?");
    EXPECT_EQ(list.ToQStringList(), QStringList({"eins", "zwei"}));

    ini.WriteNumberedList("L", list);
    EXPECT_FALSE(ini.HasChanged());
    ini.FlushFile();
    EXPECT_EQ(read(path), "[L]\r\nother=x\r\nCount=2\r\n1=eins\r\n2=zwei\r\n");

    TStringList shorter(QStringList{"nur"});
    ini.WriteNumberedList("L", shorter);
    EXPECT_TRUE(ini.HasChanged());
    EXPECT_EQ(lines(ini, "L"), QStringList({"other=x", "Count=1", "1=nur"}));

    ini.WriteString("L", "Count", "3");
    TStringList read3;
    ini.ReadNumberedList("L", read3, "?");
    EXPECT_EQ(read3.ToQStringList(), QStringList({"nur", "?", "?"}));

    ini.WriteNumberedList("Neu", list);
    EXPECT_EQ(lines(ini, "Neu"), QStringList({"Count=2", "1=eins", "2=zwei"}));
}

TEST_F(EncIniFile, ColoursSectionValuesAndExistence) {
    TEncBigIniFile ini(write("[C]\r\nbad=zz\r\nok=00FF8000\r\nempty=\r\n"));
    EXPECT_EQ(ini.ReadColor("C", "ok", 0), 0x00FF8000);
    EXPECT_EQ(ini.ReadColor("C", "missing", 0x123456), 0x123456);
    EXPECT_EQ(ini.ReadColor("C", "missing", -1), -1);
    EXPECT_THROW(ini.ReadColor("C", "bad", 0), EConvertError);
    EXPECT_THROW(ini.ReadColor("C", "empty", 0), EConvertError);
    ini.WriteColor("C", "w", 0x00FF8000);
    ini.WriteColor("C", "neg", -2);
    EXPECT_EQ(ini.ReadString("C", "w", ""), "00FF8000");
    EXPECT_EQ(ini.ReadString("C", "neg", ""), "FFFFFFFE");

    EXPECT_TRUE(ini.ValueExists("c", "EMPTY"));
    EXPECT_FALSE(ini.ValueExists("C", "nope"));
    EXPECT_FALSE(ini.ValueExists("nope", "ok"));

    ini.SetHasChanged(false);
    TStringList values(QStringList{"a=1", "b=2"});
    ini.WriteSectionValues("V", values);
    EXPECT_TRUE(ini.HasChanged());
    ini.SetHasChanged(false);
    ini.WriteSectionValues("v", values);
    EXPECT_FALSE(ini.HasChanged());
    ini.WriteSectionValues("V", TStringList(QStringList{"a=1", "b=3"}));
    EXPECT_TRUE(ini.HasChanged());
    ini.WriteSectionValues("V", TStringList(QStringList{"c"}));
    EXPECT_EQ(lines(ini, "V"), QStringList({"c"}));
}

TEST_F(EncIniFile, ReadAllAndSectionKeys) {
    TEncBigIniFile ini(write("[A]\r\nx=1\r\nnoequals\r\n[B]\r\ny=2\r\n"));
    ini.DeleteKey("Empty", "k");
    TStringList all;
    ini.ReadAll(all);
    EXPECT_EQ(all.ToQStringList(), QStringList({"[A]", "x=1", "noequals", "", "[B]", "y=2", ""}));
    TStringList keys;
    ini.ReadSection("a", keys);
    EXPECT_EQ(keys.ToQStringList(), QStringList({"x", ""}));
}

TEST_F(EncIniFile, CharactersSurviveTheFile) {
    const QString path = write("[S]\r\nname=Gr\xF6\xDF\x65 \x80\r\n");
    {
        TEncBigIniFile ini(path);
        EXPECT_EQ(ini.ReadString("S", "name", ""), QString::fromUtf8("Größe €"));
        ini.WriteString("S", "more", QString::fromUtf8("äö"));
    }
    EXPECT_EQ(read(path), "[S]\r\nname=Gr\xF6\xDF\x65 \x80\r\nmore=\xE4\xF6\r\n\r\n");
    {
        TEncBigIniFile ini(path);
        ini.WriteString("S", "cyr", QString::fromUtf8("Жук"));
    }
    TEncBigIniFile ini(path);
    EXPECT_EQ(ini.ReadString("S", "cyr", ""), QString::fromUtf8("Жук"));
    EXPECT_EQ(ini.ReadString("S", "name", ""), QString::fromUtf8("Größe €"));
}

TEST_F(EncIniFile, FileErrorsRaiseAndKeepChanges) {
    const std::string folder = vxtest::Sandbox::current().makeDir("adir");
    TEncBigIniFile reader;
    EXPECT_THROW(reader.SetFileName(QString::fromStdString(folder)), EInOutError);

    TEncBigIniFile ini(QString::fromStdString(vxtest::Sandbox::current().tmpDir() + "/gone/x.ini"));
    ini.WriteString("S", "a", "1");
    EXPECT_THROW(ini.FlushFile(), EInOutError);
    EXPECT_TRUE(ini.HasChanged());
    ini.SetHasChanged(false);  // nothing to save on destruction
}

// Operations reach each other through the virtual slots: a descendant's ReadString feeds them.
TEST_F(EncIniFile, DescendantsChangeDependentOperations) {
    struct Fixed : TEncBigIniFile {
        QString ReadString(const QString&, const QString&, const QString&) override {
            return "0x20";
        }
    };
    Fixed ini;
    EXPECT_EQ(ini.ReadInteger("any", "key", 0), 32);
    EXPECT_TRUE(ini.ReadBool("any", "key", false));
}
