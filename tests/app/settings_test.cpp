// Rirozere.ini: the main program's keys with their defaults and read rules, what each copy writes,
// dates, and writers in several processes.
#include "frame_api/settings_model.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <functional>

#include <unistd.h>

#include "base/profile_ini_file.h"
#include "tests/support/sandbox.h"

using namespace vx::app;
using vx::base::TProfileIniFile;

namespace {

QString sandboxPath(const std::string& rel) {
    return QString::fromStdString(vxtest::Sandbox::current().tmpDir() + "/" + rel);
}

QString writeIni(const std::string& text, const std::string& name = "Rirozere.ini") {
    return QString::fromStdString(vxtest::Sandbox::current().writeFile("data/" + name, text));
}

TSettingsContext installedContext() {
    TSettingsContext context;
    context.UserDataFolder = sandboxPath("user/");
    QDir().mkpath(context.UserDataFolder);
    return context;
}

TQuillmarkSettings loaded(TProfileIniFile& ini, const TSettingsContext& context) {
    TQuillmarkSettings settings;
    settings.Load(ini, context, 46000.5);
    return settings;
}

}  // namespace

TEST(SettingsFile, NoFileGivesTheDefaultsAndTheFirstSaveWritesEveryKey) {
    const TSettingsContext context = installedContext();
    TProfileIniFile ini(sandboxPath("data/Rirozere.ini"));
    QDir().mkpath(sandboxPath("data"));
    const TQuillmarkSettings s = loaded(ini, context);

    EXPECT_EQ(s.Method, TEraseMethod::CryptoRandom);
    EXPECT_EQ(EraseMethodCode(s.Method, s.BSI2011VSVerify), 205);
    EXPECT_EQ(s.RoundsFile, 1);
    EXPECT_EQ(s.RoundsFReespace, 1);
    EXPECT_TRUE(s.Log);
    EXPECT_FALSE(s.LogFile);
    EXPECT_TRUE(s.Updatecheck);
    EXPECT_FALSE(s.RoomMaker);
    EXPECT_EQ(s.RoomMakerInterval, 10);
    EXPECT_EQ(s.RoomMakerDaysTillDelete, 2);
    EXPECT_FALSE(s.HasPosition);
    EXPECT_EQ(s.Style, "Windows10 Dark");
    EXPECT_EQ(s.LastCheck, 46000.5);  // "now" when absent
    EXPECT_EQ(s.UserDef, context.UserDataFolder + "DataBackup");
    EXPECT_TRUE(QFileInfo(s.UserDef).isDir()) << "the backup folder is created";
    EXPECT_TRUE(QFileInfo(s.QuarantinePath).isDir()) << "the quarantine folder is created";
    for (bool shown : s.CategoryInfoShowArray) EXPECT_TRUE(shown);
    for (bool shown : s.MessageIDArray) EXPECT_TRUE(shown);

    s.Save(ini, context);
    TProfileIniFile reread(ini.FileName());
    EXPECT_EQ(reread.ReadString("Access", "Crash", "?"), "0");
    EXPECT_EQ(reread.ReadString("General", "CryptoRandomMode", "?"), "1");
    EXPECT_EQ(reread.ReadString("General", "DodMode", "?"), "0");
    EXPECT_EQ(reread.ReadString("Layout", "MainW", "?"), "800");
    EXPECT_EQ(reread.ReadString("Messages", "99", "?"), "1");
    EXPECT_EQ(reread.ReadString("InfoPanels", "10", "?"), "1");
    EXPECT_EQ(reread.ReadString("HotKeys", "HotKeyAction4", "?"), "4");
    EXPECT_EQ(reread.ReadString("General", "Updatecheck", "?"), "1");
    EXPECT_FALSE(reread.ValueExists("General", "Kontext")) << "only an administrator writes it";
    EXPECT_FALSE(reread.ValueExists("General", "PageFile"));
    EXPECT_FALSE(reread.ValueExists("RegScanner", "Selection")) << "only with Mode above 1";
    EXPECT_FALSE(reread.ValueExists("Plugins", "Statusfile")) << "only when the file exists";
}

// One fixture file, what the load makes of it, and optionally what the next save writes.
struct IniCase {
    const char* name;
    const char* text;
    int hotKeyActionCount;
    std::function<void(const TQuillmarkSettings&)> check;
    std::function<void(TProfileIniFile&)> afterSave;
};

