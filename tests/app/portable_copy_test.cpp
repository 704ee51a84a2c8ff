// The portable copy: what it writes, a second run, a failed run, and the page's choices.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>

#include "frame_api/main_frame.h"
#include "app/pages/mobile_usage_page.h"
#include "app/portable_copy.h"
#include "frame_api/settings_model.h"
#include "base/quillmark_global_vars.h"
#include "tests/support/sandbox.h"

using namespace vx::app;

namespace {

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray read(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PortableCopyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = QString::fromStdString(vxtest::Sandbox::current().home());
        program = root + "/install/";
        stick = root + "/stick";
        QDir().mkpath(stick);
        write(program + "ver64/Quillmark_64", "main program build");
        write(program + "ver64/libVudevare64.so.8", "library");
        write(program + "Roommaker.lst", "list");
        write(program + "Themes/Windows10 Dark.vsf", "style");
        write(program + "Themes/readme.txt", "not a style");
        QDir().mkpath(program + "Plugins");
        write(root + "/data/Rirozere.ini",
              "[General]\nRoundsFile=3\n[Layout]\nLeft=10\nTop=20\n[Settings]\nStyle=Auric\n");
        request.ProgramFolder = program;
        request.TargetFolder = stick;
        request.SettingsFile = root + "/data/Rirozere.ini";
        portable = stick + "/Vellumtrex Roamkit 8_64/";
    }

    QString root, program, stick, portable;
    TPortableCopyRequest request;
};

class PageFrame : public IMainFrame {
  public:
    void GotoPage(int, bool, bool) override {}
    int ActivePageIndex() const override { return 0; }
    bool IsBusy() const override { return false; }
    bool IsPortable() const override { return false; }
    bool IsAdmin() const override { return false; }
    vx::base::TProfileIniFile* SettingsFile() override { return nullptr; }
    TQuillmarkSettings& Settings() override { return settings; }
    const TProgramFolders& Folders() const override { return folders; }
    void ShowInfoMessage(const QString& text) override { infos << text; }
    void ShowErrorMessage(const QString& text) override { errors << text; }
    QStringList infos, errors;
    TQuillmarkSettings settings;
    TProgramFolders folders;
};

}  // namespace

TEST_F(PortableCopyTest, TheProgramEndsWithTheMarkerAndRunsTheRestIsCopied) {
    const TPortableCopyResult result = CreatePortableCopy(request);
    ASSERT_TRUE(result.Ok) << result.Failed.join('\n').toStdString();
    EXPECT_EQ(result.PortableFolder, portable);
    const QByteArray copied = read(portable + "Quillmark");
    ASSERT_EQ(copied.size(), QByteArray("main program build").size() + 4);
    EXPECT_EQ(copied.right(4), QByteArray("\xAC\xC2\x42\x00", 4));  // 172, 194, 66, 0
    EXPECT_TRUE(QFileInfo(portable + "Quillmark").isExecutable());
    EXPECT_TRUE(QFileInfo(portable + "libVudevare64.so.8").isExecutable());
    EXPECT_EQ(read(portable + "Roommaker.lst"), "list");
    EXPECT_TRUE(QFileInfo(portable + "Themes/Windows10 Dark.vsf").isFile());
    EXPECT_FALSE(QFileInfo::exists(portable + "Themes/readme.txt"));
    EXPECT_TRUE(QFileInfo(portable + "Plugins").isDir()) << "an empty plug-in folder is made all the same";
    const QByteArray ini = read(portable + "Rirozere.ini");
    EXPECT_TRUE(ini.contains("RoundsFile=3"));
    EXPECT_TRUE(ini.contains("Style=Auric"));
    EXPECT_FALSE(ini.contains("[Layout]"));
    EXPECT_FALSE(ini.contains("Left=10"));
}

TEST_F(PortableCopyTest, ASecondCopyReplacesTheFilesAndTakesTheCurrentSettings) {
    ASSERT_TRUE(CreatePortableCopy(request).Ok);
    QFile::setPermissions(portable + "Quillmark", QFile::ReadOwner | QFile::WriteOwner);
    write(program + "ver64/Quillmark_64", "newer build");
    write(request.SettingsFile, "[Layout]\nLeft=1\n[General]\nRoundsFile=5\n");
    write(portable + "mine.txt", "the user's");
    ASSERT_TRUE(CreatePortableCopy(request).Ok);
    EXPECT_EQ(read(portable + "Quillmark").chopped(4), "newer build");
    EXPECT_TRUE(QFileInfo(portable + "Quillmark").isExecutable());
    EXPECT_EQ(read(portable + "Rirozere.ini"), "[General]\nRoundsFile=5\n");
    EXPECT_EQ(read(portable + "mine.txt"), "the user's");
}

