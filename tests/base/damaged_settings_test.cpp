// A settings file that cannot be read as settings is kept aside as "<name>.defekt", the program
// goes on with the defaults, and the user is told once; one that is merely odd or cut off is read.
#include "base/damaged_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

#include <vector>

#include "base/enc_ini_file.h"
#include "base/profile_ini_file.h"
#include "tests/support/sandbox.h"

using namespace vx::base;

namespace {

const std::string kDamaged("\x7F" "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0", 20);

class DamagedSettings : public ::testing::Test {
protected:
    void SetUp() override {
        SetDamagedSettingsHandler([this](const TDamagedSettings& r) { told.push_back(r); });
        folder = QString::fromStdString(vxtest::Sandbox::current().makeDir("data"));
        ini = folder + "/Rirozere.ini";
    }
    void TearDown() override { SetDamagedSettingsHandler(nullptr); }

    void put(const QString& path, const std::string& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), qint64(bytes.size()));
    }
    static std::string bytesOf(const QString& path) { return vxtest::readFile(path.toStdString()); }

    std::vector<TDamagedSettings> told;
    QString folder, ini;
};

}  // namespace

TEST(SettingsText, OnlyWhatCannotBeSettingsIsUnreadable) {
    const struct {
        const char* what;
        std::string bytes;
        bool unreadable;
    } cases[] = {
        {"empty", "", false},
        {"settings", "[General]\r\nRoundsFile=3\r\n", false},
        {"cut in the middle of a line", "[General]\r\nRoundsFile=3\r\nPlaySo", false},
        {"hand-edited, blanks and comments", "; mine\n\n[General]\n  Log = 1 \n", false},
        {"an end mark", "[A]\r\nx=1\r\n\x1A", false},
        {"a header with a blank after it", "[General] \r\nLog=1\r\n", false},
        {"Windows-1252", "[Z]\r\n0=C:\\\xC4rger\r\n", false},
        {"UTF-16 with its mark", std::string("\xFF\xFE[\0A\0]\0\r\0\n\0x\0=\0" "1\0", 18), false},
        {"only blank lines and comments", "\r\n; nothing\r\n\r\n", false},
        {"zeros left by a crash", std::string(4096, '\0'), true},
        {"a program file", kDamaged, true},
        {"UTF-16 without a mark", std::string("[\0A\0]\0\r\0\n\0", 10), true},
        {"one zero inside good settings", std::string("[A]\r\nx=1\0\r\n", 11), true},
        {"text without one section", "<html><body>Anmelden</body></html>\n", true},
        {"keys without a section", "Log=1\r\nLogFile=0\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TEncIniFile::IsUnreadableAsSettings(QByteArray::fromStdString(c.bytes)), c.unreadable);
    }
}

TEST(SettingsText, ACipherThatDoesNotDecodeMarksTheLoadUnreadable) {
    const QString path = QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + "/enc.ini";
    auto shifted = [](int by) {
        return [by](const QString& line, bool encrypt) {
            QString out = line;
            for (QChar& c : out) c = QChar(char16_t(c.unicode() + (encrypt ? by : -by)));
            return out;
        };
    };
    {
        TEncBigIniFile ini;
        ini.SetEnDecryptFunction(shifted(1));
        ini.SetFileName(path);
        ini.WriteString("Sec", "Key", "Wert");
        ini.FlushFile();
    }
    TEncBigIniFile right;
    right.SetEnDecryptFunction(shifted(1));
    right.SetFileName(path);
    EXPECT_FALSE(right.LoadedUnreadable());
    EXPECT_EQ(right.ReadString("Sec", "Key", ""), "Wert");
    TEncBigIniFile wrong;
    wrong.SetEnDecryptFunction(shifted(40));
    wrong.SetFileName(path);
    EXPECT_TRUE(wrong.LoadedUnreadable());
}

TEST_F(DamagedSettings, ADamagedFileIsKeptAsideReadAsDefaultsAndToldOnce) {
    put(ini, kDamaged);
    TProfileIniFile file(ini);
    EXPECT_EQ(file.ReadInteger("General", "RoundsFile", 1), 1);
    EXPECT_FALSE(file.FileExists()) << "the name is free for the new settings";
    EXPECT_EQ(bytesOf(ini + ".defekt"), kDamaged) << "kept byte for byte";
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].FileName, ini);
    EXPECT_EQ(told[0].KeptAs, ini + ".defekt");
    EXPECT_FALSE(told[0].ReplacedOlder);

    file.WriteInteger("General", "RoundsFile", 3);
    TProfileIniFile again(ini);
    EXPECT_EQ(again.ReadInteger("General", "RoundsFile", 1), 3);
    EXPECT_EQ(told.size(), 1u) << "told once";

    // Damaged again later: the newest damaged file is kept, and the user hears that one gave way.
    const std::string zeros(512, '\0');
    put(ini, zeros);
    TProfileIniFile third(ini);
    EXPECT_FALSE(third.ValueExists("General", "RoundsFile"));
    EXPECT_EQ(bytesOf(ini + ".defekt"), zeros);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_TRUE(told[1].ReplacedOlder);
    EXPECT_TRUE(DamagedSettingsText(told[1]).join(' ').contains("ältere beschädigte Datei"));
}