TEST(SettingsFile, FixtureCases) {
    const IniCase cases[] = {
        {"a numeric style is no style", "[Settings]\r\nStyle=3\r\n", 7,
         [](const TQuillmarkSettings& s) { EXPECT_EQ(s.Style, "Windows10 Dark"); }, nullptr},
        {"a list with a gap ends at the gap",
         "[DF_Path_Ignore]\r\n0=/a\r\n1=/b\r\n3=/d\r\n", 7,
         [](const TQuillmarkSettings& s) { EXPECT_EQ(s.DFPathIgnore, QStringList({"/a", "/b"})); },
         [](TProfileIniFile& ini) {
             EXPECT_EQ(ini.ReadSection("DF_Path_Ignore"), QStringList({"0", "1"}));
         }},
        {"hot-key action beyond the list is none, negative is no selection",
         "[HotKeys]\r\nHotKeyAction1=-3\r\nHotKeyAction3=6\r\nHotKey2=0x4041\r\n", 6,
         [](const TQuillmarkSettings& s) {
             EXPECT_EQ(s.HotKeyAction[0], -1);
             EXPECT_EQ(s.HotKeyAction[1], 2);
             EXPECT_EQ(s.HotKeyAction[2], 0);
             EXPECT_EQ(s.HotKey[1], 0x4041);
         },
         nullptr},
        {"size without Left is no saved position", "[Layout]\r\nMainW=1000\r\nMainH=700\r\n", 7,
         [](const TQuillmarkSettings& s) {
             EXPECT_FALSE(s.HasPosition);
             EXPECT_EQ(s.MainW, 1000);
         },
         nullptr},
        {"out-of-range values are clamped",
         "[General]\r\nRookie=37\r\nRoundsFile=9\r\nRoundsFReespace=0\r\nRoomMakerInterval=500\r\n"
         "RoomMakerDaysTillDelete=-4\r\nRoomMakerMode=7\r\n[DuplicateFinder]\r\nLevelSelected=12\r\n",
         7,
         [](const TQuillmarkSettings& s) {
             EXPECT_EQ(s.Rookie, 10);
             EXPECT_EQ(s.RoundsFile, 5);
             EXPECT_EQ(s.RoundsFReespace, 1);
             EXPECT_EQ(s.RoomMakerInterval, 60);
             EXPECT_EQ(s.RoomMakerDaysTillDelete, 0);
             EXPECT_EQ(s.RoomMakerMode, 2);
             EXPECT_EQ(s.LevelSelected, 3);
         },
         [](TProfileIniFile& ini) { EXPECT_EQ(ini.ReadInteger("General", "Rookie", -1), 10); }},
        {"present but unreadable values take their own defaults",
         "[General]\r\nCleanFreespace=ja\r\nRoomMaker=x\r\nUpdatecheck=?\r\nShortHelp=nein\r\n"
         "[SecureDeletionZone]\r\nShowBalloon=\r\n",
         7,
         [](const TQuillmarkSettings& s) {
             EXPECT_TRUE(s.CleanFreespace);
             EXPECT_TRUE(s.RoomMaker);
             EXPECT_FALSE(s.Updatecheck);
             EXPECT_TRUE(s.ShortHelp) << "no special rule: the default stays";
             EXPECT_TRUE(s.SecureZoneShowBalloon);
         },
         nullptr},
        {"one method key checks its method; BSI with verification is 104",
         "[General]\r\nCryptoRandomMode=0\r\nBSI2011VS=1\r\nBSI2011VSVerify=1\r\n", 7,
         [](const TQuillmarkSettings& s) {
             EXPECT_EQ(EraseMethodCode(s.Method, s.BSI2011VSVerify), 104);
         },
         [](TProfileIniFile& ini) {
             EXPECT_EQ(ini.ReadInteger("General", "BSI2011VS", -1), 1);
             EXPECT_EQ(ini.ReadInteger("General", "CryptoRandomMode", -1), 0);
         }},
        {"no method key set gives the fast method", "[General]\r\nCryptoRandomMode=0\r\nGutman=0\r\n",
         7, [](const TQuillmarkSettings& s) { EXPECT_EQ(s.Method, TEraseMethod::CryptoRandom); },
         nullptr},
        {"section names ignore case; info panels read where present",
         "[ACCESS]\r\nShowMain=1\r\n[infopanels]\r\n3=0\r\n[MESSAGES]\r\n7=0\r\n", 7,
         [](const TQuillmarkSettings& s) {
             EXPECT_TRUE(s.ShowMain);
             EXPECT_FALSE(s.CategoryInfoShowArray[2]);
             EXPECT_TRUE(s.CategoryInfoShowArray[3]);
             EXPECT_TRUE(s.MessagesSectionExists);
             EXPECT_FALSE(s.MessageIDArray[7]);
             EXPECT_TRUE(s.MessageIDArray[8]);
         },
         nullptr},
        {"a registry selection is written only above mode 1",
         "[RegScanner]\r\nMode=2\r\nSelection=0x1F\r\n", 7,
         [](const TQuillmarkSettings& s) { EXPECT_EQ(s.RegScanSelection, 31); },
         [](TProfileIniFile& ini) { EXPECT_EQ(ini.ReadInteger("RegScanner", "Selection", 0), 31); }},
        {"a status file that is gone gives the default", "[Plugins]\r\nStatusfile=/nirgends/x.plg\r\n",
         7,
         [](const TQuillmarkSettings& s) { EXPECT_TRUE(s.PluginStatusFile.endsWith("user/PluginStatus.plg")); },
         nullptr},
    };
    int n = 0;
    for (const IniCase& c : cases) {
        SCOPED_TRACE(c.name);
        TSettingsContext context = installedContext();
        context.HotKeyActionCount = c.hotKeyActionCount;
        TProfileIniFile ini(writeIni(c.text, "case" + std::to_string(n++) + ".ini"));
        const TQuillmarkSettings s = loaded(ini, context);
        c.check(s);
        if (c.afterSave) {
            s.Save(ini, context);
            TProfileIniFile reread(ini.FileName());
            c.afterSave(reread);
        }
    }
}

