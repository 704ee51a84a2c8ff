// The drives page on the real window and the real wiping library, on loop-mounted ext4 images:
// the structures run over two drives, a cancel from the window's events, whole-partition wipes
// with the format dialog through a launcher stand-in, and the SSD tab against a systemctl
// stand-in. Nothing here touches a real disk.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/frame/drive_host.h"
#include "app/frame/logbook.h"
#include "app/frame/shredding.h"
#include "filetools/disk_and_partition_page.h"
#include "filetools/format_dialog.h"
#include "filetools/trim_state.h"
#include "frame_fixture.h"
#include "platform/system_shutdown.h"
#include "tests/support/command.h"
#include "tests/support/images.h"
#include "tests/support/other_user.h"
#include "tests/support/scoped_env.h"

using namespace vx::app;

namespace {

class DrivesPage : public FrameTest {
protected:
    std::unique_ptr<TfmMain> frame;
    TDiskAndPartitionPage* page = nullptr;
    int shutdowns = 0;
    std::unique_ptr<vxtest::ScopedEnv> sysfs;

    void SetUp() override {
        FrameTest::SetUp();
        answer = vx::ui::mrYes;
        vx::platform::setShutdownBackendForTesting(
            [this](vx::platform::ShutdownAction, const std::vector<std::string>&, std::string&) {
                ++shutdowns;
                return true;
            });
        // No drive is an SSD unless a test says so.
        sysfs = std::make_unique<vxtest::ScopedEnv>("VELLUMTREX_SYSFS_ROOT",
                                                    vxtest::Sandbox::current().makeDir("sys"));
        frame = start({"-HIDE"});
        TQuillmarkSettings& s = frame->Settings();
        s.Method = TEraseMethod::CryptoRandom;
        s.RoundsFReespace = 1;
        s.UltrafastFreespace = false;
        s.SSDSingleCryptoRandom = false;
        page = frame->aopDiskAndPartition;
    }
    void TearDown() override {
        TFrameDriveHost::FormatDialogHook = nullptr;
        frame.reset();
        vx::platform::setShutdownBackendForTesting(nullptr);
        sysfs.reset();
        FrameTest::TearDown();
    }

    QStringList lines() const { return logLines(*frame); }
    // The wipe lines of the run, as "Clustertips /mnt/x/".
    QStringList wipes() const {
        QStringList out, all = lines();
        for (int i = 0; i + 1 < all.size(); ++i)
            if (all[i].startsWith("Bereinige ") && all[i].endsWith(": START") &&
                all[i + 1].startsWith("Laufwerk: "))
                out << all[i].mid(10, all[i].size() - 17) + " " + all[i + 1].mid(10);
        return out;
    }
    static QStringList rows(QTreeWidget* list) {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->data(0, Qt::UserRole).toString();
        return out;
    }
    static std::string marker(int i) { return "VXLAUFWERK-" + std::to_string(i) + "-MARKE"; }
    // Files full of a marker on the image, deleted again when asked.
    static void markerFiles(const vxtest::VolumeImage& image, int first, int count, bool remove) {
        for (int i = first; i < first + count; ++i) {
            std::string text;
            while (text.size() < 300000) text += marker(i);
            const std::string path = image.mountPoint() + "/m" + std::to_string(i);
            FILE* f = fopen(path.c_str(), "w");
            ASSERT_TRUE(f);
            fwrite(text.data(), 1, text.size(), f);
            fclose(f);
            if (remove) unlink(path.c_str());
        }
        sync();
    }
    void tickStructures() {
        page->SelectTab("tsVolStructures");
        page->RefreshDriveList();
        page->cbFreespace->setChecked(true);
        page->cbClustertips->setChecked(true);
        page->cbDateinamen->setChecked(true);
    }
};

}  // namespace

