// Registry-editor text export and import, walk, search, copy and typed values of TExRegistry.
#include "base/ex_registry.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <sys/wait.h>
#include <unistd.h>
#include <QString>

#include <map>

#include "base/date_time.h"
#include "base/string_list.h"
#include "platform/system_info.h"
#include "tests/support/sandbox.h"

using namespace vx::base;
namespace reg = vx::platform::registry;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

TStringList lines(const QString& text) {
    TStringList l;
    l.SetText(text);
    return l;
}

void import(const QString& text) {
    TExRegistry r;
    TStringList l = lines(text);
    r.RegistryImportFromStringlist(l);
}

std::vector<uint8_t> raw(HKEY root, const std::string& path, const std::string& name, uint32_t* type = nullptr) {
    reg::Key k;
    std::vector<uint8_t> data;
    uint32_t t = 0;
    if (reg::openKey(root, path, reg::KEY_READ, k) != reg::ERROR_SUCCESS ||
        reg::queryValue(k, name, &t, &data) != reg::ERROR_SUCCESS)
        return {0xDE, 0xAD};
    if (type) *type = t;
    return data;
}

std::vector<uint8_t> seq(int n) {
    std::vector<uint8_t> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 37 + 5);
    return v;
}

const char* const kHeader = "Windows Registry Editor Version 5.00\n";

}  // namespace

