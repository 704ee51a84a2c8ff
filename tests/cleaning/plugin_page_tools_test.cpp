// The small tools around the plug-in pages: the thumbnail switch on the registry store (as root with
// the machine key, as an ordinary user without it, and its button through real clicks), and
// "Bearbeiten...", which opens a plug-in's file as text and nothing outside the plug-in folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCommandLinkButton>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "base/registry.h"
#include "cleaning/online_traces_page.h"
#include "cleaning/plugin_file_open.h"
#include "cleaning/plugin_tree_view.h"
#include "cleaning/plugins_page.h"
#include "cleaning/thumbnail_cache.h"
#include "platform/process.h"
#include "tests/cleaning/plugins_fixture.h"
#include "tests/support/other_user.h"
#include "tests/support/scoped_env.h"

namespace vxtest {
namespace {

using namespace vx::cleaning;
using vx::base::TRegistry;

const QString kPolicyUser = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer");
const QString kPolicyNet = QStringLiteral("Software\\Policies\\Microsoft\\Windows\\Explorer");
const QString kAdvanced = QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced");
const QString kPolicyMachine = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer");

void makeKey(vx::base::HKEY root, const QString& key) {
    TRegistry reg;
    reg.SetRootKey(root);
    ASSERT_TRUE(reg.OpenKey(key, true)) << key.toStdString();
}

// The value, or -1 when it is missing; -2 when the key is missing.
int valueOf(vx::base::HKEY root, const QString& key, const QString& name) {
    TRegistry reg(vx::base::KEY_READ);
    reg.SetRootKey(root);
    if (!reg.OpenKeyReadOnly(key)) return -2;
    return reg.ValueExists(name) ? reg.ReadInteger(name) : -1;
}

// Blocks and allows with the machine key; a policy key that does not exist is not made, the key
// of the state is.
TEST(ThumbnailSwitch, WritesTheKeysThatExistAndTheMachineKeyForAnAdministrator) {
    VX_SKIP_UNLESS_ROOT();
    makeKey(vx::base::HKEY_CURRENT_USER, kPolicyUser);
    makeKey(vx::base::HKEY_LOCAL_MACHINE, kPolicyMachine);
    EXPECT_FALSE(ThumbnailCacheBlocked());

    SetThumbnailCacheBlocked(true, true);
    const struct {
        vx::base::HKEY root;
        QString key, name;
    } values[] = {{vx::base::HKEY_CURRENT_USER, kPolicyUser, "NoThumbnailCache"},
                  {vx::base::HKEY_CURRENT_USER, kPolicyUser, "DisableThumbnailCache"},
                  {vx::base::HKEY_CURRENT_USER, kAdvanced, "DisableThumbnailCache"},
                  {vx::base::HKEY_CURRENT_USER, kAdvanced, "NoThumbnailCache"},
                  {vx::base::HKEY_LOCAL_MACHINE, kPolicyMachine, "DisableThumbnailCache"},
                  {vx::base::HKEY_LOCAL_MACHINE, kPolicyMachine, "NoThumbnailCache"}};
    for (const auto& v : values) EXPECT_EQ(valueOf(v.root, v.key, v.name), 1) << v.name.toStdString();
    EXPECT_EQ(valueOf(vx::base::HKEY_CURRENT_USER, kPolicyNet, "DisableThumbsDBOnNetworkFolders"), -2)
        << "a missing key is not created";
    EXPECT_TRUE(ThumbnailCacheBlocked());

    SetThumbnailCacheBlocked(false, true);
    for (const auto& v : values) EXPECT_EQ(valueOf(v.root, v.key, v.name), 0) << v.name.toStdString();
    EXPECT_FALSE(ThumbnailCacheBlocked());
}

// An ordinary user writes the own keys and leaves the machine key alone, without an error.
TEST(ThumbnailSwitch, AnOrdinaryUserSkipsTheMachineKey) {
    VX_SKIP_UNLESS_ROOT();
    const auto& box = Sandbox::current();
    const std::string machineDir = box.makeDir("machine-registry");
    const std::string userDir = box.makeDir("user-registry");
    ASSERT_EQ(chmod(machineDir.c_str(), 0755), 0);
    ASSERT_EQ(chown(userDir.c_str(), kNobody, kNobody), 0);
    ASSERT_TRUE(letOthersReach(machineDir));
    ASSERT_TRUE(letOthersReach(userDir));
    ASSERT_EQ(symlink((machineDir + "/machine.db").c_str(), (userDir + "/machine.db").c_str()), 0);
    {
        ScopedEnv registry("VELLUMTREX_REGISTRY_DIR", machineDir);
        makeKey(vx::base::HKEY_LOCAL_MACHINE, kPolicyMachine);
    }
    const OtherUserRun run = runAsUser(kNobody, [&] {
        setenv("VELLUMTREX_REGISTRY_DIR", userDir.c_str(), 1);
        setenv("TMPDIR", userDir.c_str(), 1);
        makeKey(vx::base::HKEY_CURRENT_USER, kAdvanced);
        std::string out;
        try {
            SetThumbnailCacheBlocked(true, false);
            out = "ok";
        } catch (const std::exception& e) {
            out = e.what();
        }
        return out + "|" + std::to_string(valueOf(vx::base::HKEY_CURRENT_USER, kAdvanced, "DisableThumbnailCache")) +
               "|" + std::to_string(ThumbnailCacheBlocked());
    });
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output, "ok|1|1");
    ScopedEnv registry("VELLUMTREX_REGISTRY_DIR", machineDir);
    EXPECT_EQ(valueOf(vx::base::HKEY_LOCAL_MACHINE, kPolicyMachine, "DisableThumbnailCache"), -1);
}

// A store that cannot be opened: the change raises instead of passing for done.
TEST(ThumbnailSwitch, AStoreThatCannotBeWrittenRaises) {
    VX_SKIP_UNLESS_ROOT();
    const std::string dir = Sandbox::current().makeDir("readonly-registry");
    ASSERT_EQ(chown(dir.c_str(), kNobody, kNobody), 0);
    ASSERT_TRUE(letOthersReach(dir));
    const OtherUserRun run = runAsUser(kNobody, [&] {
        setenv("VELLUMTREX_REGISTRY_DIR", dir.c_str(), 1);
        setenv("TMPDIR", dir.c_str(), 1);
        makeKey(vx::base::HKEY_CURRENT_USER, kAdvanced);
        vx::platform::registry::closeConnections();
        for (const char* suffix : {"", "-wal", "-shm"}) chmod((dir + "/user.db" + suffix).c_str(), 0444);
        chmod(dir.c_str(), 0555);
        try {
            SetThumbnailCacheBlocked(true, false);
            return std::string("no error");
        } catch (const vx::base::ERegistryException& e) {
            return std::string("raised: ") + e.what();
        }
    });
    ASSERT_TRUE(run.ran);
    EXPECT_EQ(run.output.rfind("raised: ", 0), 0u) << run.output;
}

// The window stand-in that answers the warning question.
class ThumbStandIn : public PluginsStandIn {
public:
    int warningAnswer = vx::ui::mrNo;
    int AskWarningQuestion(const QString& Text) override {
        boxes << Text;
        return warningAnswer;
    }
};

// The button through real clicks: No changes nothing; Yes switches, tells about the restart and
// shows the stored state.
TEST(ThumbnailSwitch, TheButtonAsksSwitchesAndShowsTheStoredState) {
    ThumbStandIn frame;
    RecordedEngine engine;
    vx::app::TOnlineTracesPage page(frame, frame, *engine);
    page.resize(900, 600);
    page.show();
    QCommandLinkButton* button = page.btnDeActivateThumbnailCache;
    EXPECT_EQ(button->text(), "Deaktiviere Miniaturansichten");
    EXPECT_EQ(button->description(), "Zurzeit erzeugt Windows Miniaturansichten");
    EXPECT_EQ(button->property("tag").toInt(), 0);

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(frame.boxes.size(), 1);
    EXPECT_TRUE(frame.boxes[0].contains("<b>DEAKTIVIEREN</b>"));
    EXPECT_LT(valueOf(vx::base::HKEY_CURRENT_USER, kAdvanced, "DisableThumbnailCache"), 0) << "No changes nothing";
    EXPECT_EQ(button->property("tag").toInt(), 0);

    frame.warningAnswer = vx::ui::mrYes;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(valueOf(vx::base::HKEY_CURRENT_USER, kAdvanced, "DisableThumbnailCache"), 1);
    EXPECT_TRUE(frame.boxes.last().contains("Rechner neu starten"));
    EXPECT_EQ(button->text(), "Aktiviere Miniaturansichten");
    EXPECT_EQ(button->description(), "Rirozere blockiert Miniaturansichten");
    EXPECT_EQ(button->property("tag").toInt(), 1);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(frame.boxes[frame.boxes.size() - 2].contains("<b>AKTIVIEREN</b>"));
    EXPECT_EQ(valueOf(vx::base::HKEY_CURRENT_USER, kAdvanced, "DisableThumbnailCache"), 0);
    EXPECT_EQ(button->property("tag").toInt(), 0);

    // A store that cannot be reached: the error instead of the restart notice.
    ScopedEnv broken("VELLUMTREX_REGISTRY_DIR", Sandbox::current().writeFile("kein-ordner", "x") + "/registry");
    vx::platform::registry::closeConnections();
    frame.boxes.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(frame.boxes.size(), 2);
    EXPECT_TRUE(frame.boxes[1].contains("Failed to open key")) << frame.boxes[1].toStdString();
    EXPECT_EQ(button->property("tag").toInt(), 0);
    vx::platform::registry::closeConnections();
}

// ---- "Bearbeiten..." ----

// A text editor of the desktop that records its arguments: xdg-mime names its desktop entry.
class EditorStandIn {
public:
    EditorStandIn() {
        const auto& box = Sandbox::current();
        bin_ = box.makeDir("bin");
        record_ = box.tmpDir() + "/opened.txt";
        script(bin_ + "/xdg-mime", "#!/bin/sh\n[ \"$3\" = text/plain ] && echo vxtext.desktop\n");
        script(bin_ + "/vxrecord", "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >> '" + record_ + "'\n");
        box.writeFile(box.dataHome() + "/applications/vxtext.desktop",
                      "[Desktop Entry]\nType=Application\nName=Text\nExec=vxrecord --neu %f\n");
        path_ = std::make_unique<ScopedEnv>("PATH", bin_ + ":" + std::getenv("PATH"));
    }
    // What the editor was started with so far, after the started process ended.
    std::string opened() const { return readFile(record_); }
    // Waits for a start through the page (whose process the test cannot hold).
    std::string awaitOpened() const {
        QElapsedTimer clock;
        clock.start();
        while (opened().empty() && clock.elapsed() < 20000) QTest::qWait(20);
        return opened();
    }

private:
    static void script(const std::string& path, const std::string& text) {
        std::ofstream(path) << text;
        chmod(path.c_str(), 0755);
    }
    std::string bin_, record_;
    std::unique_ptr<ScopedEnv> path_;
};

// A plug-in node with the file name a record carries.
struct PluginNodes {
    TPluginNode root, item;
    explicit PluginNodes(const QString& fileName) {
        item.Parent = &root;
        item.Data.IsAction = true;
        item.Data.Action = new TActionInfo;
        item.Data.Action->PluginFileName = fileName;
    }
};

TEST(PluginFile, OnlyARegularFileInsideThePluginFolderOpensAsText) {
    EditorStandIn editor;
    const QString folder = pluginFolder();
    writePluginFile(QStringLiteral("eins.sig"), QStringLiteral("[1]\nName=Eins\n"));
    QDir().mkpath(folder + "unter");
    writePluginFile(QStringLiteral("unter/zwei.sig"), QStringLiteral("[1]\nName=Zwei\n"));
    const std::string outside = Sandbox::current().writeFile("draussen/geheim.txt", "secret");
    namespace fs = std::filesystem;
    fs::create_symlink(outside, (folder + "verweis.sig").toStdString());
    fs::create_directory_symlink(fs::path(outside).parent_path(), (folder + "ordner").toStdString());

    const struct {
        const char* name;
        bool refused;
    } refusedNames[] = {{"../draussen/geheim.txt", true}, {"unter/../../x.sig", true},
                        {"/etc/hostname", true},         {"verweis.sig", true},
                        {"ordner/geheim.txt", true},     {"unter", true},
                        {"fehlt.sig", false}};
    for (const auto& c : refusedNames) {
        PluginNodes nodes(QString::fromUtf8(c.name));
        QString error;
        EXPECT_FALSE(OpenPluginFile(folder, &nodes.item, error)) << c.name;
        EXPECT_EQ(!error.isEmpty(), c.refused) << c.name << ": " << error.toStdString();
    }
    EXPECT_EQ(editor.opened(), "") << "nothing was opened";

    PluginNodes category(QStringLiteral("eins.sig"));
    QString error;
    EXPECT_FALSE(OpenPluginFile(folder, &category.root, error)) << "a category has no file";

    for (const char* name : {"eins.sig", "unter/zwei.sig"}) {
        PluginNodes nodes(QString::fromUtf8(name));
        vx::platform::ProcessObject started;
        ASSERT_TRUE(OpenPluginFile(folder, &nodes.item, error, &started)) << error.toStdString();
        ASSERT_TRUE(started.WaitFor(20000));
    }
    EXPECT_EQ(editor.opened(), "--neu\n" + (folder + "eins.sig").toStdString() + "\n--neu\n" +
                                   (folder + "unter/zwei.sig").toStdString() + "\n");
}

TEST(PluginFile, ExecLinesOfDesktopEntries) {
    const struct {
        const char* exec;
        std::vector<std::string> words;
    } cases[] = {
        {"gedit %U", {"gedit", "file:///p/a%20b.sig"}},
        {"kate -b %f", {"kate", "-b", "/p/a b.sig"}},
        {"\"/opt/my editor/ed\" --x=\"a\\\"b\" %i %%d", {"/opt/my editor/ed", "--x=a\"b", "%d", "/p/a b.sig"}},
        {"mousepad", {"mousepad", "/p/a b.sig"}},
        {"\"unclosed %f", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ExecArguments(QString::fromUtf8(c.exec), "/p/a b.sig"), c.words) << c.exec;
}

// "Bearbeiten..." of the popup and the double click, through real events on the page.
TEST(PluginFile, ThePopupAndTheDoubleClickOpenTheSelectedPlugin) {
    EditorStandIn editor;
    writePluginFile(QStringLiteral("eins.sig"), QStringLiteral("[1]\nName=Eins\nParent=10000\n"));
    PluginsStandIn frame;
    RecordedEngine engine;
    vx::app::TPluginsPage page(frame, frame, *engine);
    page.FPlugInPath = pluginFolder();
    page.FDataFolder = dataFolder();
    page.resize(900, 600);
    page.show();
    page.tvPlugins->expandAll();
    QCoreApplication::processEvents();
    const QModelIndex at = page.Tree().IndexOf(nodeAt(page.Tree(), QStringLiteral("System\\Eins")));
    ASSERT_TRUE(at.isValid());
    const QPoint point = page.tvPlugins->visualRect(at).center();

    QTest::mouseClick(page.tvPlugins->viewport(), Qt::RightButton, {}, point);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, point, page.tvPlugins->viewport()->mapToGlobal(point));
    QCoreApplication::sendEvent(page.tvPlugins->viewport(), &menuEvent);
    ASSERT_TRUE(page.pmPlugins->isVisible());
    QTest::mouseClick(page.pmPlugins, Qt::LeftButton, {}, page.pmPlugins->actionGeometry(page.Bearbeiten1).center());
    const std::string file = (pluginFolder() + "eins.sig").toStdString();
    EXPECT_EQ(editor.awaitOpened(), "--neu\n" + file + "\n");

    QTest::mouseDClick(page.tvPlugins->viewport(), Qt::LeftButton, {}, point);
    QElapsedTimer clock;
    clock.start();
    while (editor.opened().size() < 2 * (file.size() + 7) && clock.elapsed() < 20000) QTest::qWait(20);
    EXPECT_EQ(editor.opened(), "--neu\n" + file + "\n--neu\n" + file + "\n");
}

}  // namespace
}  // namespace vxtest