TEST(SettingsFile, QuarantineFolderThatCannotBeMadeFallsBackToTheUserDataFolder) {
    const std::string blocker = vxtest::Sandbox::current().writeFile("blocker", "a file");
    const TSettingsContext context = installedContext();
    TProfileIniFile ini(writeIni("[DuplicateFinder]\r\nQuarantinePath=" + blocker + "/Q\r\n"));
    const TQuillmarkSettings s = loaded(ini, context);
    EXPECT_EQ(s.QuarantinePath, context.UserDataFolder + "DFQuarantine");
    EXPECT_TRUE(QFileInfo(s.QuarantinePath).isDir());
}

TEST(SettingsFile, ThePortableCopyNeverWritesWhatBelongsToTheInstalledOne) {
    TSettingsContext context = installedContext();
    context.Portable = true;
    context.IsAdmin = true;
    TProfileIniFile ini(writeIni("[General]\r\nAutoSecureZone=1\r\nUpdatecheck=1\r\n"
                                 "[SecureDeletionZone]\r\nMinimize=1\r\nShowBalloon=1\r\n"));
    TQuillmarkSettings s = loaded(ini, context);
    EXPECT_FALSE(s.AutoSecureZone);
    EXPECT_FALSE(s.SecureZoneMinimize);
    EXPECT_FALSE(s.SecureZoneShowBalloon);
    EXPECT_FALSE(s.Updatecheck);

    QFile::remove(ini.FileName());
    s.Save(ini, context);
    TProfileIniFile reread(ini.FileName());
    EXPECT_FALSE(reread.SectionExists("Layout"));
    EXPECT_FALSE(reread.SectionExists("SecureDeletionZone"));
    for (const char* key : {"AutoSecureZone", "Updatecheck", "Kontext"})
        EXPECT_FALSE(reread.ValueExists("General", key)) << key;
    EXPECT_TRUE(reread.ValueExists("General", "PageFile")) << "an administrator's own system value";
}

TEST(SettingsFile, SaveKeepsTheKeysOfTheOtherPrograms) {
    const TSettingsContext context = installedContext();
    TProfileIniFile ini(writeIni("[Settings]\r\nStyle=Coral\r\n"));
    TQuillmarkSettings s = loaded(ini, context);

    // The zone monitor and the quarantine viewer write their own keys while we run.
    TProfileIniFile monitor(ini.FileName());
    monitor.WriteBool("SecureDeletionZone", "LogPhysicalDeletion", false);
    monitor.WriteInteger("Quarantine", "Splitter", 230);

    s.Save(ini, context);
    TProfileIniFile reread(ini.FileName());
    EXPECT_EQ(reread.ReadString("SecureDeletionZone", "LogPhysicalDeletion", "?"), "0");
    EXPECT_EQ(reread.ReadInteger("Quarantine", "Splitter", 0), 230);
    EXPECT_EQ(reread.ReadString("Settings", "Style", "?"), "Coral");
}