TEST_F(DrivesPage, StructuresRunWipesNamesTipsFreeSpacePerDriveAndLeavesNoDeletedMarker) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage one(vxtest::ImageFs::Ext4, 24 << 20), two(vxtest::ImageFs::Ext4, 24 << 20);
    ASSERT_TRUE(one.ok() && two.ok()) << one.error() << two.error();
    markerFiles(one, 0, 3, true);
    markerFiles(two, 3, 3, true);
    const QString a = QString::fromStdString(one.mountPoint() + "/");
    const QString b = QString::fromStdString(two.mountPoint() + "/");
    tickStructures();
    ASSERT_TRUE(page->SetDriveChecked(a, true));
    ASSERT_TRUE(page->SetDriveChecked(b, true));
    page->cbShutDownSystem->setChecked(true);
    EXPECT_TRUE(page->btnFreispeicher->isEnabled());

    page->btnFreispeicherClick();
    EXPECT_EQ(wipes(), QStringList({"Dateinamen " + a, "Clustertips " + a, "Freispeicher " + a,
                                    "Dateinamen " + b, "Clustertips " + b, "Freispeicher " + b}))
        << lines().join('\n').toStdString();
    EXPECT_EQ(shutdowns, 1) << "a run that handled every drive powers off";
    EXPECT_FALSE(frame->FbIsBusy);
    ASSERT_TRUE(one.unmount() && two.unmount());
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE((i < 3 ? one : two).imageContains(marker(i))) << marker(i);
}

TEST_F(DrivesPage, ACancelDuringTheFirstDrivesTipsSkipsTheRestAndNeverPowersOff) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage one(vxtest::ImageFs::Ext4, 24 << 20), two(vxtest::ImageFs::Ext4, 24 << 20);
    ASSERT_TRUE(one.ok() && two.ok());
    // Many files: the tips wipe reports (and lets the window's events run) per file.
    for (int i = 0; i < 400; ++i) {
        const std::string path = one.mountPoint() + "/t" + std::to_string(i);
        FILE* f = fopen(path.c_str(), "w");
        fputs("kurz", f);
        fclose(f);
    }
    const QString a = QString::fromStdString(one.mountPoint() + "/");
    const QString b = QString::fromStdString(two.mountPoint() + "/");
    tickStructures();
    page->SetDriveChecked(a, true);
    page->SetDriveChecked(b, true);
    page->cbShutDownSystem->setChecked(true);
    QTimer canceller;
    canceller.setInterval(0);
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        if (lines().contains("Bereinige Clustertips: START")) {
            frame->CancelAllOperations();
            canceller.stop();
        }
    });
    canceller.start();
    page->btnFreispeicherClick();
    EXPECT_EQ(wipes(), QStringList({"Dateinamen " + a, "Clustertips " + a}))
        << lines().join('\n').toStdString();
    EXPECT_EQ(shutdowns, 0);
    EXPECT_FALSE(frame->FbIsBusy);
    EXPECT_FALSE(frame->FbCancel);
}

