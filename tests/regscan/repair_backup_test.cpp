// The repair with its registry backup, the restore point before it, and the registry quarantine,
// on the sandbox's registry store and real files.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/registry.h"
#include "regscan/reg_backup.h"
#include "regscan/registry_quarantine.h"
#include "regscan/repair_run.h"
#include "regscan/restore_point.h"
#include "tests/regscan/regscan_support.h"

#include <functional>
#include "tests/support/other_user.h"
#include "tests/support/sandbox.h"

using namespace vx::regscan;
namespace reg = vx::platform::registry;
using vx::base::HKEY_CURRENT_USER;
using vx::base::HKEY_LOCAL_MACHINE;

namespace {

QString sandboxPath(const QString& name) {
    return QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + QLatin1Char('/') + name;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Raw data of a value; "(none)" when it is not there.
QByteArray valueBytes(vx::base::HKEY root, const char* key, const char* name, uint32_t* type = nullptr) {
    reg::Key k;
    if (reg::openKey(root, key, reg::KEY_READ | reg::KEY_WOW64_64KEY, k) != reg::ERROR_SUCCESS) return "(none)";
    std::vector<uint8_t> data;
    if (reg::queryValue(k, name, type, &data) != reg::ERROR_SUCCESS) return "(none)";
    return QByteArray(reinterpret_cast<const char*>(data.data()), qsizetype(data.size()));
}

bool keyThere(vx::base::HKEY root, const char* key) {
    reg::Key k;
    return reg::openKey(root, key, reg::KEY_READ | reg::KEY_WOW64_64KEY, k) == reg::ERROR_SUCCESS;
}

class Display : public IScanDisplay {
public:
    QStringList log;
    void Log(const QString& Msg, int, const QString& Detail, bool, bool, int Kind) override {
        log << QString::number(Kind) + ":" + Msg + (Detail.isEmpty() ? "" : " / " + Detail);
    }
    void PumpEvents() override {}
    // The overall bar's positions, and what a press of "Abbruch" at a position would do.
    std::vector<double> bar;
    std::function<void(double)> atPosition;
    void SetProgressPositions(double, double Overall) override {
        bar.push_back(Overall);
        if (atPosition) atPosition(Overall);
    }
    double OverallPosition() const override { return 0; }
    void ShowProgressTexts(const QString&, const QString&, const QString&) override {}
    QString RemainingTimeText(double) override { return {}; }
    void ShowScanInfoTexts(const QString&, const QString&, const QString&) override {}
    void OverallErrorsChanged(int) override {}
    void SelectCategoryRow(int) override {}
};

class Repair : public ::testing::Test {
protected:
    TScanTexts texts;
    Display display;
    std::atomic<bool> terminated{false};
    TScanSession session{texts, display, terminated};
    TRegBackup backup;
    QStringList questions;
    int answer = 6;
    int restorePoints = 0;

    void SetUp() override { session.KeyProtected = nullptr; }

    // A finding and its category's summary row (one per category, counting up).
    void finding(vx::base::HKEY root, const QString& complete, const QString& sub, const QString& value,
                 TDeleteType what, int category = catApplicationPath, bool view64 = true) {
        int errors = 0;
        session.AddScanResult(texts.Caption(category), root, complete, sub, value, QStringLiteral("detail"), what,
                              QStringLiteral("Grund"), texts["strHigh"], errors, category, view64);
        TRepairRun probe(session, backup, {});
        int row = probe.FindSummaryRow(category);
        const int count = row < 0 ? 1 : session.gridSummary.Object(1, row).toInt() + 1;
        if (row < 0) row = session.gridSummary.GetFreeGridRow(0);
        session.SetSummaryRow(texts.Caption(category) + QStringLiteral(" = %1").arg(count), category, row, 2, count);
    }

    TRepairRun run() {
        TRepairHooks hooks;
        hooks.AskQuestionOnce = [this](const QString& text, int id) {
            questions << QString::number(id) + ":" + text;
            return answer;
        };
        hooks.StartRestorePointMaker = [this] {
            ++restorePoints;
            return 0;
        };
        hooks.Log = [this](const QString& m, int, const QString& d, int k) {
            display.log << QString::number(k) + ":" + m + (d.isEmpty() ? "" : " / " + d);
        };
        return TRepairRun(session, backup, hooks);
    }

    // The backup as the next program run reads it.
    TRegBackup reloaded() {
        const QString file = sandboxPath(QStringLiteral("RegBackup.xml"));
        EXPECT_TRUE(backup.Save(file));
        TRegBackup again;
        again.Load(file);
        EXPECT_TRUE(again.IsLoaded()) << again.LoadError().toStdString();
        return again;
    }
};

}  // namespace

TEST(RegBackupCodec, LoneSurrogatesAndPairsSurviveAndLinesKeepTo76Columns) {
    // Lone high and low surrogates, a pair, zero units, ASCII and a BMP character.
    const QVector<uint16_t> units = {0xD800, 0x0041, 0xDC00, 0xD83D, 0xDE00, 0x0000, 0x00E4, 0xFFFF};
    const QByteArray utf8 = UnitsToUtf8(units);
    EXPECT_EQ(utf8.left(3), QByteArray("\xED\xA0\x80"));
    EXPECT_EQ(utf8.mid(7, 4), QByteArray("\xF0\x9F\x98\x80")) << "a pair is one four-byte form";
    EXPECT_EQ(Utf8ToUnits(utf8), units);
    const QString lines = Base64Lines(QByteArray(200, 'x'));
    for (const QString& line : lines.split(QStringLiteral("\r\n"))) EXPECT_LE(line.size(), 76);
    EXPECT_EQ(lines.split(QStringLiteral("\r\n")).first().size(), 76);
    EXPECT_EQ(FromBase64Lines(lines), QByteArray(200, 'x'));
    EXPECT_EQ(DecodeBackupText(EncodeBackupText(QStringLiteral("Schlüssel ✓"))), QStringLiteral("Schlüssel ✓"));
}

TEST_F(Repair, AKeyTreeIsBackedUpFlatAndComesBackByteForByteThroughTheFile) {
    regscantest::importRegistry(QString::fromUtf8(
        "[HKEY_CURRENT_USER\\Software\\Probe]\r\n"
        "\"one\"=dword:00000001\r\n"
        "\"odd\"=hex:0a,0b,0c\r\n"
        "\"empty\"=hex:\r\n"
        "\"sur\"=dword:0000d800\r\n"
        "\"pair\"=\"\xF0\x9F\x98\x80\"\r\n"
        "\"long\"=\"") + QString(120, QLatin1Char('L')) + QStringLiteral("\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Probe\\Sub]\r\n\"x\"=\"y\"\r\n\r\n"
        "[HKEY_CURRENT_USER\\Software\\Probe\\Sub\\Deeper]\r\n\r\n"));
    struct Case { const char* name; uint32_t type; QByteArray bytes; };
    std::vector<Case> cases;
    for (const char* name : {"one", "odd", "empty", "sur", "pair", "long"}) {
        uint32_t type = 0;
        cases.push_back({name, 0, valueBytes(HKEY_CURRENT_USER, "Software\\Probe", name, &type)});
        cases.back().type = type;
    }
    ASSERT_EQ(cases[0].bytes, QByteArray("\x01\x00\x00\x00", 4));
    ASSERT_EQ(cases[1].bytes, QByteArray("\x0a\x0b\x0c"));

    finding(HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\Probe", "\\Software\\Probe", "", dtKey);
    TRepairRun r = run();
    ASSERT_TRUE(r.RepairSelectedErrors(false));
    EXPECT_EQ(r.Repaired, 1);
    EXPECT_FALSE(keyThere(HKEY_CURRENT_USER, "Software\\Probe"));
    EXPECT_EQ(session.OverallErrors(), 0);

    const QByteArray file = [&] {
        reloaded();
        return readAll(sandboxPath("RegBackup.xml"));
    }();
    for (char c : file) ASSERT_LT(uint8_t(c), 0x80) << "the file is plain ASCII";
    TRegBackup again = reloaded();
    ASSERT_EQ(again.Elements().size(), 1);
    QDomElement element = again.Elements().first();
    EXPECT_EQ(BackupAttribute(element, "TYPE"), "HKEY_CURRENT_USER\\Software\\Probe");
    EXPECT_EQ(BackupAttribute(element, "b64BIT"), "1");
    QStringList keys;
    for (QDomElement i = element.firstChildElement("ITEM"); !i.isNull(); i = i.nextSiblingElement("ITEM")) {
        keys << BackupAttribute(i, "REGKEY");
        EXPECT_FALSE(BackupAttribute(i, "REGKEY").contains("\\\\"));
        const QString name = BackupAttribute(i, "NAME");
        if (name == "one") {
            EXPECT_EQ(BackupAttribute(i, "TYPE"), "4");
            EXPECT_EQ(BackupAttribute(i, "VALUELEN"), "4");
            EXPECT_EQ(Utf8ToUnits(FromBase64Lines(i.attribute("VALUE"))), (QVector<uint16_t>{1, 0}));
        } else if (name == "odd") {
            EXPECT_EQ(Utf8ToUnits(FromBase64Lines(i.attribute("VALUE"))), (QVector<uint16_t>{0x0b0a, 0x000c}));
        } else if (name == "empty") {
            EXPECT_EQ(i.attribute("VALUE"), "");
            EXPECT_EQ(BackupAttribute(i, "VALUELEN"), "0");
        } else if (name == "long") {
            EXPECT_TRUE(i.attribute("VALUE").contains("\r\n"));
        }
    }
    keys.removeDuplicates();
    EXPECT_EQ(keys, (QStringList{"HKEY_CURRENT_USER\\Software\\Probe\\", "HKEY_CURRENT_USER\\Software\\Probe\\Sub",
                                 "HKEY_CURRENT_USER\\Software\\Probe\\Sub\\Deeper"}))
        << "parents first, joined by one backslash";

    QStringList errors;
    ASSERT_TRUE(RestoreQuarantineElement(again, element, errors)) << errors.join('\n').toStdString();
    EXPECT_TRUE(again.Elements().isEmpty());
    for (const Case& c : cases) {
        uint32_t type = 0;
        EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, "Software\\Probe", c.name, &type), c.bytes) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
    }
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, "Software\\Probe\\Sub", "x"), QByteArray("y\0\0\0", 4));
    EXPECT_TRUE(keyThere(HKEY_CURRENT_USER, "Software\\Probe\\Sub\\Deeper"));
}

