// The main window shreds lists through the real wiping library: files on a loop-mounted ext4
// image go without a trace, a cancel from the window's events stops the walk in the file it is
// in, a file another process holds stays, and dropped folders go only when emptied.
#include <QCheckBox>
#include <QFileInfo>
#include <QTest>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>

#include "app/frame/logbook.h"
#include "app/frame/progress_area.h"
#include "app/frame/shredding.h"
#include "cleaning/plugin_tree.h"
#include "cleaning/plugins_page.h"
#include "filetools/retrim.h"
#include "filetools/shred_walk.h"
#include "filetools/shredder_list.h"
#include "filetools/ssd_detection.h"
#include "frame_fixture.h"
#include "platform/volumes.h"
#include "tests/support/images.h"
#include "tests/support/scoped_env.h"

using namespace vx::app;

namespace {

class Shredding : public FrameTest {
protected:
    std::unique_ptr<TfmMain> frame;

    void SetUp() override {
        FrameTest::SetUp();
        frame = start({"-HIDE"});
        TQuillmarkSettings& s = frame->Settings();
        s.Method = TEraseMethod::CryptoRandom;
        s.RoundsFile = 1;
        s.SSDSingleCryptoRandom = false;
        s.SSDTrimAfterDelete = false;
    }
    void TearDown() override {
        frame.reset();
        FrameTest::TearDown();
    }

    // Logbook rows, oldest first.
    QStringList lines() const { return logLines(*frame); }

    static QString marker(int i) { return QStringLiteral("VXMARKE-%1-").arg(i); }

    // Files full of their marker, 2 MiB each (the one at index `big` 40 MiB).
    static QStringList markerFiles(const std::string& folder, int count, int big = -1) {
        QStringList files;
        for (int i = 0; i < count; ++i) {
            std::string text;
            while (text.size() < (i == big ? 40u << 20 : 2u << 20)) text += marker(i).toStdString();
            files << QString::fromStdString(
                vxtest::Sandbox::current().writeFile(folder + "/datei" + std::to_string(i), text));
        }
        sync();
        return files;
    }

    // A child process that holds the file open until it is ended.
    static void holdOpen(QProcess& child, const QString& file) {
        child.start("/bin/sh", {"-c", "exec 3<\"$0\"; echo bereit; exec sleep 60", file});
        ASSERT_TRUE(child.waitForReadyRead(10000));
    }
};

}  // namespace

TEST_F(Shredding, FiveFilesOnAnImageLeaveNoMarkerAndTheSSDIsRetrimmed) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 64ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string root = image.mountPoint() + "/";
    QStringList files = markerFiles(image.mountPoint(), 5);

    // The image's loop device stands on a solid-state disk in a made-up sysfs; the answer is kept.
    vx::platform::Volume volume;
    ASSERT_TRUE(vx::platform::volumeOfPath(root, volume));
    const auto& box = vxtest::Sandbox::current();
    const std::string sys = box.makeDir("sys");
    box.writeFile(sys + "/block/nvme0n1/queue/rotational", "0\n");
    box.makeDir("sys/dev");
    box.makeDir("sys/dev/block");
    ASSERT_EQ(symlink("../../block/nvme0n1", (sys + "/dev/block/" + std::to_string(volume.major) +
                                              ":" + std::to_string(volume.minor))
                                                 .c_str()),
              0);
    {
        vxtest::ScopedEnv env("VELLUMTREX_SYSFS_ROOT", sys);
        ASSERT_TRUE(vx::filetools::IsDriveSSD(QString::fromStdString(root)));
    }
    frame->Settings().SSDTrimAfterDelete = true;
    const std::string argsFile = box.tmpDir() + "/fstrim.args";
    const std::string fstrim = box.writeFile(
        "bin/fstrim", "#!/bin/sh\necho \"$@\" > '" + argsFile + "'\necho \"$2: 60 MiB trimmed\"\n");
    chmod(fstrim.c_str(), 0755);
    frame->Shredding().RetrimSetup = {QString::fromStdString(fstrim), false};

    frame->ShredFileList(files, false, 5 * (2 << 20));
    EXPECT_TRUE(files.isEmpty());
    const QStringList log = lines();
    EXPECT_EQ(log.count("Aktion erfolgreich"), 5) << log.join('\n').toStdString();
    EXPECT_TRUE(log.contains("Es sind 5 Dateien zu löschen"));
    // The walk starts with the last file.
    const int first = int(log.indexOf("Umbenennen: " + QString::fromStdString(root) + "datei4"));
    const int last = int(log.indexOf("Umbenennen: " + QString::fromStdString(root) + "datei0"));
    EXPECT_TRUE(first >= 0 && first < last);
    EXPECT_FALSE(frame->FbCancel);

    // The RETRIM was started without waiting; its end is logged when it comes.
    EXPECT_TRUE(lines().contains(vx::filetools::RetrimStartText));
    ASSERT_TRUE(waitFor([&] { return frame->Shredding().PendingRetrims() == 0; }, 10000));
    EXPECT_EQ(vxtest::readFile(argsFile), "-v " + image.mountPoint() + "\n");
    EXPECT_TRUE(lines().contains(vx::filetools::RetrimDoneText));
    EXPECT_EQ(lines().last(), vx::filetools::RetrimEndText);

    ASSERT_TRUE(image.unmount());
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(image.imageContains(marker(i).toStdString())) << i;
}