TEST_F(DrivesPage, WholePartitionIsWipedAndFormattedAndTheSystemNeverListed) {
    VX_SKIP_UNLESS_MOUNT();
    if (!vxtest::haveProgram("mkfs.ext4") || !vxtest::haveProgram("blkid"))
        GTEST_SKIP() << "needs mkfs.ext4 and blkid";
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 24 << 20);
    ASSERT_TRUE(image.ok());
    markerFiles(image, 0, 2, false);
    const QString root = QString::fromStdString(image.mountPoint() + "/");
    page->SelectTab("tsVolDataPartitions");
    EXPECT_FALSE(rows(page->DriveList).contains("/"));
    ASSERT_TRUE(page->SetDriveChecked(root, true));
    EXPECT_EQ(page->btnPartition->isEnabled(), frame->FbIsAdmin);

    // A declined format question: nothing is wiped, nothing shut down.
    page->cbShutDownSystem->setChecked(true);
    answer = vx::ui::mrNo;
    page->btnPartitionClick();
    EXPECT_TRUE(wipes().isEmpty());
    EXPECT_FALSE(lines().contains("Bereinige Partition: START"));
    EXPECT_EQ(shutdowns, 0);
    EXPECT_TRUE(QFile::exists(root + "m0"));

    const auto& box = vxtest::Sandbox::current();
    const std::string record = box.tmpDir() + "/launcher.args";
    const std::string launcher =
        box.writeFile("bin/launcher", "#!/bin/sh\necho \"$@\" > '" + record + "'\nexec \"$@\"\n");
    chmod(launcher.c_str(), 0755);
    vxtest::ScopedEnv elevate("VELLUMTREX_ELEVATE", launcher);
    FrameDriveHost(*frame).FormatSetup = {true};
    int status = -99;
    QString formatted;
    TFrameDriveHost::FormatDialogHook = [&](TFormatDialog& dlg) {
        formatted = dlg.Device();
        EXPECT_EQ(dlg.cbFileSystem->currentText(), "ext4") << "the type it had";
        status = dlg.btnFormatClick();
    };
    page->SetDriveChecked(root, true);
    page->cbShutDownSystem->setChecked(false);
    answer = vx::ui::mrYes;
    frame->Settings().Method = TEraseMethod::CryptoRandom;
    page->btnPartitionClick();
    const QStringList log = lines();
    EXPECT_TRUE(log.contains("Bereinige Partition: ENDE")) << log.join('\n').toStdString();
    EXPECT_EQ(status, 0) << log.join('\n').toStdString();
    EXPECT_FALSE(formatted.isEmpty());
    EXPECT_NE(vxtest::readFile(record).find("-t ext4"), std::string::npos);
    const auto probe =
        vxtest::runCommand({"blkid", "-o", "value", "-s", "TYPE", image.image()});
    EXPECT_EQ(probe.output, "ext4\n");
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(image.imageContains(marker(i)));
    EXPECT_FALSE(rows(page->DriveList).contains(root)) << "the wiped volume left the list";
}

TEST_F(DrivesPage, MessagesOffRunTheSSDWipeUnaskedAndStopBeforeAPartition) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 24 << 20);
    ASSERT_TRUE(image.ok());
    const QString root = QString::fromStdString(image.mountPoint() + "/");
    // The image's loop device stands on a solid-state disk in a made-up sysfs.
    vx::platform::Volume volume;
    ASSERT_TRUE(vx::platform::volumeOfPath(root.toStdString(), volume));
    const auto& box = vxtest::Sandbox::current();
    const std::string sys = box.makeDir("ssdsys");
    box.writeFile("ssdsys/block/nvme0n1/queue/rotational", "0\n");
    box.makeDir("ssdsys/dev");
    box.makeDir("ssdsys/dev/block");
    ASSERT_EQ(symlink("../../block/nvme0n1", (sys + "/dev/block/" + std::to_string(volume.major) +
                                              ":" + std::to_string(volume.minor)).c_str()), 0);
    vxtest::ScopedEnv ssd("VELLUMTREX_SYSFS_ROOT", sys);
    frame->Settings().SSDSingleCryptoRandom = true;
    frame->Settings().Method = TEraseMethod::Gutmann;
    FrameDriveHost(*frame).DoNotShowMessages = true;
    answer = vx::ui::mrNo;

    page->SelectTab("tsVolDataPartitions");
    page->SetDriveChecked(root, true);
    page->cbShutDownSystem->setChecked(true);
    page->btnPartitionClick();
    EXPECT_FALSE(lines().contains("Bereinige Partition: START"));
    EXPECT_EQ(shutdowns, 0);

    tickStructures();
    page->cbClustertips->setChecked(false);
    page->cbDateinamen->setChecked(false);
    page->SetDriveChecked(root, true);
    const auto choice = frame->SelectWipeMethod(vx::filetools::TWipePurpose::FreeSpace, root);
    EXPECT_EQ(choice.Method, 205);
    EXPECT_EQ(choice.Rounds, 1);
    page->btnFreispeicherClick();
    EXPECT_EQ(wipes(), QStringList{"Freispeicher " + root});
    EXPECT_TRUE(messages.empty()) << "nothing was asked";
}