// Every kind of value survives export, deletion and import byte for byte; the file is UTF-16LE.
TEST(ExRegistry, ExportThenImportIsTheIdentity) {
    struct Case {
        const char* name;
        uint32_t type;
        std::vector<uint8_t> data;
    };
    const std::vector<Case> cases = {
        {"", reg::REG_SZ, reg::dataFromString("default")},
        {"quote\"and\\back", reg::REG_SZ, reg::dataFromString("C:\\Programme\\\"x\" ä € 日本")},
        {"empty string", reg::REG_SZ, reg::dataFromString("")},
        {"two lines", reg::REG_SZ, reg::dataFromString("a\r\nb")},
        {"no terminator", reg::REG_SZ, {'a', 0, 'b', 0}},
        {"dword", reg::REG_DWORD, {0x1a, 0, 0, 0}},
        {"short dword", reg::REG_DWORD, {1, 2}},
        {"expand", reg::REG_EXPAND_SZ, reg::dataFromString("%APPDATA%\\VX")},
        {"multi", reg::REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
        {"qword", reg::REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"binary100", reg::REG_BINARY, seq(100)},
        {"empty binary", reg::REG_BINARY, {}},
        {"none", reg::REG_NONE, {}},
        {"odd type", 0x4321, {7}},
        {"high type", 0xFFFFFFF0u, {1}},
    };
    reg::Key k;
    ASSERT_EQ(reg::createKey(HKEY_CURRENT_USER, "Software\\RT\\Sub\\Leer", reg::KEY_ALL_ACCESS, k), 0);
    ASSERT_EQ(reg::createKey(HKEY_CURRENT_USER, "Software\\RT", reg::KEY_ALL_ACCESS, k), 0);
    for (const auto& c : cases) ASSERT_EQ(reg::setValue(k, c.name, c.type, c.data), 0) << c.name;

    const QString file = q(vxtest::Sandbox::current().tmpDir()) + "/rt.reg";
    TExRegistry r;
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\RT"), false));
    r.ExportKey(file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(2) == QByteArray("\xFF\xFE", 2));
    f.close();

    ASSERT_TRUE(r.DeleteKey(QStringLiteral("\\Software\\RT")));
    r.ImportRegFile(file);
    for (const auto& c : cases) {
        uint32_t type = 0;
        EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\RT", c.name, &type), c.data) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    EXPECT_TRUE(reg::keyExists(reg::Key::root(HKEY_CURRENT_USER), "Software\\RT\\Sub\\Leer"));
}

TEST(ExRegistry, ExportFormatOfEachKind) {
    reg::Key k;
    reg::createKey(HKEY_CURRENT_USER, "Software\\Fmt", reg::KEY_ALL_ACCESS, k);
    reg::setString(k, "Na\"me", "C:\\x");
    reg::setDword(k, "n", 26);
    reg::setQword(k, "q", 0x0807060504030201ULL);
    reg::setMultiString(k, "m", {"a"});
    reg::setValue(k, "b", reg::REG_BINARY, seq(100));
    reg::setString(k, "", "def");
    reg::Key empty;
    reg::createKey(HKEY_CURRENT_USER, "Software\\Fmt\\Empty", reg::KEY_ALL_ACCESS, empty);

    TExRegistry r;
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\Fmt"), false));
    const QStringList out = r.ExportLines();
    EXPECT_EQ(out[0], QString());
    EXPECT_EQ(out[1], QStringLiteral("[HKEY_CURRENT_USER\\Software\\Fmt]"));
    EXPECT_TRUE(out.contains(QStringLiteral("\"Na\\\"me\"=\"C:\\\\x\"")));
    EXPECT_TRUE(out.contains(QStringLiteral("\"n\"=dword:0000001a")));
    EXPECT_TRUE(out.contains(QStringLiteral("\"q\"=hex(11):01,02,03,04,05,06,07,08")));  // decimal type
    EXPECT_TRUE(out.contains(QStringLiteral("\"m\"=hex(7):61,00,00,00,00,00")));
    EXPECT_TRUE(out.contains(QStringLiteral("@=\"def\"")));
    // A key without values is its key line alone, followed by the closing empty line.
    EXPECT_EQ(out.mid(out.size() - 3),
              (QStringList{QString(), QStringLiteral("[HKEY_CURRENT_USER\\Software\\Fmt\\Empty]"), QString()}));
    // 100 bytes wrap at 80 columns with "\" and two-blank continuation lines.
    const qsizetype b = out.indexOf(QRegularExpression(QStringLiteral("^\"b\"=hex:.*")));
    ASSERT_GE(b, 0);
    int wrapped = 0;
    for (qsizetype i = b;; ++i) {
        EXPECT_LE(out[i].size(), 80) << out[i].toStdString();
        if (i > b) {
            EXPECT_TRUE(out[i].startsWith(QStringLiteral("  ")));
        }
        if (!out[i].endsWith(QLatin1Char('\\'))) break;
        ++wrapped;
    }
    EXPECT_GE(wrapped, 3);

    // Remove writes deletion lines; the whole root is "[ROOT]".
    EXPECT_EQ(r.ExportLines(true)[1], QStringLiteral("[-HKEY_CURRENT_USER\\Software\\Fmt]"));
}

TEST(ExRegistry, ImportFixtureWithCommentsContinuationsAndDeletions) {
    reg::Key k;
    reg::createKey(HKEY_CURRENT_USER, "Software\\Old\\Deep", reg::KEY_ALL_ACCESS, k);
    reg::createKey(HKEY_CURRENT_USER, "Software\\Fix", reg::KEY_ALL_ACCESS, k);
    reg::setString(k, "gone", "x");
    import(QStringLiteral(
        "\n; fixture of the import test\n"
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "[-HKEY_CURRENT_USER\\Software\\Old]\n"
        "\"ignored\"=\"values of a deleted key are skipped\"\n"
        "[HKEY_CURRENT_USER\\Software\\Fix]\n"
        "; a comment\n"
        "@=\"Standard\"\n"
        "\"gone\"=-\n"
        "\"Pfad\" = \"C:\\\\Programme\\\\VX\\\\\"\n"
        "\"Zahl\"=DWORD:FFFFFFFF\n"
        "\"Bytes\"=hex:01,02,\\\n"
        "  03\n"
        "\"Expand\"=hex(2):25,00,54,00,00,00\n"
        "\"Multi\"=hex(7):61,00,00,00,00,00\n"
        "\"Wide\"=hex(11):01,00,00,00,00,00,00,00\n"
        "\"Dollar\"=hex($b):02,00,00,00,00,00,00,00\n"
        "\"Minus\"=hex(-1):05\n"
        "[HKEY_LOCAL_MACHINE\\Software\\Vellumtrex\\Quillmark]\n"
        "\"RootDir\"=\"/opt/vx/\"\n"));
    EXPECT_FALSE(reg::keyExists(reg::Key::root(HKEY_CURRENT_USER), "Software\\Old"));
    EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\Fix", ""), reg::dataFromString("Standard"));
    EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\Fix", "gone"), (std::vector<uint8_t>{0xDE, 0xAD}));
    EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\Fix", "Pfad"), reg::dataFromString("C:\\Programme\\VX\\"));
    EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\Fix", "Zahl"), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\Fix", "Bytes"), (std::vector<uint8_t>{1, 2, 3}));
    uint32_t type = 0;
    EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\Fix", "Expand", &type), (std::vector<uint8_t>{0x25, 0, 0x54, 0, 0, 0}));
    EXPECT_EQ(type, reg::REG_EXPAND_SZ);
    raw(HKEY_CURRENT_USER, "Software\\Fix", "Multi", &type);
    EXPECT_EQ(type, reg::REG_MULTI_SZ);
    raw(HKEY_CURRENT_USER, "Software\\Fix", "Wide", &type);
    EXPECT_EQ(type, reg::REG_QWORD);
    raw(HKEY_CURRENT_USER, "Software\\Fix", "Dollar", &type);
    EXPECT_EQ(type, reg::REG_QWORD);
    raw(HKEY_CURRENT_USER, "Software\\Fix", "Minus", &type);
    EXPECT_EQ(type, 0xFFFFFFFFu);
    EXPECT_EQ(raw(HKEY_LOCAL_MACHINE, "Software\\Vellumtrex\\Quillmark", "RootDir"), reg::dataFromString("/opt/vx/"));
}