TEST_F(Shredding, ACancelInTheThirdFileLeavesTheFirstTwo) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 128ull << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    // The library works on its own thread: the third file is large, so the click surely comes
    // while the library is in it.
    QStringList files = markerFiles(image.mountPoint(), 5, 2);
    const QStringList original = files;
    frame->Settings().SSDTrimAfterDelete = true;
    frame->Shredding().RetrimSetup = {QStringLiteral("/gibt/es/nicht/fstrim"), false};

    // "Abbruch" is clicked from a timer that fires while the library works on the third file.
    const QString third = QStringLiteral("Datei: ") + files[2] + QLatin1Char(' ');
    int clicks = 0;
    QObject::connect(frame->Logbook(), &QAbstractItemModel::rowsInserted, [&] {
        if (frame->Logbook()->Row(0).Caption == third)
            QTimer::singleShot(0, [&] {
                ++clicks;
                frame->ProgressArea()->btnAbbruch->setEnabled(true);
                frame->ProgressArea()->btnAbbruch->click();
            });
    });
    frame->FbShredderCanceled = false;
    frame->ShredFileList(files, false, -1);

    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(files, original.mid(0, 2));
    EXPECT_TRUE(frame->FbShredderCanceled);
    EXPECT_FALSE(frame->FbCancel);
    const QStringList log = lines();
    EXPECT_TRUE(log.contains("Abbruch durch Benutzer")) << log.join('\n').toStdString();
    EXPECT_EQ(log.count("Aktion erfolgreich"), 2);
    EXPECT_FALSE(log.contains(vx::filetools::RetrimStartText));
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(vxtest::readFile(files[i].toStdString()).rfind(marker(i).toStdString(), 0) == 0);
}

TEST_F(Shredding, AFileAnotherProcessHoldsIsNotShredded) {
    const auto& box = vxtest::Sandbox::current();
    const QString held = QString::fromStdString(box.writeFile("liste/gehalten.txt", "GEHALTEN"));
    QProcess child;
    holdOpen(child, held);
    QStringList files{held};
    frame->ShredFileList(files, false, 8);
    child.kill();
    child.waitForFinished();
    EXPECT_TRUE(files.isEmpty());
    EXPECT_TRUE(lines().contains(vx::filetools::ShredResultText(700)));
    EXPECT_EQ(vxtest::readFile(held.toStdString()), "GEHALTEN");
}

TEST_F(Shredding, TheShredderListRemovesOnlyTheFoldersItEmptied) {
    const auto& box = vxtest::Sandbox::current();
    const std::string base = box.makeDir("abgelegt");
    const QString a = QString::fromStdString(box.writeFile(base + "/leer/sub/a.txt", "A"));
    const QString b = QString::fromStdString(box.writeFile(base + "/voll/b.txt", "B"));
    QProcess child;
    holdOpen(child, b);

    vx::filetools::TShredderListModel& list = frame->ShredderList();
    list.Add(QStringList{a, b});
    list.AddDroppedFolder(QString::fromStdString(base + "/leer"));
    list.AddDroppedFolder(QString::fromStdString(base + "/voll"));
    frame->ShredAutoShredderList();
    child.kill();
    child.waitForFinished();

    EXPECT_EQ(list.Items(), QStringList({b}));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(base + "/leer")));
    EXPECT_EQ(vxtest::readFile(b.toStdString()), "B");
    EXPECT_TRUE(lines().contains(
        vx::filetools::FolderKeptText.arg(QString::fromStdString(base + "/voll"))));
    EXPECT_TRUE(list.DroppedFolders().isEmpty());
}