TEST_F(DrivesPage, SSDTabReadsTheTimerHoldsItsButtonsAndRetrimNeedsADrive) {
    const auto& box = vxtest::Sandbox::current();
    const std::string state = box.writeFile("timer.state", "enabled\n");
    const std::string args = box.tmpDir() + "/systemctl.args";
    const std::string bin = box.makeDir("pathbin");
    box.writeFile("pathbin/systemctl", "#!/bin/sh\necho \"$@\" >> '" + args + "'\ncat '" + state +
                                           "'\nsleep 0.3\n");
    chmod((bin + "/systemctl").c_str(), 0755);
    vxtest::ScopedEnv path("PATH", bin + ":" + std::getenv("PATH"));
    frame->Shredding().RetrimSetup = {"/bin/true", false};
    page->SelectTab("tsSSDFunktionen");

    std::vector<bool> enabledWhileRunning;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        // The info box that follows the analysis lets the timer run too: only the tool's time counts.
        if (page->btnAnalyseSSD->property("running").toBool())
            enabledWhileRunning.push_back(page->btnAnalyseSSD->isEnabled());
    });
    const auto analyse = [&](const char* text) {
        vxtest::Sandbox::current().writeFile("timer.state", text);
        messages.clear();
        probe.start();
        page->btnAnalyseSSDClick();
        probe.stop();
    };
    analyse("enabled\n");
    EXPECT_FALSE(enabledWhileRunning.empty());
    for (bool e : enabledWhileRunning) EXPECT_FALSE(e) << "enabled before the tool ended";
    EXPECT_TRUE(page->btnAnalyseSSD->isEnabled());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(QString(messages[0]).contains("RETRIM ist auf Ihrem Rechner möglich"));
    EXPECT_EQ(page->btnDeActivateTrim->text(), "Deaktiviere TRIM");
    EXPECT_EQ(page->btnDeActivateTrim->property("tag").toInt(), 2);
    EXPECT_EQ(page->btnRetrim->property("tag").toInt(), 1);

    analyse("disabled\n");
    EXPECT_EQ(page->btnDeActivateTrim->text(), "Aktiviere TRIM");
    EXPECT_EQ(page->btnRetrim->property("tag").toInt(), 2);
    EXPECT_FALSE(page->btnRetrim->isEnabled());
    analyse("masked\n");
    EXPECT_EQ(page->btnDeActivateTrim->property("tag").toInt(), 1);
    for (const char* nothing : {"static\n", "Unsinn\n"}) {
        analyse(nothing);
        EXPECT_TRUE(messages.empty()) << nothing;
        EXPECT_EQ(page->btnDeActivateTrim->property("tag").toInt(), 1) << "unknown changes nothing";
    }

    // Switching on: the command, then the analysis.
    vxtest::Sandbox::current().writeFile("timer.state", "enabled\n");
    page->btnDeActivateTrimClick();
    EXPECT_NE(vxtest::readFile(args).find("enable --now fstrim.timer"), std::string::npos);
    EXPECT_EQ(page->btnDeActivateTrim->property("tag").toInt(), 2);

    // RETRIM with nothing ticked: the error box, the flags released.
    for (int i = 0; i < page->DriveList->topLevelItemCount(); ++i)
        page->DriveList->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    messages.clear();
    page->btnRetrimClick();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(QString(messages[0]).contains("mindestens ein Laufwerk"));
    EXPECT_FALSE(frame->FbIsBusy);
    EXPECT_FALSE(frame->FbCancel);
}