// A faulty text changes nothing and names the line of the fault.
TEST(ExRegistry, SyntaxErrorsNameTheLineAndChangeNothing) {
    struct Case {
        const char* body;  // after the header line and "[HKEY_CURRENT_USER\Software\Bad]" (line 1)
        int line;
    } cases[] = {
        {"\"a\"=\"1\"\n[hkey_current_user\\Software\\x]\n", 3},
        {"\"a\"=\"1\"\nfoo=bar\n", 3},
        {"\"a\"=\"1\"\n[HKEY_CURRENT_USER\\]\n", 3},
        {"\"a\"=\"1\"\n[HKEY_CURRENT_USER\\x\n", 3},
        {"\"a\"=\"1\"\n[\n", 3},
        {"\"a\"=\"1\"\n[-HKEY_CURRENT_USER]\n", 3},
        {"\"a\"=\"1\"\n[NOROOT\\x]\n", 3},
        {"\"unclosed=\"1\"\n", 2},
        {"\"a\" \"1\"\n", 2},
        {"\"a\"=\n", 2},
        {"\"a\"=\"unclosed\n", 2},
        {"\"a\"=text:1\n", 2},
        {"\"a\"=hex:01,\\\n  02,0g\n", 3},
        {"\"a\"=hex:123\n", 2},
        {"\"a\"=hex(z):01\n", 2},
        {"\"a\"=hex(bz):01\n", 2},
        {"\"a\"=hex(1ffffffff):01\n", 2},
        {"\"a\"=hex(4294967296):01\n", 2},
        {"\"a\"=hex(2)01\n", 2},
        {"\"a\"=dword 5\n", 2},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromLatin1(kHeader) + QStringLiteral("[HKEY_CURRENT_USER\\Software\\Bad]\n") +
                             QString::fromUtf8(c.body);
        try {
            import(text);
            ADD_FAILURE() << "accepted: " << c.body;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Syntaxfehler in Zeile " + std::to_string(c.line)) << c.body;
        }
        EXPECT_FALSE(reg::keyExists(reg::Key::root(HKEY_CURRENT_USER), "Software\\Bad")) << c.body;
    }
    // A value before any key line has no key to go to.
    EXPECT_THROW(import(QString::fromLatin1(kHeader) + "\"a\"=\"1\"\n"), std::runtime_error);
    // Not hexadecimal after dword: the conversion error, and nothing written.
    EXPECT_THROW(import(QString::fromLatin1(kHeader) + "[HKEY_CURRENT_USER\\Software\\Bad]\n\"a\"=dword:xyz\n"),
                 EConvertError);
    EXPECT_FALSE(reg::keyExists(reg::Key::root(HKEY_CURRENT_USER), "Software\\Bad"));
}