TEST(SettingsFile, TwoProcessesSavingAtOnceKeepBothTheirKeys) {
    const QString file = writeIni("[Start]\r\nx=1\r\n");
    constexpr int count = 40;
    QProcess a, b;
    a.start(VX_INI_WRITER, {file, "ProgramA", QString::number(count)});
    b.start(VX_INI_WRITER, {file, "ProgramB", QString::number(count)});
    ASSERT_TRUE(a.waitForFinished(60000));
    ASSERT_TRUE(b.waitForFinished(60000));
    ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().toStdString();
    ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().toStdString();

    TProfileIniFile ini(file);
    EXPECT_EQ(ini.ReadSection("ProgramA").size(), count);
    EXPECT_EQ(ini.ReadSection("ProgramB").size(), count);
    EXPECT_EQ(ini.ReadInteger("ProgramB", QString("K%1").arg(count - 1), -1), count - 1);
    EXPECT_EQ(ini.ReadString("Start", "x", "?"), "1");
    EXPECT_FALSE(QFileInfo::exists(file + ".lock")) << "the lock is gone after the writes";
}

TEST(SettingsFile, DatesAreWrittenInIsoAndReadInBothForms) {
    TProfileIniFile ini(writeIni("[Access]\r\n"));
    const vx::base::TDateTime when = vx::base::EncodeDateTime(2026, 12, 16, 14, 20, 56, 0);
    ini.WriteDateTime("Access", "LastCheck", when);
    EXPECT_EQ(ini.ReadString("Access", "LastCheck", ""), "2026-12-16T14:20:56");
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("Access", "LastCheck", 0), when);

    // Files of earlier versions hold the regional form: the user's, or a German system's.
    ini.WriteString("Access", "Regional", vx::base::DateTimeToStr(when));
    ini.WriteString("Access", "German", "16.12.2026 14:20:56");
    EXPECT_DOUBLE_EQ(ini.ReadDateTime("Access", "German", 0), when);
    EXPECT_NEAR(ini.ReadDateTime("Access", "Regional", 0), when, 1.0 / vx::base::SecsPerDay)
        << ini.ReadString("Access", "Regional", "").toStdString();
    ini.WriteString("Access", "Broken", "gestern");
    EXPECT_EQ(ini.ReadDateTime("Access", "Broken", 7.0), 7.0);
}

TEST(SettingsFile, AFileThatCannotBeWrittenRaisesTheWriteError) {
    const std::string blocker = vxtest::Sandbox::current().writeFile("notafolder", "x");
    TProfileIniFile ini(QString::fromStdString(blocker) + "/Rirozere.ini");
    try {
        ini.WriteBool("Access", "Crash", true);
        FAIL() << "the write was reported as done";
    } catch (const vx::base::EIniFileException& error) {
        EXPECT_TRUE(error.text().startsWith("In ")) << error.text().toStdString();
        EXPECT_TRUE(error.text().endsWith("kann nicht geschrieben werden"));
    }
    EXPECT_FALSE(ini.ValueExists("Access", "Crash")) << "nothing half-written is read back";
}

TEST(SettingsFile, ABatchIsOneReplacementAndReadsSeeItsWrites) {
    const QString file = writeIni("[A]\r\nk=1\r\n");
    TProfileIniFile ini(file);
    ini.BeginUpdate();
    ini.WriteString("A", "k", "2");
    ini.EraseSection("Gone");
    EXPECT_EQ(ini.ReadString("A", "k", ""), "2");
    TProfileIniFile other(file);
    EXPECT_EQ(other.ReadString("A", "k", ""), "1") << "not on the disk before EndUpdate";
    ini.EndUpdate();
    EXPECT_EQ(other.ReadString("A", "k", ""), "2");
}

TEST(SettingsFile, AnElevatedWriterGivesTheFileBackToTheUser) {
    VX_SKIP_UNLESS_ROOT();
    const QString file = writeIni("[A]\r\nk=1\r\n");
    qputenv("VELLUMTREX_INVOKING_UID", "65534");
    TProfileIniFile ini(file);
    ini.WriteString("A", "k", "2");
    qunsetenv("VELLUMTREX_INVOKING_UID");
    EXPECT_EQ(QFileInfo(file).ownerId(), 65534u) << "the replaced file belongs to the user again";
}

