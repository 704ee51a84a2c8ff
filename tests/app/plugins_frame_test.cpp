// The plug-ins page in the window: the task "Plugins" with a profile of the shipped plug-ins on a
// test home, a simulation, the selection at exit and at the next start, the engine's handlers as
// the window binds them, the backup folder, and the recycle-bin nodes of real bins.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <unistd.h>

#include <filesystem>
#include <map>

#include "app/frame/plugins_frame.h"
#include "base/profile_ini_file.h"
#include "base/quillmark_global_vars.h"
#include "base/task_types.h"
#include "app/pages/settings_page.h"
#include "cleaning/magic_cleaner.h"
#include "cleaning/plugin_tree.h"
#include "cleaning/plugins_page.h"
#include "frame_api/cancel_flags.h"
#include "platform/trash.h"
#include "platform/volumes.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/images.h"

namespace {

using namespace vx::app;
using vx::cleaning::TPluginNode;
using vx::cleaning::TPluginTree;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Every file below the folders (no link followed) by its path, with its bytes' hash; folders too.
using Snapshot = std::map<QString, QByteArray>;
Snapshot snapshot(const QStringList& roots, const QStringList& skip) {
    Snapshot out;
    for (const QString& root : roots) {
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            bool skipped = false;
            for (const QString& s : skip) skipped |= path.startsWith(s);
            if (skipped) continue;
            const QFileInfo info = it.fileInfo();
            if (info.isDir() && !info.isSymLink()) {
                out[path] = "dir";
                continue;
            }
            QFile file(path);
            out[path] = file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                                       : QByteArray("unreadable");
        }
    }
    return out;
}

// The paths that differ between two snapshots ("+" new, "-" gone, "~" changed).
QStringList differences(const Snapshot& before, const Snapshot& after) {
    QStringList out;
    for (const auto& [path, hash] : before) {
        const auto it = after.find(path);
        if (it == after.end()) out << QStringLiteral("-") + path;
        else if (it->second != hash) out << QStringLiteral("~") + path;
    }
    for (const auto& [path, hash] : after)
        if (!before.count(path)) out << QStringLiteral("+") + path;
    out.sort();
    return out;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TPluginNode* nodeAt(const TPluginTree& tree, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('\\'));
    TPluginNode* node = tree.ChildByCaption(nullptr, parts[0]);
    for (int i = 1; node && i < parts.size(); ++i) node = tree.ChildByCaption(node, parts[i]);
    return node;
}

class PluginsFrame : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The shipped plug-ins beside the program.
        const QString folder = QFileInfo(programFile).absolutePath() + QStringLiteral("/Plugins/");
        QDir().mkpath(folder);
        const QDir shipped(qEnvironmentVariable("VX_SOURCE_DIR") + QStringLiteral("/resources/Plugins"));
        ASSERT_GE(shipped.entryList(QDir::Files).size(), 4) << "VX_SOURCE_DIR names the sources";
        for (const QString& name : shipped.entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(shipped.filePath(name), folder + name)) << name.toStdString();
    }
    const vxtest::Sandbox& box() const { return vxtest::Sandbox::current(); }
    std::string put(const std::string& path, const std::string& text = "Spur") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        return box().writeFile(path, text);
    }
    QString dataFolder() const { return q(box().dataHome()) + QStringLiteral("/VXQuillmark/"); }
    // What the plug-ins may touch: the home and the temporary folder, without the program's own
    // data folder (settings, log, tree state).
    Snapshot testHome() const {
        return snapshot({q(box().home()), q(box().tmpDir())}, {dataFolder()});
    }
};

