// The characters of INI files: what the suite writes reads back exactly (plain, through a line
// cipher, and through the shared settings file), and files saved by other programs still read.
#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "base/code_pages.h"
#include "base/enc_ini_file.h"
#include "base/in_out_error.h"
#include "base/profile_ini_file.h"
#include "tests/support/sandbox.h"

using namespace vx::base;

namespace {

const std::string kBom = "\xEF\xBB\xBF";

QString path(const std::string& name) {
    return QString::fromStdString(vxtest::Sandbox::current().tmpDir() + "/" + name);
}

std::string bytesOf(const QString& file) {
    return vxtest::readFile(file.toStdString());
}

// A line cipher whose output, stored as Windows-1252, is the UTF-8 of the plain line: every
// enciphered file is valid UTF-8, the trap for a reader that guesses.
QString utf8Cipher(const QString& line, bool encrypt) {
    return encrypt ? fromAnsi(line.toUtf8()) : QString::fromUtf8(toAnsi(line));
}

struct Value {
    const char* name;
    QString text;
    bool marked;  // a plain file holding only it needs the UTF-8 byte-order mark
};

const Value kValues[] = {
    {"umlauts", QStringLiteral(u"Größe äöü ÄÖÜ ß"), false},
    {"euro and German quotes", QStringLiteral(u"„5 €“ – fertig…"), false},
    {"degree sign after Â", QStringLiteral(u"Â°C"), true},
    {"UTF-8 of ä read as Windows-1252", QStringLiteral(u"Ã¤ und Ã¶"), true},
    {"byte-order mark look-alike", QStringLiteral(u"ï»¿x"), true},
    {"the five unassigned Windows-1252 bytes", QStringLiteral(u"\u0081\u008D\u008F\u0090\u009D"),
     false},
    {"C1 control outside Windows-1252", QStringLiteral(u"a\u0085b"), true},
    {"Greek", QStringLiteral(u"Ω = 5 kΩ"), true},
    {"emoji", QStringLiteral(u"Fertig 😀"), true},
    {"ASCII", QStringLiteral(u"C:\\Temp\\a b;*.tmp"), false},
};

}  // namespace

TEST(IniEncoding, PlainFilesReadBackExactly) {
    for (const Value& v : kValues) {
        SCOPED_TRACE(v.name);
        const QString file = path(std::string("plain_") + v.name + ".ini");
        {
            TEncBigIniFile ini(file);
            ini.WriteString("Werte", "Wert", v.text);
            ini.FlushFile();
        }
        const std::string bytes = bytesOf(file);
        EXPECT_EQ(bytes.rfind(kBom, 0) == 0, v.marked);
        if (!v.marked) {  // what other readers of these files have always seen
            EXPECT_EQ(QByteArray::fromStdString(bytes),
                      toAnsi(QStringLiteral("[Werte]\r\nWert=") + v.text + "\r\n\r\n"));
        }

        TEncBigIniFile back(file);
        EXPECT_EQ(back.ReadString("werte", "Wert", "-"), v.text);
    }
}

TEST(IniEncoding, CipheredFilesAreWindows1252BothWays) {
    for (const Value& v : kValues) {
        SCOPED_TRACE(v.name);
        const QString file = path(std::string("cipher_") + v.name + ".ini");
        {
            TEncBigIniFile ini;
            ini.SetEnDecryptFunction(utf8Cipher);
            ini.SetFileName(file);
            ini.WriteString(QStringLiteral(u"Größe"), QStringLiteral("k"), v.text);
        }
        // The enciphered lines as bytes: here the UTF-8 of the plain lines, never marked.
        EXPECT_EQ(bytesOf(file),
                  (QStringLiteral(u"[Größe]\r\nk=") + v.text + "\r\n\r\n").toUtf8().toStdString());

        TEncBigIniFile back;
        back.SetEnDecryptFunction(utf8Cipher);
        back.SetFileName(file);
        EXPECT_EQ(back.ReadString(QStringLiteral(u"Größe"), QStringLiteral("k"), "-"), v.text);
    }

    // A leading UTF-8 byte-order mark is not taken away from the cipher either.
    const QString marked = path("marked.ini");
    vxtest::Sandbox::current().writeFile("marked.ini", kBom + "[S]\r\n");
    QStringList seen;
    TEncBigIniFile ini;
    ini.SetEnDecryptFunction([&](const QString& line, bool) {
        seen << line;
        return line;
    });
    ini.SetFileName(marked);
    EXPECT_EQ(seen, QStringList({QStringLiteral(u"ï»¿[S]")}));
}