TEST_F(Repair, AVanishedValueLeavesWithoutBackupAndAValueFindingTakesOnlyItsValue) {
    regscantest::importRegistry(
        "[HKEY_CURRENT_USER\\Software\\Two]\r\n\"keep\"=\"k\"\r\n\"drop\"=dword:00000005\r\n\r\n");
    finding(HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\Two", "\\Software\\Two", "gone", dtValue);
    finding(HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\Two", "\\Software\\Two", "drop", dtValue,
            catSharedDLLs);
    TRepairRun r = run();
    ASSERT_TRUE(r.RepairSelectedErrors(false));
    EXPECT_EQ(r.Repaired, 2);
    EXPECT_EQ(session.gridScanResult.Item(1), nullptr) << "both rows left the grid";
    ASSERT_EQ(backup.Elements().size(), 1) << "the vanished value has no entry";
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, "Software\\Two", "drop"), "(none)");
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, "Software\\Two", "keep"), QByteArray("k\0\0\0", 4));
    EXPECT_EQ(session.FSessionRepairCounterArray[2], 2);
}

TEST_F(Repair, NoAnswerOrNoReadableBackupRemovesNothing) {
    regscantest::importRegistry("[HKEY_CURRENT_USER\\Software\\Stay]\r\n\"v\"=\"1\"\r\n\r\n");
    finding(HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\Stay", "\\Software\\Stay", "", dtKey);
    answer = 7;
    EXPECT_FALSE(run().RepairSelectedErrors(false));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith("5:"));
    EXPECT_TRUE(keyThere(HKEY_CURRENT_USER, "Software\\Stay"));

    // A backup that exists but cannot be read: nothing may be removed, and the user is told.
    const QString broken = sandboxPath("broken/RegBackup.xml");
    writeAll(broken, "<?xml version=\"1.0\"?><Direruri7><ELEMENT");
    backup.Load(broken);
    ASSERT_FALSE(backup.IsLoaded());
    answer = 6;
    EXPECT_FALSE(run().RepairSelectedErrors(true));
    EXPECT_TRUE(keyThere(HKEY_CURRENT_USER, "Software\\Stay"));
    EXPECT_TRUE(display.log.join('\n').contains("nicht lesbar"));
    EXPECT_FALSE(backup.Save(broken));
    EXPECT_EQ(readAll(broken), "<?xml version=\"1.0\"?><Direruri7><ELEMENT");
}