TEST_F(PluginsFrame, TheTaskRunsTheProfilesPluginsAndAfterwardsTheSelectionOfBefore) {
    const auto& s = box();
    const std::vector<std::string> temporary = {put(s.tmpDir() + "/a.tmp"), put(s.tmpDir() + "/App/deep/b.tmp", "x")};
    put(s.tmpDir() + "/notes.txt");
    put(s.tmpDir() + "/systemd-private-1-x/tmp/c.tmp");
    put(s.cacheHome() + "/thumbnails/normal/0f.png");
    put(s.dataHome() + "/recently-used.xbel", "<xbel/>");
    put(s.home() + "/Dokumente/brief.tmp.txt");
    // The profile: only the temporary files.
    const QString profile = q(s.tmpDir()) + QStringLiteral("/nur-temp.ppr");
    put(profile.toStdString(), "Standard\r\nSystem=1\r\nSystem\\Temporäre Dateien=2\r\n");
    const QByteArray profileBytes = bytesOf(profile);

    auto frame = start({QStringLiteral("-HIDE")});
    ASSERT_FALSE(frame->aopPlugins->PluginsLoaded()) << "the tree waits until it is needed";
    frame->aopPlugins->EnsurePluginsLoaded();
    const TPluginTree& tree = frame->aopPlugins->Tree();
    ASSERT_TRUE(nodeAt(tree, QStringLiteral("System\\Temporäre Dateien")));
    ASSERT_TRUE(nodeAt(tree, QStringLiteral("Linux-Desktop\\Miniaturansichten")));
    // The default selection takes all three.
    const std::vector<int> selection = tree.States();
    EXPECT_EQ(nodeAt(tree, QStringLiteral("System\\User Assist Daten"))->StateIndex, vx::cleaning::StateChecked);

    // "Simulieren" changes no byte.
    const Snapshot before = testHome();
    frame->aopPlugins->cbSimulate->setChecked(true);
    QTest::mouseClick(frame->aopPlugins->btnExecutePlugins, Qt::LeftButton);
    EXPECT_EQ(differences(before, testHome()).join(QLatin1Char('\n')).toStdString(), "");
    const QStringList simulated = logLines(*frame);
    EXPECT_TRUE(simulated.contains(QStringLiteral("Plugin Temporäre Dateien: START")));
    EXPECT_TRUE(simulated.contains(QStringLiteral("Plugin Miniaturansichten: ENDE")));
    EXPECT_FALSE(frame->FbIsBusy);
    EXPECT_EQ(frame->ActivePageIndex(), pgLogbook);

    // The task: the temporary files go, every other byte stays.
    vx::base::TShredderTask task{};
    // Comma text: the command with its argument in quotes, as the planner writes it.
    task.SetKommando(QStringLiteral("\"Plugins | %1\"").arg(profile));
    frame->ExecuteTask(task);
    for (const std::string& path : temporary) EXPECT_FALSE(QFileInfo::exists(q(path))) << path;
    QStringList gone;
    for (const std::string& path : temporary) gone << QStringLiteral("-") + q(path);
    gone.sort();
    EXPECT_EQ(differences(before, testHome()).join(QLatin1Char('\n')).toStdString(),
              gone.join(QLatin1Char('\n')).toStdString());
    EXPECT_FALSE(frame->FbActionInterupted);
    EXPECT_EQ(tree.States(), selection) << "the selection of before is back";
    EXPECT_NE(frame->aopPlugins->FCurrentPluginProfile, profile);

    // At exit the selection goes to PluginStatus.plg; the profile keeps every byte.
    frame->DeInitialize();
    EXPECT_EQ(bytesOf(profile), profileBytes);
    EXPECT_TRUE(bytesOf(dataFolder() + QStringLiteral("PluginStatus.plg")).contains("System\\Temporäre Dateien=2\r\n"));
    EXPECT_EQ(vx::base::TProfileIniFile(dataFolder() + QStringLiteral("Rirozere.ini"))
                  .ReadString(QStringLiteral("Plugins"), QStringLiteral("Statusfile"), QString()),
              dataFolder() + QStringLiteral("PluginStatus.plg"));
}

TEST_F(PluginsFrame, TheSelectionSurvivesARestart) {
    put(box().dataHome() + "/recently-used.xbel", "<xbel/>");
    {
        auto frame = start({QStringLiteral("-HIDE")});
        frame->aopPlugins->EnsurePluginsLoaded();
        TPluginTree& tree = frame->aopPlugins->Tree();
        TPluginNode* temporary = nodeAt(tree, QStringLiteral("System\\Temporäre Dateien"));
        ASSERT_TRUE(temporary);
        ASSERT_EQ(temporary->StateIndex, vx::cleaning::StateChecked);
        tree.SetState(temporary, vx::cleaning::StateUnchecked);
        frame->DeInitialize();
    }
    vx::platform::ProgramEndpoint::instance().close();
    auto again = start({QStringLiteral("-HIDE")});
    ASSERT_FALSE(again->Terminating());
    again->aopPlugins->EnsurePluginsLoaded();
    const TPluginTree& tree = again->aopPlugins->Tree();
    ASSERT_TRUE(nodeAt(tree, QStringLiteral("System\\Temporäre Dateien")));
    ASSERT_TRUE(nodeAt(tree, QStringLiteral("System\\User Assist Daten")));
    EXPECT_EQ(nodeAt(tree, QStringLiteral("System\\Temporäre Dateien"))->StateIndex, vx::cleaning::StateUnchecked);
    EXPECT_EQ(nodeAt(tree, QStringLiteral("System\\User Assist Daten"))->StateIndex, vx::cleaning::StateChecked);
    EXPECT_TRUE(QFileInfo::exists(dataFolder() + QStringLiteral("ActivePlugins.lst")));
}