TEST(ExRegistry, HeaderRules) {
    const QString body = QStringLiteral("\n[HKEY_CURRENT_USER\\Software\\H]\n\"v\"=\"1\"\n");
    import(QStringLiteral("\n  \n; comment\nREGEDIT5") + body);
    EXPECT_TRUE(reg::keyExists(reg::Key::root(HKEY_CURRENT_USER), "Software\\H"));
    for (const QString& header : {QStringLiteral("Windows Registry Editor Version 5.00 "), QStringLiteral("REGEDIT4 "),
                                  QStringLiteral("[HKEY_CURRENT_USER\\Software\\H]")}) {
        try {
            import(header + body);
            ADD_FAILURE() << header.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Bad file format.  Missing Windows Registry Editor Version 5.00 in first line.");
        }
    }
    TStringList empty;
    TExRegistry r;
    EXPECT_THROW(r.RegistryImportFromStringlist(empty), std::runtime_error);
    // The leading empty and comment lines are removed from the caller's list.
    TStringList l = lines(QStringLiteral("\n; c\nREGEDIT5\n"));
    r.RegistryImportFromStringlist(l);
    EXPECT_EQ(l.Count(), 1);
}

TEST(ExRegistry, RefusedImportLeavesEverythingAsItWas) {
    vx::platform::setAdministratorForTesting(false);
    const QString text = QString::fromLatin1(kHeader) +
                         "[HKEY_CURRENT_USER\\Software\\First]\n\"a\"=\"1\"\n"
                         "[HKEY_LOCAL_MACHINE\\Software\\Denied]\n\"b\"=\"2\"\n";
    try {
        import(text);
        ADD_FAILURE() << "the machine's hive took a write";
    } catch (const EExRegistryException& e) {
        EXPECT_EQ(e.Code(), reg::ERROR_ACCESS_DENIED);
        EXPECT_NE(std::string(e.what()).find("Fehler 5 : Zugriff verweigert."), std::string::npos) << e.what();
    }
    vx::platform::setAdministratorForTesting(std::nullopt);
    EXPECT_FALSE(reg::keyExists(reg::Key::root(HKEY_CURRENT_USER), "Software\\First"));
}

TEST(ExRegistry, AnsiAndUtf16FilesAreRead) {
    const auto& sb = vxtest::Sandbox::current();
    const std::string ansi = std::string(kHeader) + "[HKEY_CURRENT_USER\\Software\\Enc]\r\n\"A\"=\"L\xF6schen\"\r\n";
    TExRegistry r;
    r.ImportRegFile(q(sb.writeFile("ansi.reg", ansi)));
    EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\Enc", "A"), reg::dataFromString("Löschen"));

    QByteArray utf16("\xFF\xFE", 2);
    const QString text = QString::fromLatin1(kHeader) + "[HKEY_CURRENT_USER\\Software\\Enc]\r\n\"B\"=\"日本\"\r\n";
    utf16 += QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    r.ImportRegFile(q(sb.writeFile("utf16.reg", utf16.toStdString())));
    EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\Enc", "B"), reg::dataFromString("日本"));
    EXPECT_THROW(r.ImportRegFile(q(sb.tmpDir() + "/missing.reg")), EFOpenError);
}