TEST_F(Repair, ARestorePointIsAskedForOnceARunAndItsFailureStopsATaskRepairWithAReason) {
    regscantest::importRegistry("[HKEY_CURRENT_USER\\Software\\Rp]\r\n\"a\"=\"1\"\r\n\"b\"=\"2\"\r\n\r\n");
    finding(HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\Rp", "\\Software\\Rp", "a", dtValue);
    TRepairRun r = run();
    int status = -99;
    TRepairHooks hooks;
    hooks.AskQuestionOnce = [&](const QString&, int id) { return id == 6 ? 7 : 6; };
    hooks.StartRestorePointMaker = [&] {
        ++restorePoints;
        return status;
    };
    hooks.Log = [&](const QString& m, int, const QString&, int k) { display.log << QString::number(k) + ":" + m; };
    TRepairRun task(session, backup, hooks);
    EXPECT_FALSE(task.RepairSelectedErrors(true));
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, "Software\\Rp", "a").size(), 4);
    EXPECT_TRUE(display.log.join('\n').contains("Kein Wiederherstellungspunkt")) << display.log.join('\n').toStdString();
    status = 0;
    EXPECT_TRUE(task.RepairSelectedErrors(true));
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, "Software\\Rp", "a"), "(none)");
    finding(HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\Rp", "\\Software\\Rp", "b", dtValue);
    EXPECT_TRUE(task.RepairSelectedErrors(true));
    EXPECT_EQ(restorePoints, 2) << "the refused attempt and the first repair; the second makes none";
}