TEST_F(PortableCopyTest, AFolderTheRunCouldNotFinishTakesBackTheFoldersItMadeOnTheWay) {
    // The chosen target does not exist yet; its first folder can be made, the next name cannot.
    request.TargetFolder = stick + "/neu/" + QString(300, 'x');
    const TPortableCopyResult result = CreatePortableCopy(request);
    EXPECT_FALSE(result.Ok);
    ASSERT_EQ(result.Failed.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(stick + "/neu")) << "the run leaves nothing of its own behind";
    EXPECT_TRUE(QFileInfo(stick).isDir());
}

TEST_F(PortableCopyTest, AMissingBuildFileIsListedAndOnlyThisRunsFilesGo) {
    // The stick already holds a folder of the user's with a file of its own.
    write(portable + "notes.txt", "keep me");
    QFile::remove(program + "ver64/libVudevare64.so.8");
    const TPortableCopyResult result = CreatePortableCopy(request);
    EXPECT_FALSE(result.Ok);
    ASSERT_EQ(result.Failed.size(), 1);
    EXPECT_TRUE(result.Failed[0].startsWith("ver64/libVudevare64.so.8")) << result.Failed[0].toStdString();
    EXPECT_EQ(read(portable + "notes.txt"), "keep me");
    EXPECT_FALSE(QFileInfo::exists(portable + "Quillmark"));
    EXPECT_FALSE(QFileInfo::exists(portable + "Rirozere.ini"));
    EXPECT_FALSE(QFileInfo::exists(portable + "Themes"));
    EXPECT_FALSE(QFileInfo::exists(portable + "Plugins"));

    // Into a stick without that folder nothing of the run is left.
    QDir(portable).removeRecursively();
    EXPECT_FALSE(CreatePortableCopy(request).Ok);
    EXPECT_FALSE(QFileInfo::exists(portable));
}

TEST_F(PortableCopyTest, ThePageOffersOnlyTheStoredBuildAndShowsEveryFailure) {
    PageFrame frame;
    frame.folders.ProgramFolder = program;
    TMobileUsagePage page(frame);
    page.CheckStoredPortableBuilds();
    EXPECT_FALSE(page.rbTarget32Bit->isEnabled());
    EXPECT_FALSE(page.btnClearVer32->isEnabled());
    EXPECT_TRUE(page.rbTarget64BIT->isEnabled());
    EXPECT_TRUE(page.rbTarget64BIT->isChecked());
    EXPECT_FALSE(page.btnCreateUSBVersion->isHidden());

    bool busy = false, sawBusy = false;
    page.Hooks.ChooseFolder = [&] { return stick; };
    page.Hooks.SettingsFile = [&] { return request.SettingsFile; };
    page.Hooks.SetBusy = [&](bool b) { busy = b; sawBusy |= b; };
    ASSERT_TRUE(page.CreatePortableVersion().Ok);
    EXPECT_TRUE(sawBusy);
    EXPECT_FALSE(busy);
    ASSERT_EQ(frame.infos.size(), 1);
    EXPECT_TRUE(frame.infos[0].startsWith("Portable Version erfolgreich erzeugt!"));

    QFile::remove(program + "ver64/Quillmark_64");
    EXPECT_FALSE(page.CreatePortableVersion().Ok);
    ASSERT_EQ(frame.errors.size(), 1);
    EXPECT_TRUE(frame.errors[0].startsWith("Während des Erstellens sind Fehler aufgetreten!"));
    EXPECT_TRUE(frame.errors[0].contains("ver64/Quillmark_64"));
    EXPECT_EQ(frame.infos.size(), 1) << "no success after a failure";

    // Removing the last stored build hides the copy button.
    bool pageEnabled = true;
    page.Hooks.SetPageEnabled = [&](bool e) { pageEnabled = e; };
    ASSERT_TRUE(RemoveStoredBuild(program, TPortableBuild::Bit64));
    EXPECT_FALSE(QFileInfo::exists(program + "ver64"));
    page.CheckStoredPortableBuilds();
    EXPECT_TRUE(page.btnCreateUSBVersion->isHidden());
    EXPECT_FALSE(pageEnabled);
    EXPECT_EQ(page.Tag(), 2);
}

TEST(PortableCopyIni, OnlyTheLayoutSectionGoes) {
    EXPECT_EQ(StripIniSection("[a]\nx=1\n[LAYOUT]\ny=2\n[b]\nz=3", "Layout"), "[a]\nx=1\n[b]\nz=3");
    EXPECT_EQ(StripIniSection("[Layout]\ny=2\n", "Layout"), "");
}