TEST_F(Shredding, StatusLinkOpensTheOptionsUnlessBusyOrInTheWizard) {
    frame->GotoPage(pgHome, false, false);
    frame->FbIsBusy = true;
    frame->hlblIdentifiedSystemAnchorClick("loesch");
    EXPECT_EQ(frame->ActivePageIndex(), int(pgHome));
    frame->FbIsBusy = false;
    frame->FGoto = 5;
    frame->hlblIdentifiedSystemAnchorClick("loesch");
    EXPECT_EQ(frame->ActivePageIndex(), int(pgSettings));
    EXPECT_EQ(frame->FGoto, 0);
    frame->FbWizardActive = true;
    frame->hlblIdentifiedSystemAnchorClick("loesch");
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Beenden Sie bitte zuerst den Einrichtungsassistenten");
    frame->FbWizardActive = false;
}

TEST_F(Shredding, PercentAboveHundredOnlySaysToWait) {
    frame->ShowProgress(false, 100, 100, 0, 0, true);
    frame->ShowProgressPercent(40);
    TProgressArea* area = frame->ProgressArea();
    EXPECT_EQ(area->lblPercentageDone->text(), "40%");
    EXPECT_EQ(area->progressoverall->value(), 40);
    frame->ShowProgressPercent(101);
    EXPECT_EQ(area->lblPercentageDone->text(), "40%");
    EXPECT_EQ(area->lblStopper->text(), "Dauer: Bitte warten...");
    frame->SetProgressPositions(250, -1);
    EXPECT_EQ(area->Progress->value(), 100);
    EXPECT_EQ(area->progressoverall->value(), 40);
}

// Two plug-ins of four file lines each, run from the plug-ins page: the "Aktion" bar follows the
// lines of the plug-in that runs and the "Gesamt" bar the plug-ins done, while the files go
// through the library's thread.
TEST_F(Shredding, APluginRunMovesTheActionAndTheOverallBar) {
    const auto& box = vxtest::Sandbox::current();
    const std::string plugins = QFileInfo(programFile).absolutePath().toStdString() + "/Plugins/";
    QStringList files;
    for (const char* name : {"BalkenA", "BalkenB"}) {
        std::string sig = std::string("[1]\nName=") + name + "\nParent=10000\nAutoActivate=1\nIndicator1=%TEMP%\\" +
                          name + "\n";
        for (int line = 1; line <= 4; ++line) {
            for (int i = 0; i < 3; ++i)
                files << QString::fromStdString(box.writeFile(box.tmpDir() + "/" + name + "/z" + std::to_string(line) +
                                                                  "_" + std::to_string(i) + ".dat",
                                                              std::string(1u << 20, char('a' + i))));
            sig += "Action" + std::to_string(line) + "=file|delete|%TEMP%\\" + name + "\\z" + std::to_string(line) +
                   "_*.dat|-\n";
        }
        box.writeFile(plugins + name + ".sig", sig);
    }
    frame->show();
    vx::app::TPluginsPage* page = frame->aopPlugins;
    page->EnsurePluginsLoaded();
    vx::cleaning::TPluginTree& tree = page->Tree();
    int mine = 0;
    tree.ForEach([&](vx::cleaning::TPluginNode& node) { tree.SetState(&node, vx::cleaning::StateUnchecked); });
    tree.ForEach([&](vx::cleaning::TPluginNode& node) {
        if (node.Caption.startsWith(QLatin1String("Balken")) && !node.HasChildren()) {
            tree.SetState(&node, vx::cleaning::StateChecked);
            ++mine;
        }
    });
    ASSERT_EQ(mine, 2);
    page->cbSimulate->setChecked(false);

    TProgressArea* area = frame->ProgressArea();
    QList<QPair<int, int>> seen;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout,
                     [&] {
                         if (area->Progress->isVisible())
                             seen << qMakePair(area->Progress->value(), area->progressoverall->value());
                     });
    sampler.start(1);
    QTest::mouseClick(page->btnExecutePlugins, Qt::LeftButton);
    sampler.stop();

    for (const QString& file : files) EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    const auto partway = [&](bool overall) {
        return std::any_of(seen.cbegin(), seen.cend(), [&](const QPair<int, int>& s) {
            const int v = overall ? s.second : s.first;
            return v > 0 && v < 100;
        });
    };
    EXPECT_TRUE(partway(false)) << "the action bar moves with the lines; " << seen.size() << " seen";
    EXPECT_TRUE(partway(true)) << "the overall bar moves with the plug-ins";
    EXPECT_TRUE(std::any_of(seen.cbegin(), seen.cend(), [](const QPair<int, int>& s) { return s.second == 50; }))
        << "one of two plug-ins done is half of the run";
    for (int i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].second, seen[i - 1].second) << "the overall bar never goes back";
}