TEST_F(Repair, FilesGoToTheTrashAPackagesFileAndAnEntryOfAUsersListAreHandledApart) {
    const QString dead = sandboxPath("share/dead.conf");
    const QString packaged = sandboxPath("pkg/owned.conf");
    writeAll(dead, "x");
    writeAll(packaged, "y");
    const QString info = sandboxPath("dpkg-info");
    writeAll(info + "/probe.list", ("/.\n" + packaged + "\n").toUtf8());
    const QString list = QString::fromStdString(vxtest::Sandbox::current().configHome()) + "/mimeapps.list";
    const QByteArray listText = "[Default Applications]\ntext/x-a=gone.desktop\nimage/png=viewer.desktop\n"
                                "[Added Associations]\ntext/x-a=other.desktop\n";
    writeAll(list, listText);
    finding(0, dead, "", "", dtFile, catSharedFolder, false);
    finding(0, packaged, "", "", dtFile, catSharedFolder, false);
    finding(0, list, "Default Applications", "text/x-a", dtValue, catFileExtensions, false);
    TRepairRun r = run();
    r.PackageInfoFolder = info;
    ASSERT_TRUE(r.RepairSelectedErrors(false));
    EXPECT_EQ(r.Repaired, 2);
    EXPECT_EQ(r.Failed, 1);
    EXPECT_FALSE(QFileInfo::exists(dead));
    const QString trash = QString::fromStdString(vxtest::Sandbox::current().dataHome()) + "/Trash";
    EXPECT_EQ(readAll(trash + "/files/dead.conf"), "x");
    EXPECT_EQ(readAll(packaged), "y");
    ASSERT_NE(session.gridScanResult.Item(1), nullptr);
    EXPECT_EQ(session.gridScanResult.Item(1)->sCompletePath, packaged) << "the package's file keeps its row";
    EXPECT_TRUE(display.log.join('\n').contains("Paket"));
    EXPECT_EQ(readAll(list), "[Default Applications]\nimage/png=viewer.desktop\n"
                             "[Added Associations]\ntext/x-a=other.desktop\n");
    EXPECT_EQ(readAll(trash + "/files/mimeapps.list"), listText) << "the old list lies in the Trash";
    EXPECT_TRUE(backup.Elements().isEmpty()) << "files get no registry entry";
}