namespace {

QByteArray utf16LE(const QString& text, bool bom) {
    QByteArray out = bom ? QByteArray("\xFF\xFE", 2) : QByteArray();
    return out + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// Every value below a key: name -> (type, bytes).
std::map<std::string, std::pair<uint32_t, std::vector<uint8_t>>> valuesOf(const std::string& path) {
    std::map<std::string, std::pair<uint32_t, std::vector<uint8_t>>> out;
    reg::Key k;
    if (reg::openKey(HKEY_CURRENT_USER, path, reg::KEY_READ, k) != reg::ERROR_SUCCESS) return out;
    std::vector<std::string> names;
    reg::valueNames(k, names);
    for (const std::string& name : names) {
        uint32_t type = 0;
        std::vector<uint8_t> data;
        reg::queryValue(k, name, &type, &data);
        out[name] = {type, data};
    }
    return out;
}

// Imports a file, exports the key, deletes it and imports the export: what each import made.
struct RoundTrip {
    std::map<std::string, std::pair<uint32_t, std::vector<uint8_t>>> imported, again;
};
RoundTrip roundTrip(const std::string& file, const std::string& key) {
    RoundTrip rt;
    TExRegistry r;
    r.ImportRegFile(q(file));
    rt.imported = valuesOf(key);
    TExRegistry e;
    EXPECT_TRUE(e.OpenKey(q("\\" + key), false));
    const QString exported = q(file + ".exported.reg");
    e.ExportKey(exported);
    EXPECT_TRUE(e.DeleteKey(q("\\" + key)));
    TExRegistry i;
    i.ImportRegFile(exported);
    rt.again = valuesOf(key);
    return rt;
}

}  // namespace

// Exports of the registry editors as they are: a Wine prefix's editor writes UTF-16LE with
// hexadecimal type numbers (hex(b) for a QWORD, device properties as hex(ffff0012)) and "\n" in
// texts; the older REGEDIT4 format keeps its texts in the code page. Each is imported and
// exported again value for value.
TEST(ExRegistry, RealExportsImportAndExportAgainValueForValue) {
    const auto& sb = vxtest::Sandbox::current();
    using Values = std::map<std::string, std::pair<uint32_t, std::vector<uint8_t>>>;
    const QString wine = QStringLiteral(
        "Windows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Wine\\Fonts]\r\n"
        "\"Qword\"=hex(b):01,02,03,04,05,06,07,08\r\n"
        "\"Device\"=hex(ffff0012):0a,0b\r\n"
        "\"Path\"=hex(2):25,00,41,00,00,00\r\n"
        "\"Multi\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
        "\"Lines\"=\"eins\\nzwei\\\\n\"\r\n"
        "\"Schrift\"=\"C:\\\\windows\\\\Fonts\\\\\\\"Ä\\\".ttf\"\r\n"
        "\"Zahl\"=dword:0000001a\r\n"
        "@=\"Standard\"\r\n\r\n");
    const Values wineValues = {
        {"Qword", {reg::REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 8}}},
        {"Device", {0xFFFF0012u, {0x0a, 0x0b}}},
        {"Path", {reg::REG_EXPAND_SZ, {'%', 0, 'A', 0, 0, 0}}},
        {"Multi", {reg::REG_MULTI_SZ, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}}},
        {"Lines", {reg::REG_SZ, reg::dataFromString("eins\nzwei\\n")}},
        {"Schrift", {reg::REG_SZ, reg::dataFromString("C:\\windows\\Fonts\\\"Ä\".ttf")}},
        {"Zahl", {reg::REG_DWORD, {0x1a, 0, 0, 0}}},
        {"", {reg::REG_SZ, reg::dataFromString("Standard")}},
    };
    for (bool bom : {true, false}) {
        const RoundTrip rt =
            roundTrip(sb.writeFile(bom ? "wine.reg" : "wine-nobom.reg", utf16LE(wine, bom).toStdString()),
                      "Software\\Wine\\Fonts");
        EXPECT_EQ(rt.imported, wineValues) << "with a byte-order mark: " << bom;
        EXPECT_EQ(rt.again, wineValues) << "with a byte-order mark: " << bom;
    }

    // REGEDIT4: Windows-1252 text; hex(2) and hex(7) hold the code page's bytes.
    const std::string regedit4 =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Alt]\r\n"
        "\"L\xF6schen\"=\"Gr\xFC\xDF\x65\"\r\n"
        "\"Pfad\"=hex(2):25,54,45,4d,50,25,5c,e4,00\r\n"
        "\"Liste\"=hex(7):61,00,e9,00,00\r\n"
        "\"Bytes\"=hex:e4,00\r\n";
    const Values regedit4Values = {
        {"Löschen", {reg::REG_SZ, reg::dataFromString("Grüße")}},
        {"Pfad", {reg::REG_EXPAND_SZ, reg::dataFromString("%TEMP%\\ä")}},
        {"Liste", {reg::REG_MULTI_SZ, {'a', 0, 0, 0, 0xe9, 0, 0, 0, 0, 0}}},
        {"Bytes", {reg::REG_BINARY, {0xe4, 0}}},
    };
    const RoundTrip old = roundTrip(sb.writeFile("regedit4.reg", regedit4), "Software\\Alt");
    EXPECT_EQ(old.imported, regedit4Values);
    EXPECT_EQ(old.again, regedit4Values);
}