TEST(IniEncoding, SettingsFileReadsBackExactly) {
    const QString file = path("Rirozere.ini");
    for (const Value& v : kValues) {
        SCOPED_TRACE(v.name);
        TProfileIniFile writer(file);
        writer.WriteString("General", "LastPathList", v.text);
        writer.WriteString(QStringLiteral(u"DF_Path_Ignore"), "0",
                           QStringLiteral(u"/home/anna/Übung"));
        TProfileIniFile reader(file);
        EXPECT_EQ(reader.ReadString("general", "LastPathList", "-"), v.text);
        EXPECT_EQ(reader.ReadString("DF_Path_Ignore", "0", "-"),
                  QStringLiteral(u"/home/anna/Übung"));
    }
}

// Files saved by editors and other programs, and by earlier versions, still read; a later write
// of the suite keeps their values as they were.
TEST(IniEncoding, FilesOfOtherProgramsStillRead) {
    const QString expected = QStringLiteral(u"/home/anna/Größe °C Ω");
    const QString ansiExpected = QStringLiteral(u"/home/anna/Größe €");
    const std::string utf8Body =
        "[Allgemein]\r\nOrdner=" + expected.toUtf8().toStdString() + "\r\n";
    QByteArray utf16 = QByteArray("\xFF\xFE", 2);
    const QString utf16Text = QStringLiteral("[Allgemein]\r\nOrdner=") + expected + "\r\n";
    utf16.append(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    struct Case {
        const char* name;
        std::string bytes;
        QString value;
    };
    const Case cases[] = {
        {"UTF-8 without a mark", utf8Body, expected},
        {"UTF-8 with a mark", kBom + utf8Body, expected},
        {"UTF-16 with a mark", utf16.toStdString(), expected},
        {"Windows-1252 of earlier versions",
         "[Allgemein]\r\nOrdner=/home/anna/Gr\xF6\xDF\x65 \x80\r\n", ansiExpected},
        {"UTF-8 with LF line ends", "[Allgemein]\nOrdner=" + expected.toUtf8().toStdString() + "\n",
         expected},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = QString::fromStdString(vxtest::Sandbox::current().writeFile(
            std::string("others/") + c.name + ".ini", c.bytes));
        {
            TEncBigIniFile ini(file);
            EXPECT_EQ(ini.ReadString("Allgemein", "Ordner", "-"), c.value);
        }
        TProfileIniFile settings(file);
        EXPECT_EQ(settings.ReadString("allgemein", "Ordner", "-"), c.value);
        settings.WriteBool("Access", "Crash", true);
        TProfileIniFile again(file);
        EXPECT_EQ(again.ReadString("Allgemein", "Ordner", "-"), c.value);
        EXPECT_TRUE(again.ReadBool("Access", "Crash", false));
    }
}

// A file that could not be read back as written is not written; the old one stays.
TEST(IniEncoding, UnreadableOutputIsRefused) {
    struct Case {
        const char* name;
        TEnDecryptFunction cipher;
        QString value;
    };
    const Case cases[] = {
        {"cipher output outside Windows-1252",
         [](const QString& line, bool encrypt) {
             return encrypt ? line + QStringLiteral(u"Ω") : line;
         },
         QStringLiteral("x")},
        {"cipher output with a line break",
         [](const QString& line, bool encrypt) { return encrypt ? line + "\n[General]" : line; },
         QStringLiteral("x")},
        {"plain value with a line break", nullptr, QStringLiteral("x\r\n[General]\r\nKontext=1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string before = "[Old]\r\nkept=1\r\n";
        const QString file = QString::fromStdString(vxtest::Sandbox::current().writeFile(
            std::string("refused/") + c.name + ".ini", before));
        TEncBigIniFile ini;
        ini.SetEnDecryptFunction(c.cipher);
        ini.SetFileName(file);
        ini.WriteString("S", "k", c.value);
        EXPECT_THROW(ini.FlushFile(), EInOutError);
        EXPECT_TRUE(ini.HasChanged());
        EXPECT_EQ(bytesOf(file), before);
        ini.SetHasChanged(false);
    }
}