TEST_F(Repair, ARefusedDeleteKeepsItsRowItsDataAndTheCounters) {
    VX_SKIP_UNLESS_ROOT();
    regscantest::importRegistry("[HKEY_LOCAL_MACHINE\\Software\\Locked]\r\n\"v\"=\"1\"\r\n\r\n");
    const QString folder = sandboxPath("ro");
    writeAll(folder + "/f.lnk", "z");
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    finding(HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE\\Software\\Locked", "\\Software\\Locked", "", dtKey);
    finding(0, folder + "/f.lnk", "", "", dtFile, catSharedFolder, false);
    const int before = session.OverallErrors();
    TRepairRun r = run();
    // As an ordinary user: the machine's hive and a root folder refuse. In this process, as the
    // run's counters and the session's rows are what the test reads.
    bool ran = false;
    {
        vxtest::ActingAsUser user(vxtest::kNobody);
        ASSERT_TRUE(user.active());
        ran = r.RepairSelectedErrors(false);
        ASSERT_TRUE(user.restore());
    }
    ASSERT_TRUE(ran);
    EXPECT_EQ(r.Failed, 2);
    EXPECT_EQ(r.Repaired, 0);
    EXPECT_TRUE(keyThere(HKEY_LOCAL_MACHINE, "Software\\Locked"));
    EXPECT_TRUE(QFileInfo::exists(folder + "/f.lnk"));
    EXPECT_NE(session.gridScanResult.Item(1), nullptr);
    EXPECT_NE(session.gridScanResult.Item(2), nullptr);
    EXPECT_EQ(session.OverallErrors(), before);
    EXPECT_EQ(session.FSessionRepairCounterArray[2], 0);
    EXPECT_TRUE(backup.Elements().isEmpty()) << "no entry stands for a key that is still there";
    EXPECT_GE(display.log.filter(QRegularExpression("^2:Systemfehler:Nicht gelöscht")).size(), 2);
    ::chmod(QFile::encodeName(folder).constData(), 0755);
}

TEST_F(Repair, TheQuarantineRestoresValuesEmptyValuesAndKeepsWhatCannotGoBack) {
    regscantest::importRegistry(
        "[HKEY_CURRENT_USER\\Software\\Q]\r\n\"s\"=\"text\"\r\n\"d\"=dword:0000002a\r\n\r\n");
    finding(HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\Q", "\\Software\\Q", "", dtKey);
    ASSERT_TRUE(run().RepairSelectedErrors(false));
    ASSERT_FALSE(keyThere(HKEY_CURRENT_USER, "Software\\Q"));
    // Entries written by hand: an empty value with its type, an unknown root, a value without data.
    QDomElement empty = backup.AddElement("n", "t", "r", "01.01.2024 10:00:00", true);
    backup.AddValueItem(empty, "HKCU\\Software\\E", "blank", true, true, 2, QByteArray());
    QDomElement unknown = backup.AddElement("n", "t", "r", "01.01.2024 10:00:00", true);
    backup.AddKeyItem(unknown, "HKEY_DYN_DATA\\Software\\X", true);
    QDomElement unread = backup.AddElement("n", "t", "r", "01.01.2024 10:00:00", true);
    backup.AddValueItem(unread, "HKEY_CURRENT_USER\\Software\\U", "v", true, false, 0, QByteArray());
    TRegBackup again = reloaded();
    const auto entries = ListQuarantine(again);
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].Type, "HKEY_CURRENT_USER\\Software\\Q");
    int restored = 0;
    for (auto entry : entries) {
        QStringList errors;
        QDomElement e = entry.Element;
        restored += RestoreQuarantineElement(again, e, errors) ? 1 : 0;
    }
    EXPECT_EQ(restored, 2);
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, "Software\\Q", "d"), QByteArray("\x2a\0\0\0", 4));
    uint32_t type = 0;
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, "Software\\Q", "s", &type), QByteArray("t\0e\0x\0t\0\0\0", 10));
    EXPECT_EQ(type, 1u);
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, "Software\\E", "blank", &type), QByteArray());
    EXPECT_EQ(type, 2u) << "VALUELEN 0 writes the empty value with its type";
    ASSERT_EQ(again.Elements().size(), 2) << "the unknown root and the value without data stay";
    EXPECT_FALSE(keyThere(HKEY_CURRENT_USER, "Software\\X"));

    vx::base::HKEY root = 0;
    QString sub;
    EXPECT_TRUE(SplitRegistryPath("HKLM\\Software\\A\\", root, sub));
    EXPECT_EQ(root, HKEY_LOCAL_MACHINE);
    EXPECT_EQ(sub, "Software\\A");
    EXPECT_FALSE(SplitRegistryPath("HKEY_SOMEWHERE\\A", root, sub));
    EXPECT_FALSE(SplitRegistryPath("HKCU\\", root, sub));
}

