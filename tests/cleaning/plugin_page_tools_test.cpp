// The small tools around the plug-in pages: the thumbnail switch on the desktop's thumbnail folder
// (against the real thumbnail service, and its button through real clicks), and
// "Bearbeiten...", which opens a plug-in's file as text and nothing outside the plug-in folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QCommandLinkButton>
#include <QDir>
#include <QImage>
#include <QElapsedTimer>
#include <QMenu>
#include <QTest>

#include <filesystem>
#include <fstream>

#include "cleaning/online_traces_page.h"
#include "cleaning/plugin_file_open.h"
#include "cleaning/plugin_tree_view.h"
#include "cleaning/plugins_page.h"
#include "cleaning/thumbnail_cache.h"
#include "platform/process.h"
#include "tests/cleaning/plugins_fixture.h"
#include "tests/support/command.h"
#include "tests/support/other_user.h"
#include "tests/support/scoped_env.h"

namespace vxtest {
namespace {

using namespace vx::cleaning;

// A picture of w x h red pixels as a PNG file.
std::string pngBytes(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A home of "nobody" in the sandbox: its cache folder and a picture, both nobody's.
struct OtherHome {
    std::string home, cache, picture;
    OtherHome() {
        const auto& box = Sandbox::current();
        home = box.makeDir("nobody-home");
        cache = home + "/.cache";
        picture = box.writeFile("nobody-home/Bilder/urlaub.png", pngBytes(300, 200));
        ::mkdir(cache.c_str(), 0700);
        for (const std::string& p : {home, cache, home + "/Bilder", picture})
            EXPECT_EQ(::chown(p.c_str(), kNobody, kNobody), 0) << p;
        EXPECT_TRUE(letOthersReach(home));
    }
    void enter() const {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    }
};

// The desktop's real thumbnail service (tumbler, as Xfce runs it on the session bus) is asked for
// a thumbnail of the picture: blocked, it keeps none; allowed again, it keeps one.
TEST(ThumbnailSwitch, ARealThumbnailServiceKeepsNoThumbnailWhileBlocked) {
    VX_SKIP_UNLESS_ROOT();
    const std::string tumblerd = "/usr/lib/x86_64-linux-gnu/tumbler-1/tumblerd";
    if (::access(tumblerd.c_str(), X_OK) != 0 || !haveProgram("dbus-run-session") || !haveProgram("gdbus"))
        GTEST_SKIP() << "needs tumbler, dbus-run-session and gdbus";
    const OtherHome other;
    // One session bus with the service; the queued picture has a second to become a thumbnail.
    const std::string script = Sandbox::current().writeFile(
        "ask-thumbnail.sh",
        "#!/bin/sh\n'" + tumblerd + "' >/dev/null 2>&1 &\nsleep 1\n"
        "gdbus call --session --dest org.freedesktop.thumbnails.Thumbnailer1 --object-path "
        "/org/freedesktop/thumbnails/Thumbnailer1 --method "
        "org.freedesktop.thumbnails.Thumbnailer1.Queue \"['file://" + other.picture +
            "']\" \"['image/png']\" normal default 'uint32 0' >/dev/null\nsleep 2\nkill $! 2>/dev/null\n");
    ::chmod(script.c_str(), 0755);
    const auto thumbnails = [&] {
        const QString folder = QString::fromStdString(other.cache) + "/thumbnails/normal";
        return QDir(folder).entryList(QDir::Files).size();
    };
    const auto run = [&](bool block) {
        return runAsUser(kNobody, [&] {
            other.enter();
            std::string out;
            try {
                SetThumbnailCacheBlocked(block);
                out = ThumbnailCacheBlocked() ? "blocked" : "allowed";
            } catch (const std::exception& e) {
                return std::string("error: ") + e.what();
            }
            const std::string command = "dbus-run-session -- '" + script + "' >/dev/null 2>&1";
            return out + (std::system(command.c_str()) == 0 ? "" : " (bus failed)");
        });
    };
    const OtherUserRun blocked = run(true);
    ASSERT_TRUE(blocked.ran);
    EXPECT_EQ(blocked.output, "blocked");
    EXPECT_EQ(thumbnails(), 0) << "a thumbnail was kept while blocked";
    struct stat st {};
    ASSERT_EQ(::stat((other.cache + "/thumbnails").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody) << "the folder made is the user's";

    const OtherUserRun allowed = run(false);
    ASSERT_TRUE(allowed.ran);
    EXPECT_EQ(allowed.output, "allowed");
    EXPECT_EQ(thumbnails(), 1) << "the service keeps its thumbnail once allowed";
}

// Every folder below loses its write permission and gets it back; what is kept stays readable;
// a link in the cache's place and a folder of another account are refused and left as they are.
TEST(ThumbnailSwitch, TheFoldersBelowAreBlockedTooAndLinksAndStrangersAreRefused) {
    const auto& box = Sandbox::current();
    const std::string cache = box.cacheHome() + "/thumbnails";
    const std::string kept = box.writeFile(cache + "/normal/0f.png", "bild");
    std::filesystem::create_directories(cache + "/fail/gnome-thumbnail-factory");
    const auto mode = [](const std::string& path) {
        struct stat st {};
        return ::lstat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    EXPECT_FALSE(ThumbnailCacheBlocked());
    SetThumbnailCacheBlocked(true);
    EXPECT_TRUE(ThumbnailCacheBlocked());
    for (const std::string& folder : {cache, cache + "/normal", cache + "/fail", cache + "/fail/gnome-thumbnail-factory"})
        EXPECT_EQ(mode(folder), 0500) << folder;
    EXPECT_EQ(readFile(kept), "bild");
    SetThumbnailCacheBlocked(false);
    EXPECT_FALSE(ThumbnailCacheBlocked());
    for (const std::string& folder : {cache, cache + "/normal", cache + "/fail/gnome-thumbnail-factory"})
        EXPECT_EQ(mode(folder), 0700) << folder;

    // A link where the folder belongs: refused, its target untouched.
    const std::string target = box.makeDir("elsewhere");
    ::chmod(target.c_str(), 0755);
    std::filesystem::remove_all(cache);
    ASSERT_EQ(::symlink(target.c_str(), cache.c_str()), 0);
    EXPECT_THROW(SetThumbnailCacheBlocked(true), std::runtime_error);
    EXPECT_EQ(mode(target), 0755);
    EXPECT_FALSE(ThumbnailCacheBlocked());

    // A folder of another account: refused.
    VX_SKIP_UNLESS_ROOT();
    ::unlink(cache.c_str());
    ASSERT_EQ(::mkdir(cache.c_str(), 0755), 0);
    ASSERT_EQ(::chown(cache.c_str(), kNobody, kNobody), 0);
    try {
        SetThumbnailCacheBlocked(true);
        ADD_FAILURE() << "another account's folder was changed";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("gehört einem anderen Benutzerkonto"), std::string::npos) << e.what();
    }
    EXPECT_EQ(mode(cache), 0755);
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

// The button through real clicks: No changes nothing; Yes switches, says what happened in Linux
// words and shows the state the folder has.
TEST(ThumbnailSwitch, TheButtonAsksSwitchesAndShowsTheFoldersState) {
    ThumbStandIn frame;
    RecordedEngine engine;
    vx::app::TOnlineTracesPage page(frame, frame, *engine);
    page.resize(900, 600);
    page.show();
    QCommandLinkButton* button = page.btnDeActivateThumbnailCache;
    EXPECT_EQ(button->text(), "Deaktiviere Miniaturansichten");
    EXPECT_EQ(button->description(), "Zurzeit speichert der Desktop Miniaturansichten");
    EXPECT_EQ(button->property("tag").toInt(), 0);

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(frame.boxes.size(), 1);
    EXPECT_TRUE(frame.boxes[0].contains("<b>DEAKTIVIEREN</b>"));
    EXPECT_FALSE(ThumbnailCacheBlocked()) << "No changes nothing";

    frame.warningAnswer = vx::ui::mrYes;
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(ThumbnailCacheBlocked());
    EXPECT_TRUE(frame.boxes.last().contains("keine neuen Miniaturansichten")) << frame.boxes.last().toStdString();
    EXPECT_FALSE(frame.boxes.last().contains("neu starten"));
    EXPECT_EQ(button->text(), "Aktiviere Miniaturansichten");
    EXPECT_EQ(button->description(), "Rirozere blockiert Miniaturansichten");
    EXPECT_EQ(button->property("tag").toInt(), 1);

    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(frame.boxes[frame.boxes.size() - 2].contains("<b>AKTIVIEREN</b>"));
    EXPECT_FALSE(ThumbnailCacheBlocked());
    EXPECT_EQ(button->property("tag").toInt(), 0);

    // A link in the folder's place: the error instead of the notice, the state as it is.
    const auto& box = Sandbox::current();
    std::filesystem::remove_all(box.cacheHome() + "/thumbnails");
    ASSERT_EQ(::symlink(box.makeDir("anderswo").c_str(), (box.cacheHome() + "/thumbnails").c_str()), 0);
    frame.boxes.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(frame.boxes.size(), 2);
    EXPECT_TRUE(frame.boxes[1].contains("nicht erreichbar")) << frame.boxes[1].toStdString();
    EXPECT_EQ(button->property("tag").toInt(), 0);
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