// Half of a surrogate pair cannot be a name in the store: such a line is refused by number and
// nothing is imported; in a value's text it is data and comes back unchanged.
TEST(ExRegistry, LoneSurrogatesInNamesAreRefusedByLineAndKeptInData) {
    const auto& sb = vxtest::Sandbox::current();
    const QString lone(QChar(0xD800));
    const struct {
        QString body;
        int line;
    } refused[] = {
        {"[HKEY_CURRENT_USER\\Software\\S]\r\n\"a" + lone + "\"=\"1\"\r\n", 2},
        {"[HKEY_CURRENT_USER\\Software\\S]\r\n\"ok\"=\"1\"\r\n[HKEY_CURRENT_USER\\Software\\S" + lone + "]\r\n", 3},
    };
    for (const auto& c : refused) {
        const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n") + c.body;
        TExRegistry r;
        try {
            r.ImportRegFile(q(sb.writeFile("lone.reg", utf16LE(text, true).toStdString())));
            ADD_FAILURE() << "accepted line " << c.line;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Unpaired UTF-16 surrogate in a name at line " + std::to_string(c.line));
        }
        EXPECT_FALSE(reg::keyExists(reg::Key::root(HKEY_CURRENT_USER), "Software\\S"));
    }
    const QString data = QStringLiteral("Windows Registry Editor Version 5.00\r\n[HKEY_CURRENT_USER\\Software\\S]\r\n"
                                        "\"t\"=\"x") + lone + QStringLiteral("y\"\r\n");
    TExRegistry r;
    r.ImportRegFile(q(sb.writeFile("lone-data.reg", utf16LE(data, true).toStdString())));
    EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\S", "t"), (std::vector<uint8_t>{'x', 0, 0x00, 0xD8, 'y', 0, 0, 0}));
}

TEST(ExRegistry, AppendKeepsTheFileAndAddsNoHeader) {
    const auto& sb = vxtest::Sandbox::current();
    reg::Key k;
    reg::createKey(HKEY_CURRENT_USER, "Software\\App", reg::KEY_ALL_ACCESS, k);
    reg::setString(k, "v", "Ä");
    const std::string start = "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Before]\r\n";
    const QString file = q(sb.writeFile("append.reg", start));
    TExRegistry r;
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\App"), false));
    r.ExportKey(file, false, true);
    const std::string after = vxtest::readFile(file.toStdString());
    EXPECT_EQ(after.rfind(start, 0), 0u);  // ANSI kept, "Ä" fits the code page
    EXPECT_NE(after.find("[HKEY_CURRENT_USER\\Software\\App]\r\n\"v\"=\"\xC4\"\r\n"), std::string::npos);
    EXPECT_EQ(after.find("Windows Registry", 10), std::string::npos);
    reg::deleteTree(reg::Key::root(HKEY_CURRENT_USER), "Software\\App");
    reg::deleteTree(reg::Key::root(HKEY_CURRENT_USER), "Software\\Before");
    r.CloseKey();
    r.ImportRegFile(file);
    EXPECT_TRUE(reg::keyExists(reg::Key::root(HKEY_CURRENT_USER), "Software\\Before"));
    EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\App", "v"), reg::dataFromString("Ä"));
}

TEST(ExRegistry, WalkAnnouncesEveryKeyAndStopsOnCancel) {
    import(QString::fromLatin1(kHeader) +
           "[HKEY_CURRENT_USER\\Software\\W]\n\"a\"=\"1\"\n\"b\"=dword:00000002\n"
           "[HKEY_CURRENT_USER\\Software\\W\\Empty]\n"
           "[HKEY_CURRENT_USER\\Software\\W\\Z]\n\"c\"=hex:\n");
    TExRegistry r;
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\W"), false));
    QStringList seen;
    r.Walk(
        [&](const QString& key, const QString& value, uint32_t type, const uint8_t* data, int len, bool, bool&) {
            seen << key + "|" + value + "|" + QString::number(type) + "|" + QString::number(len);
            if (len > 0) {
                EXPECT_EQ(data[len], 0);  // zero bytes follow the data
            }
        },
        true);
    EXPECT_EQ(seen, (QStringList{"Software\\W|a|1|4", "Software\\W|b|4|4", "Software\\W\\Empty||0|0",
                                 "Software\\W\\Z|c|3|0"}));
    seen.clear();
    r.Walk([&](const QString& key, const QString& value, uint32_t, const uint8_t*, int, bool,
               bool& cancel) { seen << key + "|" + value; cancel = true; },
           false);
    EXPECT_EQ(seen, (QStringList{"Software\\W|a", "Software\\W|b"}));  // the key's values still come

    int size = 0;
    r.GetValuesSize(size);
    EXPECT_EQ(size, 8);
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\W\\Empty"), false));
    r.GetValuesSize(size);
    EXPECT_EQ(size, -1);
}