// An ordinary user cannot write the blocks ext4 keeps for root: the run names what stayed in the
// library's words and is not complete. The repeat it offers restarts the program elevated (through
// a launcher stand-in whose new process is played by this test) and leaves no marker behind.
TEST_F(DrivesPage, AUsersFreeSpaceWipeNamesTheReserveAndTheElevatedRepeatWipesIt) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 24 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    ASSERT_EQ(chmod(image.mountPoint().c_str(), 0777), 0);
    ASSERT_TRUE(vxtest::letOthersReach(image.mountPoint()));
    constexpr int kMarkers = 60;
    markerFiles(image, 0, kMarkers, true);
    const QString root = QString::fromStdString(image.mountPoint() + "/");
    tickStructures();
    page->cbClustertips->setChecked(false);
    page->cbDateinamen->setChecked(false);
    ASSERT_TRUE(page->SetDriveChecked(root, true));

    answer = vx::ui::mrNo;
    frame->FbIsAdmin = false;
    // The window keeps writing its settings while the user's run goes on.
    const std::string data = vxtest::Sandbox::current().dataHome() + "/VXQuillmark";
    ASSERT_TRUE(vxtest::letOthersReach(data));
    chmod(data.c_str(), 0777);
    chmod((data + "/Rirozere.ini").c_str(), 0666);
    {
        vxtest::ActingAsUser user(vxtest::kNobody);
        ASSERT_TRUE(user.active());
        page->btnFreispeicherClick();
    }
    const QStringList log = lines();
    const QString reserve = QStringLiteral("Laufwerk %1: ").arg(QString::fromStdString(image.mountPoint() + "/"));
    bool named = false;
    for (const QString& line : log)
        named |= line.startsWith(reserve) && line.contains("Bytes des Freispeichers sind dem Administrator vorbehalten");
    EXPECT_TRUE(named) << log.join('\n').toStdString();
    EXPECT_FALSE(log.contains("Datei blockiert, überspringe"));
    EXPECT_TRUE(log.contains(vx::filetools::RunIncompleteText.arg(root))) << log.join('\n').toStdString();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().startsWith("Ein Teil des Freispeichers von " + root)) << messages.back().toStdString();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(image.mountPoint() + "/~SUMER.TMP")));

    // Yes: the launcher records the restart and plays a new process that takes the program's
    // mutex, so this one hands over and closes.
    const auto& box = vxtest::Sandbox::current();
    const std::string args = box.tmpDir() + "/elevated-args", pidFile = box.tmpDir() + "/elevated-pid";
    const std::string launcher = box.writeFile(
        "bin/elevate", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + args + "'\necho $$ > '" +
                           pidFile + "'\nexec '" VX_INSTANCE_HELPER "' '" + programFile.toStdString() + "'\n");
    chmod(launcher.c_str(), 0700);
    {
        vxtest::ScopedEnv elevate("VELLUMTREX_ELEVATE", launcher);
        answer = vx::ui::mrYes;
        frame->RepeatFreeSpaceAsAdmin({root});
    }
    EXPECT_NE(vxtest::readFile(args).find(programFile.toStdString() + "\n-elev=drvs\n"), std::string::npos)
        << vxtest::readFile(args);
    ::kill(pid_t(std::stol(vxtest::readFile(pidFile))), SIGTERM);
    FrameTest::waitFor([] { return false; }, 300);
    frame.reset();
    vx::platform::ProgramEndpoint::instance().close();

    // The elevated process: it shows the drives page, takes the repeat over and runs it.
    frame = start({"-elev=drvs"});
    ASSERT_TRUE(frame->FbIsAdmin);
    ASSERT_TRUE(waitFor([&] { return frame->FCheckElevationCount == 1; }));
    EXPECT_EQ(frame->ActivePageIndex(), pgDiskAndPartition);
    ASSERT_EQ(frame->WaitingTaskCount(), 1u);
    frame->ProcessTaskQueue();
    const QStringList again = lines();
    EXPECT_TRUE(again.contains("Bereinige Freispeicher: ENDE")) << again.join('\n').toStdString();
    for (const QString& line : again) EXPECT_FALSE(line.contains("vorbehalten")) << line.toStdString();
    for (int i = 0; i < kMarkers; ++i) EXPECT_FALSE(image.imageContains(marker(i))) << marker(i);
}