TEST(RestorePoint, RpmakerIsAwaitedAndOnlyItsExitZeroCounts) {
    const QString folder = sandboxPath("rp");
    QDir().mkpath(folder);
    const auto script = [&](const char* name, const char* body) {
        const QString file = folder + "/" + name;
        writeAll(file, QByteArray("#!/bin/sh\n") + body + "\n");
        ::chmod(QFile::encodeName(file).constData(), 0755);
        return file;
    };
    const QString ok = script("ok", "echo made > \"$(dirname \"$0\")/made\"; exit 0");
    const QString fails = script("fails", "exit 1");
    const QString hangs = script("hangs", "sleep 3");
    const auto setOption = [](int value) {
        reg::Key key;
        ASSERT_EQ(reg::createKey(reg::HKEY_CURRENT_USER, "Software\\Vellumtrex\\Quillmark\\General",
                                 reg::KEY_ALL_ACCESS, key),
                  reg::ERROR_SUCCESS);
        if (value < 0)
            reg::deleteValue(key, "Create RP");
        else
            reg::setDword(key, "Create RP", uint32_t(value));
    };
    struct Case { const char* program; int option; bool available; int expected; };
    const Case cases[] = {
        {"ok", -1, true, 0},    {"ok", 0, true, 0},     {"ok", 1, true, 0},      {"ok", 1, false, 0},
        {"fails", -1, true, 0}, {"fails", 0, true, 0},  {"fails", 1, true, -99}, {"fails", 1, false, 0},
        {"hangs", 0, true, 0},  {"hangs", 1, true, -99}, {"hangs", 1, false, 0},
        {"missing", 1, true, -99},
    };
    for (const Case& c : cases) {
        setOption(c.option);
        TRestorePointMaker maker(folder + "/" + c.program);
        maker.TimeoutMs = 1000;
        maker.Available = [&] { return c.available; };
        QFile::remove(folder + "/made");
        EXPECT_EQ(maker.StartRestorePointMaker(), c.expected) << c.program << " " << c.option << " " << c.available;
        EXPECT_EQ(QFileInfo::exists(folder + "/made"), c.expected == 0 && c.option == 1 && c.available &&
                                                         QLatin1String(c.program) == QLatin1String("ok"))
            << c.program << " " << c.option;
    }
    // A bare name is never looked up in the folder the program was started in.
    setOption(1);
    script("Rpmaker", "echo made > \"$(dirname \"$0\")/made\"; exit 0");
    QFile::remove(folder + "/made");
    const QString started = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder));
    TRestorePointMaker bare(QStringLiteral("Rpmaker"));
    bare.Available = [] { return true; };
    EXPECT_EQ(bare.StartRestorePointMaker(), -99);
    EXPECT_TRUE(bare.Reason.contains(QStringLiteral("nicht gefunden"))) << bare.Reason.toStdString();
    QDir::setCurrent(started);
    EXPECT_FALSE(QFileInfo::exists(folder + "/made"));
    Q_UNUSED(ok);
    Q_UNUSED(fails);
    Q_UNUSED(hangs);
}