TEST(ExRegistry, SearchResumesAndClimbsOut) {
    import(QString::fromLatin1(kHeader) +
           "[HKEY_CURRENT_USER\\Software\\S\\Alpha]\n\"findme\"=\"1\"\n\"other\"=\"1\"\n"
           "[HKEY_CURRENT_USER\\Software\\S\\Alpha\\FindMeKey]\n"
           "[HKEY_CURRENT_USER\\Software\\S\\Beta]\n\"xFINDMEx\"=\"1\"\n"
           "[HKEY_CURRENT_USER\\Software\\T]\n\"findme\"=\"1\"\n"
           "[HKEY_CURRENT_USER\\Software]\n\"FindMe above\"=\"1\"\n");
    TExRegistry r;
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\S"), false));
    QString path, value;
    QStringList hits;
    bool found = r.FindFirst(QStringLiteral("findme"), {rsKeys, rsValues}, false, path, value);
    while (found) {
        hits << path + "|" + value;
        found = r.FindNext(path, value);
    }
    EXPECT_EQ(hits, (QStringList{"\\Software\\S\\ALPHA|FINDME", "\\Software\\S\\ALPHA\\FINDMEKEY|",
                                 "\\Software\\S\\BETA|XFINDMEX", "\\Software|FINDME ABOVE",
                                 "\\Software\\T|FINDME"}));
    EXPECT_EQ(r.SearchString(), QStringLiteral("FINDME"));
    // Whole names only.
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\S"), false));
    ASSERT_TRUE(r.FindFirst(QStringLiteral("FINDME"), {rsValues}, true, path, value));
    EXPECT_EQ(path + "|" + value, QStringLiteral("\\Software\\S\\ALPHA|FINDME"));
    ASSERT_TRUE(r.FindNext(path, value));
    EXPECT_EQ(path + "|" + value, QStringLiteral("\\Software\\T|FINDME"));
    EXPECT_FALSE(r.FindNext(path, value));
}

TEST(ExRegistry, CopyAndMoveKeysBetweenObjects) {
    import(QString::fromLatin1(kHeader) + "[HKEY_CURRENT_USER\\Software\\Src\\Tree]\n\"s\"=\"1\"\n\"n\"=dword:00000007\n"
                                          "[HKEY_CURRENT_USER\\Software\\Src\\Tree\\Kid]\n\"q\"=hex(11):01,00,00,00,00,00,00,00\n");
    TExRegistry src, dst;
    ASSERT_TRUE(src.OpenKey(QStringLiteral("\\Software\\Src"), false));
    ASSERT_TRUE(dst.OpenKey(QStringLiteral("\\Software\\Dst"), true));
    dst.CopyKeyFromReg(QStringLiteral("Tree"), src, false);
    EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\Dst\\Tree", "n"), (std::vector<uint8_t>{7, 0, 0, 0}));
    EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\Dst\\Tree\\Kid", "q").size(), 8u);
    ASSERT_TRUE(dst.OpenKey(QStringLiteral("\\Software\\Moved"), true));
    dst.CopyKeyFromReg(QStringLiteral("Tree"), src, true);
    EXPECT_FALSE(reg::keyExists(reg::Key::root(HKEY_CURRENT_USER), "Software\\Src\\Tree"));
    EXPECT_TRUE(reg::keyExists(reg::Key::root(HKEY_CURRENT_USER), "Software\\Moved\\Tree\\Kid"));
    // A missing source still creates the destination key; moving it cannot delete it.
    EXPECT_THROW(dst.CopyKeyFromReg(QStringLiteral("Nothing"), src, true), ERegistryException);
    EXPECT_TRUE(reg::keyExists(reg::Key::root(HKEY_CURRENT_USER), "Software\\Moved\\Nothing"));
    EXPECT_THROW(dst.CopyValueFromReg(QStringLiteral("missing"), src, false), EExRegistryException);
}

