// The online run in the window: the task "Online" with a profile of its own and the selection of
// before afterwards, the task "Verzeichnis" through the wiping library, and the DNS cache through
// a stand-in for resolvectl that ends well, ends badly or is missing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "app/frame/online_run.h"
#include "base/task_types.h"
#include "cleaning/online_traces_page.h"
#include "cleaning/plugins_page.h"
#include "cleaning/plugin_tree.h"
#include "cleaning/plugin_tree_view.h"
#include "tests/app/frame_fixture.h"
#include "tests/support/other_user.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace vx::app;
using vx::cleaning::TPluginNode;
using vx::cleaning::TPluginTree;

QString q(const std::string& s) { return QString::fromStdString(s); }

TPluginNode* nodeAt(const TPluginTree& tree, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('\\'));
    TPluginNode* node = tree.ChildByCaption(nullptr, parts[0]);
    for (int i = 1; node && i < parts.size(); ++i) node = tree.ChildByCaption(node, parts[i]);
    return node;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class OnlineFrame : public FrameTest {
protected:
    const vxtest::Sandbox& box() const { return vxtest::Sandbox::current(); }
    QString dataFolder() const { return q(box().dataHome()) + QStringLiteral("/VXQuillmark/"); }
    void runTask(TfmMain& frame, const QString& command) {
        vx::base::TShredderTask task{};
        task.SetKommando(QStringLiteral("\"%1\"").arg(command));
        frame.ExecuteTask(task);
    }
    // A resolvectl that records its arguments and ends with Status; its folder.
    QString resolvectl(int Status) {
        const std::string folder = box().makeDir("bin" + std::to_string(Status));
        const std::string path = box().writeFile(folder + "/resolvectl",
                                                 "#!/bin/sh\necho \"$@\" > '" + folder + "/args'\nexit " +
                                                     std::to_string(Status) + "\n");
        QFile::setPermissions(q(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return q(folder);
    }
};

TEST_F(OnlineFrame, TheTaskRunsItsProfileAndTheSelectionOfBeforeComesBack) {
    box().writeFile(box().home() + "/.mozilla/firefox/profiles.ini",
                    "[Profile0]\nName=default\nIsRelative=1\nPath=p.default\n");
    QDir().mkpath(q(box().home()) + QStringLiteral("/.mozilla/firefox/p.default"));
    const QString profile = q(box().tmpDir()) + QStringLiteral("/nur-firefox.opr");
    box().writeFile(profile.toStdString(), "Firefox\r\nFirefox Profil (default)\\Cookies=2\r\n");
    const QByteArray profileBytes = bytesOf(profile);

    auto frame = start({QStringLiteral("-HIDE")});
    TOnlineTracesPage& page = *frame->aopOnlineTraces;
    QStringList calls;
    page.Hooks.RunBrowserCleaner = [&](int code, const QString& folder, bool simulate) {
        calls << QStringLiteral("%1 %2 %3").arg(code).arg(QDir(folder).dirName()).arg(simulate);
        return true;
    };
    TPluginTree& tree = page.Tree();
    ASSERT_NE(nodeAt(tree, QStringLiteral("Firefox Profil (default)\\Cookies")), nullptr);
    tree.ClickState(nodeAt(tree, QStringLiteral("Firefox Profil (default)\\Verlauf")));
    const std::vector<int> selection = tree.States();
    const QString before = page.FCurrentOnlineProfile;

    // "onlineff": Firefox only, with the task's profile.
    runTask(*frame, QStringLiteral("onlineff | %1").arg(profile));
    EXPECT_EQ(calls, QStringList{QStringLiteral("21 p.default 0")});
    EXPECT_EQ(tree.States(), selection) << "the selection of before is back";
    EXPECT_EQ(page.FCurrentOnlineProfile, before);
    EXPECT_FALSE(frame->FbActionInterupted);
    const QStringList lines = logLines(*frame);
    EXPECT_TRUE(lines.filter(QStringLiteral("Online Spuren beseitigen")).size() >= 2) << lines.join('\n').toStdString();

    // The exit writes the selection into the status file, never into the task's profile.
    frame->DeInitialize();
    EXPECT_EQ(bytesOf(profile), profileBytes);
    EXPECT_TRUE(bytesOf(dataFolder() + QStringLiteral("OnlineStatus.plg")).contains("Firefox Profil (default)\\Verlauf=2\r\n"));
}

TEST_F(OnlineFrame, FirefoxCookiesGoThroughTheCleanerAndASimulationLeavesThem) {
    box().writeFile(box().home() + "/.mozilla/firefox/profiles.ini",
                    "[Profile0]\nName=default\nIsRelative=1\nPath=p.default\n");
    const QString folder = q(box().home()) + QStringLiteral("/.mozilla/firefox/p.default/");
    const std::string cookies = box().writeFile(folder.toStdString() + "cookies.sqlite", std::string(4096, 'c'));
    const std::string wal = box().writeFile(folder.toStdString() + "cookies.sqlite-wal", "w");
    const std::string places = box().writeFile(folder.toStdString() + "places.sqlite", "p");
    auto frame = start({QStringLiteral("-HIDE")});
    TOnlineTracesPage& page = *frame->aopOnlineTraces;
    page.Tree().ClickState(nodeAt(page.Tree(), QStringLiteral("Firefox Profil (default)\\Cookies")));

    // The popup's "Simulieren" on the item: rows only.
    page.tvOnline->setCurrentIndex(page.Tree().IndexOf(nodeAt(page.Tree(), QStringLiteral("Firefox Profil (default)\\Cookies"))));
    page.miOnlineSimulieren->trigger();
    EXPECT_TRUE(QFileInfo::exists(q(cookies)));
    EXPECT_EQ(frame->ActivePageIndex(), pgLogbook);
    EXPECT_TRUE(logLines(*frame).contains(QStringLiteral("Lösche Firefox Cookies: START")))
        << logLines(*frame).join('\n').toStdString();

    // With Edge's typed addresses: that item through the Edge cleaner, in the same run.
    page.Tree().ClickState(nodeAt(page.Tree(), QStringLiteral("Edge/Explorer\\Eingegebene Adressen")));
    runTask(*frame, QStringLiteral("Online"));
    EXPECT_FALSE(QFileInfo::exists(q(cookies)));
    EXPECT_FALSE(QFileInfo::exists(q(wal)));
    EXPECT_EQ(vxtest::readFile(places), "p");
    EXPECT_TRUE(logLines(*frame).contains(QStringLiteral("Eingegebene Adressen: 0 gelöscht")))
        << logLines(*frame).join('\n').toStdString();
    EXPECT_TRUE(logLines(*frame).filter(QStringLiteral("nicht verfügbar")).isEmpty());
}

TEST_F(OnlineFrame, ChromeIsFoundByItsCacheAndItsItemsRunThroughItsCleaner) {
    // A user-data folder without a disk cache of its default profile: no Chrome root.
    box().writeFile(box().configHome() + "/google-chrome/Default/Preferences", "{}");
    {
        auto frame = start({QStringLiteral("-HIDE")});
        EXPECT_EQ(nodeAt(frame->aopOnlineTraces->Tree(), QStringLiteral("Google Chrome")), nullptr);
        EXPECT_FALSE(frame->aopOnlineTraces->IsChromeSelected());
    }
    const std::string cached = box().writeFile(box().cacheHome() + "/google-chrome/Default/Cache/Cache_Data/f_000001", "bild");
    auto frame = start({QStringLiteral("-HIDE")});
    TOnlineTracesPage& page = *frame->aopOnlineTraces;
    ASSERT_NE(nodeAt(page.Tree(), QStringLiteral("Google Chrome")), nullptr);
    EXPECT_EQ(page.FGoogleChromeCurrentUserBasePath, q(box().configHome()) + QStringLiteral("/google-chrome"));
    page.Tree().ClickState(nodeAt(page.Tree(), QStringLiteral("Google Chrome\\Cache")));
    EXPECT_TRUE(page.IsChromeSelected());
    // A task for another browser leaves Chrome alone; its own task cleans it.
    runTask(*frame, QStringLiteral("onlineff"));
    EXPECT_TRUE(QFileInfo::exists(q(cached)));
    runTask(*frame, QStringLiteral("onlinegc"));
    EXPECT_FALSE(QFileInfo::exists(q(cached))) << logLines(*frame).join('\n').toStdString();
    EXPECT_EQ(vxtest::readFile(box().configHome() + "/google-chrome/Default/Preferences"), "{}");
}

TEST_F(OnlineFrame, AVerzeichnisTaskShredsTheMatchingFilesOfTheTreeAndAShortOneIsAnErrorRow) {
    const std::string dir = box().makeDir("spuren");
    const std::string a = box().writeFile(dir + "/a.tmp", std::string(5000, 'a'));
    const std::string b = box().writeFile(dir + "/tief/unten/b.TMP", "b");
    const std::string keep = box().writeFile(dir + "/tief/notiz.txt", "bleibt");
    auto frame = start({QStringLiteral("-HIDE")});

    // Two fields: nothing says which files are meant.
    runTask(*frame, QStringLiteral("Verzeichnis | %1").arg(q(dir)));
    frame->CleanDirectoryTask({QStringLiteral("Verzeichnis"), q(dir)});
    EXPECT_TRUE(QFileInfo::exists(q(a)) && QFileInfo::exists(q(b)));
    EXPECT_FALSE(logLines(*frame).filter(QStringLiteral("Verzeichnis-Aufgabe unvollständig")).isEmpty())
        << logLines(*frame).join('\n').toStdString();

    // Not recursive without "REC": only the top folder's file.
    runTask(*frame, QStringLiteral("Verzeichnis | %1 | *.tmp").arg(q(dir)));
    EXPECT_FALSE(QFileInfo::exists(q(a)));
    EXPECT_TRUE(QFileInfo::exists(q(b)));
    box().writeFile(a, "again");
    runTask(*frame, QStringLiteral("Verzeichnis | %1 | *.tmp | rec ").arg(q(dir)));
    EXPECT_FALSE(QFileInfo::exists(q(a)));
    EXPECT_FALSE(QFileInfo::exists(q(b))) << "masks match without regard to case";
    EXPECT_EQ(vxtest::readFile(keep), "bleibt");
    const QStringList lines = logLines(*frame);
    EXPECT_TRUE(lines.contains(QStringLiteral("Bereinige Verzeichnis: START")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Bereinige Verzeichnis: Ende")));
    EXPECT_FALSE(frame->FbActionInterupted);
}

TEST_F(OnlineFrame, TheDnsCacheIsFlushedOnlyWhenResolvectlEndsWell) {
    auto frame = start({QStringLiteral("-HIDE")});
    const std::string path = qgetenv("PATH").toStdString();
    {
        const QString good = resolvectl(0);
        vxtest::ScopedEnv env("PATH", (good + QLatin1Char(':')).toStdString() + path);
        // Through the run's option, as the user sets it.
        frame->aopOnlineTraces->cbClearDNSCache->setChecked(true);
        frame->CleanOnlineTraces(1, QString());
        EXPECT_EQ(bytesOf(good + QStringLiteral("/args")), QByteArray("flush-caches\n"));
        EXPECT_TRUE(logLines(*frame).contains(QStringLiteral("DNS Cache geleert")));
    }
    {
        vxtest::ScopedEnv env("PATH", (resolvectl(1) + QLatin1Char(':')).toStdString() + path);
        EXPECT_FALSE(FlushDNSCache(*frame));
        EXPECT_TRUE(logLines(*frame).contains(QStringLiteral("DNS Cache nicht geleert: resolvectl endete mit Status 1")));
    }
    {
        vxtest::ScopedEnv env("PATH", box().makeDir("leer"));
        EXPECT_FALSE(FlushDNSCache(*frame));
        EXPECT_FALSE(logLines(*frame).filter(QStringLiteral("DNS Cache nicht geleert: resolvectl wurde nicht gefunden")).isEmpty());
    }
}

// Root cleans a folder another user controls: whatever that user plants there, nothing outside
// the folder is touched.
TEST_F(OnlineFrame, AVerzeichnisTaskInAFolderOthersControlNeverFollowsTheirLinks) {
    VX_SKIP_UNLESS_ROOT();
    const std::string dir = box().makeDir("fremd");
    const std::string outside = box().makeDir("draussen");
    const std::string victim = box().writeFile(outside + "/wichtig.tmp", "unangetastet");
    const std::string own = box().writeFile(dir + "/eigen.tmp", "weg");
    ASSERT_TRUE(vxtest::letOthersReach(dir));
    ASSERT_EQ(::chown(dir.c_str(), vxtest::kNobody, vxtest::kNobody), 0);
    ASSERT_EQ(::chown(own.c_str(), vxtest::kNobody, vxtest::kNobody), 0);
    const auto planted = vxtest::runAsUser(vxtest::kNobody, [&] {
        const bool ok = ::symlink(victim.c_str(), (dir + "/link.tmp").c_str()) == 0 &&
                        ::symlink(outside.c_str(), (dir + "/ordner").c_str()) == 0;
        return std::string(ok ? "ok" : "failed");
    });
    ASSERT_TRUE(planted.ran);
    ASSERT_EQ(planted.output, "ok");

    auto frame = start({QStringLiteral("-HIDE")});
    runTask(*frame, QStringLiteral("Verzeichnis | %1 | *.tmp | REC").arg(q(dir)));
    EXPECT_FALSE(QFileInfo::exists(q(own)));
    EXPECT_EQ(vxtest::readFile(victim), "unangetastet");
    EXPECT_TRUE(QFileInfo(q(outside)).isDir());
}

TEST_F(OnlineFrame, ACancelledRunSkipsTheDirectoryListPluginsAndDnsCache) {
    box().writeFile(box().home() + "/.mozilla/firefox/profiles.ini",
                    "[Profile0]\nName=default\nIsRelative=1\nPath=p.default\n");
    QDir().mkpath(q(box().home()) + QStringLiteral("/.mozilla/firefox/p.default"));
    auto frame = start({QStringLiteral("-HIDE")});
    TOnlineTracesPage& page = *frame->aopOnlineTraces;
    QStringList calls;
    page.Hooks.RunBrowserCleaner = [&](int code, const QString&, bool) {
        calls << QString::number(code);
        frame->FbCancel = true;  // the user presses "Abbruch" during the first item
        return true;
    };
    page.Tree().ClickState(nodeAt(page.Tree(), QStringLiteral("Firefox Profil (default)")));
    page.cbClearDNSCache->setChecked(true);
    page.cbexecuteplugins->setChecked(true);
    const QString dns = resolvectl(0);
    vxtest::ScopedEnv env("PATH", (dns + QLatin1Char(':')).toStdString() + qgetenv("PATH").toStdString());
    frame->CleanOnlineTraces(1, QString());
    EXPECT_EQ(calls, QStringList{QStringLiteral("19")});
    EXPECT_FALSE(QFileInfo::exists(dns + QStringLiteral("/args")));
    EXPECT_TRUE(logLines(*frame).contains(QStringLiteral("Abbruch durch Nutzer")));
    EXPECT_FALSE(frame->aopPlugins->PluginsLoaded()) << "the plug-ins were not run";
    EXPECT_TRUE(frame->FbActionInterupted);
    EXPECT_FALSE(frame->FbCancel);
}

}  // namespace