TEST_F(DamagedSettings, AFileDamagedBeforeAWriteIsKeptNotWrittenOver) {
    put(ini, "[General]\r\nLog=1\r\n");
    TProfileIniFile file(ini);
    EXPECT_TRUE(file.ReadBool("General", "Log", false));
    put(ini, kDamaged);
    file.BeginUpdate();
    file.WriteBool("Access", "Crash", true);
    file.EndUpdate();
    EXPECT_EQ(bytesOf(ini + ".defekt"), kDamaged);
    TProfileIniFile after(ini);
    EXPECT_TRUE(after.ReadBool("Access", "Crash", false));
    EXPECT_FALSE(after.ValueExists("General", "Log"));
    EXPECT_EQ(told.size(), 1u);
}

TEST_F(DamagedSettings, ADamagedFileThatCannotBeMovedIsToldAndNeverOverwritten) {
    put(ini, kDamaged);
    // A folder holds the name the file would be kept under.
    ASSERT_TRUE(QDir().mkpath(ini + ".defekt/inner"));
    TProfileIniFile file(ini);
    EXPECT_EQ(file.ReadInteger("General", "RoundsFile", 7), 7);
    EXPECT_THROW(file.WriteInteger("General", "RoundsFile", 3), EIniFileException);
    EXPECT_EQ(bytesOf(ini), kDamaged);
    ASSERT_EQ(told.size(), 1u) << "told once, however often it is met";
    EXPECT_TRUE(told[0].KeptAs.isEmpty());
    EXPECT_TRUE(DamagedSettingsText(told[0]).join(' ').contains("nicht beiseitegelegt"));
}

TEST_F(DamagedSettings, AReportBeforeTheHandlerWaitsForIt) {
    SetDamagedSettingsHandler(nullptr);
    put(ini, std::string(64, '\0'));
    EXPECT_TRUE(TProfileIniFile::SetAsideIfDamaged(ini));
    EXPECT_TRUE(told.empty());
    SetDamagedSettingsHandler([this](const TDamagedSettings& r) { told.push_back(r); });
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].KeptAs, ini + ".defekt");
}

TEST_F(DamagedSettings, ALinkAtTheKeptNameIsReplacedNotFollowed) {
    const QString victim = QString::fromStdString(vxtest::Sandbox::current().writeFile("victim", "keep me"));
    ASSERT_EQ(::symlink(QFile::encodeName(victim).constData(), QFile::encodeName(ini + ".defekt").constData()), 0);
    put(ini, kDamaged);
    EXPECT_TRUE(TProfileIniFile::SetAsideIfDamaged(ini));
    EXPECT_EQ(bytesOf(victim), "keep me");
    EXPECT_FALSE(QFileInfo(ini + ".defekt").isSymLink());
    EXPECT_EQ(bytesOf(ini + ".defekt"), kDamaged);
}

TEST_F(DamagedSettings, AGoodFileIsLeftAlone) {
    put(ini, "[General]\r\nRoundsFile=2\r\nPlaySo");
    TProfileIniFile file(ini);
    EXPECT_EQ(file.ReadInteger("General", "RoundsFile", 1), 2);
    EXPECT_TRUE(TProfileIniFile::SetAsideIfDamaged(ini));
    EXPECT_FALSE(QFileInfo::exists(ini + ".defekt"));
    EXPECT_TRUE(told.empty());
}