TEST(ExRegistry, MultiStringsAndTypedValues) {
    TExRegistry r;
    ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\Typed"), true));
    TStringList in;
    in.Add(QStringLiteral("eins"));
    in.Add(QStringLiteral("zwei"));
    r.WriteStrings(QStringLiteral("m"), in);
    EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\Typed", "m"),
              (std::vector<uint8_t>{'e', 0, 'i', 0, 'n', 0, 's', 0, 0, 0, 'z', 0, 'w', 0, 'e', 0, 'i', 0, 0, 0, 0, 0}));
    TStringList out;
    r.ReadStrings(QStringLiteral("m"), out);
    EXPECT_EQ(out.ToQStringList(), (QStringList{"eins", "zwei"}));
    EXPECT_EQ(r.GetValueType(QStringLiteral("m")), reg::REG_MULTI_SZ);
    r.WriteString(QStringLiteral("s"), QStringLiteral("text"));
    try {
        r.ReadStrings(QStringLiteral("s"), out);
        ADD_FAILURE();
    } catch (const EExRegistryException&) {
        ADD_FAILURE() << "wrong class";
    } catch (const ERegistryException& e) {
        EXPECT_STREQ(e.what(), "Eine Zeichenkettenliste wurde erwartet");
    }
    EXPECT_THROW(r.GetValueType(QStringLiteral("none")), EExRegistryException);
    const uint8_t bytes[] = {9, 8, 7};
    r.WriteTypedBinaryData(QStringLiteral("t"), 0x99, bytes, 3);
    uint32_t type = 0;
    EXPECT_EQ(raw(HKEY_CURRENT_USER, "Software\\Typed", "t", &type), (std::vector<uint8_t>{9, 8, 7}));
    EXPECT_EQ(type, 0x99u);
}

TEST(ExRegistry, ExceptionTextsAndRemoteRoots) {
    EExRegistryException e(5, QStringLiteral("Schlüsselinformationen nicht abrufbar"));
    EXPECT_STREQ(e.what(), "Fehler 5 : Zugriff verweigert.\r\n:Schlüsselinformationen nicht abrufbar");
    EXPECT_EQ(e.Code(), 5);
    EXPECT_STREQ(EExRegistryException(4242, QStringLiteral("x")).what(), "Fehler 4242:x");
    TExRegistry r;
    EXPECT_THROW(r.SetRoot(HKEY_LOCAL_MACHINE, QStringLiteral("fileserver")), std::runtime_error);
    r.SetRoot(HKEY_LOCAL_MACHINE);
    EXPECT_EQ(r.RootKey(), HKEY_LOCAL_MACHINE);
    EXPECT_EQ(RegRootToName(0x80000004u), QStringLiteral("HKEY_PERFORMANCE_DATA"));
    EXPECT_EQ(RegRootToName(0x12u), QString());
}

// An export is one picture of the tree: a change another process makes to two keys at once is in
// it whole or not at all.
TEST(ExRegistry, AnExportNeverSeesAnotherProcessHalfWay) {
    for (const char* name : {"Software\\Snap\\A", "Software\\Snap\\B"}) {
        reg::Key k;
        ASSERT_EQ(reg::createKey(HKEY_CURRENT_USER, name, reg::KEY_ALL_ACCESS, k), 0);
        ASSERT_EQ(reg::setDword(k, "v", 0), 0);
    }
    reg::closeConnections();  // the child opens its own
    const pid_t child = fork();
    if (child == 0) {
        for (uint32_t i = 1; i <= 300; ++i) {
            reg::Status s = reg::runInTransaction([i]() -> reg::Status {
                for (const char* name : {"Software\\Snap\\A", "Software\\Snap\\B"}) {
                    reg::Key k;
                    reg::Status st = reg::openKey(HKEY_CURRENT_USER, name, reg::KEY_ALL_ACCESS, k);
                    if (st == reg::ERROR_SUCCESS) st = reg::setDword(k, "v", i);
                    if (st != reg::ERROR_SUCCESS) return st;
                }
                return reg::ERROR_SUCCESS;
            });
            if (s != reg::ERROR_SUCCESS) _exit(1);
        }
        _exit(0);
    }
    int exports = 0, torn = 0, status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        TExRegistry r;
        ASSERT_TRUE(r.OpenKey(QStringLiteral("\\Software\\Snap"), false));
        QStringList values;
        for (const QString& line : r.ExportLines())
            if (line.startsWith(QStringLiteral("\"v\"="))) values << line;
        ASSERT_EQ(values.size(), 2);
        ++exports;
        if (values[0] != values[1]) ++torn;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(exports, 0);
    EXPECT_EQ(torn, 0) << "of " << exports << " exports";
}