TEST_F(PluginsFrame, TheWindowBindsTheEnginesHandlers) {
    auto frame = start({QStringLiteral("-HIDE")});
    vx::cleaning::TMagicCleaner& engine = *frame->MagicCleaner;
    // A cancel during a line stays set: the next line and plug-in do not run.
    frame->FbCancel = true;
    if (engine.OnAfterAction) engine.OnAfterAction(QStringLiteral("x"), vx::cleaning::atWait);
    EXPECT_TRUE(frame->FbCancel);
    EXPECT_TRUE(engine.OnBeforeAction(QStringLiteral("x"), vx::cleaning::atWait));
    frame->FbCancel = false;
    frame->Flags.FbCancelAllPlugins = true;
    EXPECT_TRUE(engine.OnBeforeAction(QStringLiteral("x"), vx::cleaning::atWait));
    frame->Flags.FbCancelAllPlugins = false;
    // The special functions reach the logbook; an undefined one fails its line.
    ASSERT_TRUE(engine.OnDoInternAction);
    EXPECT_TRUE(engine.OnDoInternAction(QStringLiteral("intern|SAGE_3"), true));
    EXPECT_FALSE(engine.OnDoInternAction(QStringLiteral("intern|SAGE_17"), true));
    const QStringList lines = logLines(*frame);
    EXPECT_TRUE(lines.contains(QStringLiteral("Spezialfunktion Alte Checkdisk Dateien - Bereite vor ...")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Alte Checkdisk Dateien Bereinigung (Simulation) beendet ...")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Fehler: Spezialfunktion nicht definiert ...")));
}

TEST_F(PluginsFrame, ANewBackupFolderSetsUserdefAndRebuildsTheTree) {
    // A plug-in that applies only where the backup folder holds its marker.
    const QString folder = QFileInfo(programFile).absolutePath() + QStringLiteral("/Plugins/");
    put((folder + QStringLiteral("Sicherung.sig")).toStdString(),
        "[1]\nName=Sicherung\nParent=80000\nIndicator1=%USERDEF%\\Sicherung.marker\nAction1=wait|1\n");
    const std::string backup = box().makeDir("Sicherung");
    put(backup + "/Sicherung.marker");
    auto frame = start({QStringLiteral("-HIDE")});
    frame->aopPlugins->EnsurePluginsLoaded();
    EXPECT_FALSE(nodeAt(frame->aopPlugins->Tree(), QStringLiteral("Werkzeuge\\Sicherung")));
    ASSERT_TRUE(frame->aopSettings->Hooks.UserDefinedPluginPath);
    frame->aopSettings->Hooks.UserDefinedPluginPath(q(backup));
    EXPECT_TRUE(frame->MagicCleaner->ResolveGlobalVar(QStringLiteral("%USERDEF%")).startsWith(q(backup)));
    EXPECT_TRUE(nodeAt(frame->aopPlugins->Tree(), QStringLiteral("Werkzeuge\\Sicherung")));
    // The search option stands on the tab "Allgemein".
    QWidget* general = frame->aopSettings->pcSettings->findChild<QWidget*>(QStringLiteral("tsGeneral"));
    ASSERT_TRUE(general);
    EXPECT_TRUE(general->isAncestorOf(frame->aopPlugins->cbPluginSearchInScript));
}