// A class key the machine's hive alone holds, found through HKEY_CLASSES_ROOT, comes back where
// it was, not into the user's classes.
TEST_F(Repair, AMachinesClassKeyComesBackToTheMachinesHive) {
    if (::geteuid() != 0) GTEST_SKIP() << "the machine's hive is written as root";
    regscantest::importRegistry("[HKEY_LOCAL_MACHINE\\Software\\Classes\\Applications\\gone.exe]\r\n"
                                "\"FriendlyAppName\"=\"Weg\"\r\n\r\n");
    finding(vx::base::HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT\\Applications\\gone.exe", "\\Applications\\gone.exe", "",
            dtKey);
    TRepairRun r = run();
    ASSERT_TRUE(r.RepairSelectedErrors(false));
    ASSERT_FALSE(keyThere(HKEY_LOCAL_MACHINE, "Software\\Classes\\Applications\\gone.exe"));
    TRegBackup again = reloaded();
    for (QDomElement e : again.Elements()) {
        QStringList errors;
        EXPECT_TRUE(RestoreQuarantineElement(again, e, errors)) << errors.join('\n').toStdString();
    }
    EXPECT_EQ(valueBytes(HKEY_LOCAL_MACHINE, "Software\\Classes\\Applications\\gone.exe", "FriendlyAppName").size(), 8);
    EXPECT_FALSE(keyThere(HKEY_CURRENT_USER, "Software\\Classes\\Applications\\gone.exe"));
}

// A summary that counts fewer findings than the grid holds empties the grid when its count runs
// out: the findings still planned are left in the store, without a backup entry naming them.
TEST_F(Repair, ASummaryThatCountsTooFewEndsTheRunWithoutTouchingTheRest) {
    regscantest::importRegistry(
        "[HKEY_CURRENT_USER\\Software\\Few]\r\n\"first\"=\"1\"\r\n\"second\"=\"2\"\r\n\r\n");
    finding(HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\Few", "\\Software\\Few", "first", dtValue);
    int errors = 0;  // a second row the summary never counted
    session.AddScanResult(texts.Caption(catApplicationPath), HKEY_CURRENT_USER, "HKEY_CURRENT_USER\\Software\\Few",
                          "\\Software\\Few", "second", QStringLiteral("detail"), dtValue, QStringLiteral("Grund"),
                          texts["strHigh"], errors, catApplicationPath, true);
    TRepairRun r = run();
    ASSERT_TRUE(r.RepairSelectedErrors(false));
    EXPECT_EQ(r.Repaired, 1);
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, "Software\\Few", "first"), "(none)");
    EXPECT_EQ(valueBytes(HKEY_CURRENT_USER, "Software\\Few", "second"), QByteArray("2\0\0\0", 4));
    EXPECT_EQ(backup.Elements().size(), 1) << "only what was removed is in the backup";
}

// The bar counts the findings; "Abbruch" ends the repair before the next finding, and the batch's
// backups of findings it did not reach leave the backup, so that it names only what was removed.
TEST_F(Repair, TheBarCountsFindingsAndACancelStopsBeforeTheNextOne) {
    for (int i = 0; i < 10; ++i) {
        const QString key = QStringLiteral("Software\\Cancel\\K%1").arg(i);
        regscantest::importRegistry(QStringLiteral("[HKEY_CURRENT_USER\\%1]\r\n\"v\"=\"1\"\r\n\r\n").arg(key));
        finding(HKEY_CURRENT_USER, QStringLiteral("HKEY_CURRENT_USER\\") + key, QStringLiteral("\\") + key, QString(), dtKey);
    }
    for (int r = 1; r < session.gridScanResult.RowCount(); ++r) session.gridScanResult.SetChecked(r, true);
    display.atPosition = [this](double Overall) {
        if (Overall >= 30) terminated = true;
    };
    TRepairRun repair = run();
    repair.RepairSelectedErrors(true);
    EXPECT_EQ(repair.Repaired, 3);
    EXPECT_EQ(display.bar, (std::vector<double>{10, 20, 30}));
    int left = 0;
    for (int i = 0; i < 10; ++i) left += keyThere(HKEY_CURRENT_USER, qPrintable(QStringLiteral("Software\\Cancel\\K%1").arg(i)));
    EXPECT_EQ(left, 7);
    EXPECT_EQ(reloaded().Elements().size(), 3);
    EXPECT_EQ(session.OverallErrors(), 7);
}