TEST(SettingsFile, FoldersAnElevatedLoadMakesInTheUsersFolderBelongToTheUser) {
    // Run elevated for a user, the load makes the default backup and quarantine folders in that
    // user's data folder; the user's own later runs must still be able to write there.
    VX_SKIP_UNLESS_ROOT();
    const TSettingsContext context = installedContext();
    // The start gave the data folder to the user already.
    ASSERT_EQ(::chown(QFile::encodeName(context.UserDataFolder).constData(), 65534, gid_t(-1)), 0);
    TProfileIniFile ini(writeIni("[Settings]\r\nStyle=Coral\r\n"));
    qputenv("VELLUMTREX_INVOKING_UID", "65534");
    const TQuillmarkSettings s = loaded(ini, context);
    qunsetenv("VELLUMTREX_INVOKING_UID");
    ASSERT_TRUE(QFileInfo(s.UserDef).isDir());
    ASSERT_TRUE(QFileInfo(s.QuarantinePath).isDir());
    EXPECT_EQ(QFileInfo(s.UserDef).ownerId(), 65534u);
    EXPECT_EQ(QFileInfo(s.QuarantinePath).ownerId(), 65534u);
}

TEST(SettingsFile, AValueWithLineBreaksCannotAddKeysOrSections) {
    // A folder name may hold line breaks; written into a list it must stay one value and never
    // become keys of its own (here: another overwrite method).
    const QString file = writeIni("[General]\r\nCryptoRandomMode=1\r\n");
    TProfileIniFile ini(file);
    WriteListSection(ini, "DF_Path_Ignore",
                     {"/tmp/a\r\n[General]\r\nDodMode=1\r\nCryptoRandomMode=0", "/tmp/b\nc"});
    TProfileIniFile reread(file);
    EXPECT_FALSE(reread.ValueExists("General", "DodMode"));
    EXPECT_EQ(reread.ReadInteger("General", "CryptoRandomMode", -1), 1);
    EXPECT_EQ(ReadListSection(reread, "DF_Path_Ignore").size(), 2);
}

TEST(SettingsFile, BlanksAroundTheEqualsSignAreNoPartOfKeyOrValue) {
    // A hand-edited file: the key is found, and the next save replaces it instead of writing a
    // second one beside it that other readers might not see.
    const TSettingsContext context = installedContext();
    TProfileIniFile ini(writeIni("[General]\r\nRoundsFile = 3\r\n[Settings]\r\nStyle\t= Coral\r\n"));
    TQuillmarkSettings s = loaded(ini, context);
    EXPECT_EQ(s.RoundsFile, 3);
    EXPECT_EQ(s.Style, "Coral");
    s.RoundsFile = 4;
    s.Save(ini, context);
    const std::string text = vxtest::readFile(ini.FileName().toStdString());
    EXPECT_EQ(text.find("RoundsFile = 3"), std::string::npos) << text;
    EXPECT_EQ(TProfileIniFile(ini.FileName()).ReadSection("General").count("RoundsFile"), 1);
}

TEST(SettingsFile, AnElevatedWriterDoesNotFollowALinkInTheUsersFolder) {
    // Any program of the user can put a link where Rirozere.ini belongs; run elevated, a write
    // through it would replace whatever file the link names.
    VX_SKIP_UNLESS_ROOT();
    const QString target = sandboxPath("system-file");
    const QString file = sandboxPath("data/Rirozere.ini");
    QDir().mkpath(sandboxPath("data"));
    ASSERT_TRUE(QFile::link(target, file));
    qputenv("VELLUMTREX_INVOKING_UID", "65534");
    TProfileIniFile ini(file);
    EXPECT_THROW(ini.WriteBool("Access", "Crash", true), vx::base::EIniFileException);
    qunsetenv("VELLUMTREX_INVOKING_UID");
    EXPECT_FALSE(QFileInfo::exists(target)) << "nothing was written through the link";

    // The user's own run never writes through a link either: the settings take the link's place
    // as a file of their own, and what the link named stays as it was.
    TProfileIniFile own(file);
    own.WriteBool("Access", "Crash", true);
    EXPECT_FALSE(QFileInfo::exists(target));
    EXPECT_FALSE(QFileInfo(file).isSymLink());
    EXPECT_TRUE(TProfileIniFile(file).ReadBool("Access", "Crash", false));
}