TEST_F(PluginsFrame, RecycleBinNodesForTheHomeTrashAndAVolumesTrash) {
    VX_SKIP_UNLESS_MOUNT();
    vxtest::VolumeImage image(vxtest::ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(image.ok()) << image.error();
    const std::string uid = std::to_string(geteuid());
    std::filesystem::create_directories(image.mountPoint() + "/.Trash-" + uid + "/files");
    std::filesystem::create_directories(image.mountPoint() + "/.Trash-" + uid + "/info");
    const std::string home = vx::platform::homeTrashPath();
    std::filesystem::create_directories(home + "/files");
    std::filesystem::create_directories(home + "/info");

    auto frame = start({QStringLiteral("-HIDE")});
    const QList<TRecycleBinDrive> bins = PluginsHost(*frame).UserRecycleBins();
    const QString volume = q(image.mountPoint()) + QLatin1Char('/');
    const QString homeDrive = q(vx::platform::driveRootOf(home));
    bool volumeSeen = false, homeSeen = false;
    for (const TRecycleBinDrive& bin : bins) {
        if (bin.DriveRoot == volume) {
            volumeSeen = true;
            EXPECT_EQ(bin.Label, QStringLiteral("VXTEST"));
        }
        homeSeen |= bin.DriveRoot == homeDrive;
    }
    EXPECT_TRUE(volumeSeen);
    EXPECT_TRUE(homeSeen);
    frame->aopPlugins->EnsurePluginsLoaded();
    const TPluginTree& tree = frame->aopPlugins->Tree();
    TPluginNode* node = nodeAt(tree, QStringLiteral("Papierkorb\\") + q(image.mountPoint()) + QStringLiteral(" [VXTEST]"));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->DriveRoot, volume);
    // A ticked bin node: the window's wipe takes the user's items on that volume, nothing else.
    const std::string trash = image.mountPoint() + "/.Trash-" + uid;
    const std::string marker = "VX-FRAME-BIN-5c1e";
    std::string text;
    for (int i = 0; i < 400; ++i) text += marker + "\n";
    put(trash + "/files/notiz.txt", text);
    put(trash + "/info/notiz.txt.trashinfo", "[Trash Info]\nPath=/home/u/notiz.txt\n");
    put(home + "/files/bleibt.txt", text);
    put(home + "/info/bleibt.txt.trashinfo", "[Trash Info]\nPath=/home/u/bleibt.txt\n");
    sync();
    frame->aopPlugins->Tree().SetAllTreeNodesState(false);
    frame->aopPlugins->Tree().SetState(node, vx::cleaning::StateChecked);
    frame->ExecutePluginTree(true, QString());
    EXPECT_TRUE(std::filesystem::exists(trash + "/files/notiz.txt")) << "a simulation only lists";
    frame->ExecutePluginTree(false, QString());
    const QStringList lines = logLines(*frame);
    EXPECT_TRUE(lines.contains(QStringLiteral("Lösche Papierkorb %1: START").arg(volume)));
    EXPECT_TRUE(lines.contains(QStringLiteral("Datei erkannt: ") + q(trash) + QStringLiteral("/files/notiz.txt")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Leere Papierkorb: Ende")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Lösche Papierkorb: ENDE")));
    EXPECT_FALSE(std::filesystem::exists(trash + "/files/notiz.txt"));
    EXPECT_FALSE(std::filesystem::exists(trash + "/info/notiz.txt.trashinfo"));
    EXPECT_TRUE(std::filesystem::exists(home + "/files/bleibt.txt")) << "another drive's bin stays";
    frame.reset();
    ASSERT_TRUE(image.unmount());
    EXPECT_FALSE(vxtest::fileContains(image.image(), marker));
}

// A FAT drive shares its bin with every user, so it gets a node like the user's own bins; a volume
// that holds only another user's bin gets none.
TEST_F(PluginsFrame, RecycleBinNodeForAFatDrivesSharedBinNoneForAnotherUsersBin) {
    VX_SKIP_UNLESS_MOUNT();
    VX_SKIP_UNLESS_FUSEFAT();
    vxtest::FuseFatMount fat;
    ASSERT_TRUE(fat.ok()) << fat.error();
    std::filesystem::create_directories(fat.mountPoint() + "/$RECYCLE.BIN");
    vxtest::VolumeImage other(vxtest::ImageFs::Ext4, 16 << 20);
    ASSERT_TRUE(other.ok()) << other.error();
    std::filesystem::create_directories(other.mountPoint() + "/.Trash-" + std::to_string(geteuid() + 4242) + "/files");

    auto frame = start({QStringLiteral("-HIDE")});
    const QString fatRoot = q(fat.mountPoint()) + QLatin1Char('/');
    const QString otherRoot = q(other.mountPoint()) + QLatin1Char('/');
    QString label;
    bool fatSeen = false;
    for (const TRecycleBinDrive& bin : PluginsHost(*frame).UserRecycleBins()) {
        if (bin.DriveRoot == fatRoot) {
            fatSeen = true;
            label = bin.Label;
        }
        EXPECT_NE(bin.DriveRoot, otherRoot) << "another user's bin is no node of this user";
    }
    ASSERT_TRUE(fatSeen);
    frame->aopPlugins->EnsurePluginsLoaded();
    EXPECT_TRUE(nodeAt(frame->aopPlugins->Tree(),
                       QStringLiteral("Papierkorb\\") + q(fat.mountPoint()) + QStringLiteral(" [") + label + "]"));
}

}  // namespace
