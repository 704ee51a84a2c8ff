// The online run in the window: the task "Online" with a profile of its own and the selection of
// before afterwards, the task "Verzeichnis" through the wiping library, and the DNS cache through
// a stand-in for resolvectl that ends well, ends badly or is missing.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "app/frame/online_run.h"
#include "app/frame/progress_area.h"
#include "base/task_types.h"
#include "base/ui/yes_no_dlg.h"
#include "cleaning/online_traces_page.h"
#include "cleaning/plugins_page.h"
#include "cleaning/plugin_tree.h"
#include "cleaning/plugin_tree_view.h"
#include "tests/app/frame_fixture.h"
#include "tests/cleaning/online_page_clicks.h"
#include "tests/cleaning_browsers/firefox_fixture.h"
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

// The one summary row that begins with Prefix, split into its counts (items, files, rows,
// errors); empty when there is not exactly one.
QList<int> summaryCounts(const QStringList& lines, const QString& Prefix) {
    const QStringList rows = lines.filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(Prefix)));
    if (rows.size() != 1) return {};
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(": (\\d+) Punkte?; (\\d+) Dateie?n? und (\\d+) Datenbankzeilen? .*; (\\d+) Fehler"))
            .match(rows.constFirst());
    if (!m.hasMatch()) return {};
    return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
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
    // A web cache of Edge's kind: its branch is in the tree.
    box().writeFile(box().dataHome() + "/Microsoft/Windows/WebCache/WebCacheV01.dat", "web cache");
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

// A home with one Firefox profile whose cache holds many files, and no web cache of Internet
// Explorer/Edge: "Alle auswählen" and the run button, clicked. The overall bar moves with the
// items and the action bar with the cache's files while the window answers, the run ends with its
// summary, and no item of a browser that is not there fails.
TEST_F(OnlineFrame, ARunMovesBothBarsAndEndsWithItsSummary) {
    box().writeFile(box().home() + "/.mozilla/firefox/profiles.ini",
                    "[Profile0]\nName=default\nIsRelative=1\nPath=p.default\n");
    const std::string profile = box().makeDir("home/.mozilla/firefox/p.default");
    box().writeFile(profile + "/cookies.sqlite", std::string(4096, 'c'));
    QStringList cache;
    for (int i = 0; i < 800; ++i)
        cache << q(box().writeFile(box().cacheHome() + "/mozilla/firefox/p.default/cache2/entries/E" + std::to_string(i),
                                   std::string(8192, char('a' + i % 26))));
    auto frame = start();
    frame->show();
    TOnlineTracesPage& page = *frame->aopOnlineTraces;
    frame->GotoPage(pgOnlineTraces, false, false);
    for (int i = 0; i < page.Tree().RootCount(); ++i)
        EXPECT_FALSE(page.Tree().Root(i)->Caption.contains(QStringLiteral("Explorer"))) << "no web cache here";
    const int errorsBefore = frame->Logbook()->ErrorEntries();

    QTest::mouseClick(page.btnSelect, Qt::LeftButton);
    TProgressArea* area = frame->ProgressArea();
    QList<QPair<int, int>> seen;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (area->Progress->isVisible()) seen << qMakePair(area->Progress->value(), area->progressoverall->value());
    });
    sampler.start(1);
    QTest::mouseClick(page.SpeedButton7, Qt::LeftButton);
    sampler.stop();

    for (const QString& file : cache) EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
    const auto partway = [&](bool overall) {
        for (const auto& s : seen)
            if ((overall ? s.second : s.first) > 0 && (overall ? s.second : s.first) < 100) return true;
        return false;
    };
    EXPECT_TRUE(partway(false)) << "the action bar moves with the files of an item; " << seen.size() << " seen";
    EXPECT_TRUE(partway(true)) << "the overall bar moves with the items";
    for (int i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].second, seen[i - 1].second) << "the overall bar never goes back";
    // The summary counts every item of the profile and at least the cache's files.
    const QStringList lines = logLines(*frame);
    const QStringList summary = lines.filter(QStringLiteral("Ergebnis:"));
    ASSERT_EQ(summary.size(), 1) << lines.mid(lines.size() - 12).join('\n').toStdString();
    const QRegularExpressionMatch counts =
        QRegularExpression(QStringLiteral("^Ergebnis: (\\d+) Punkte; (\\d+) Dateien und \\d+ Datenbankzeilen? gelöscht; 0 Fehler$"))
            .match(summary.constFirst());
    ASSERT_TRUE(counts.hasMatch()) << summary.constFirst().toStdString();
    EXPECT_EQ(size_t(counts.captured(1).toInt()), page.Tree().Root(0)->Children.size());
    EXPECT_GE(counts.captured(2).toInt(), int(cache.size()));
    EXPECT_EQ(frame->Logbook()->ErrorEntries(), errorsBefore) << lines.join('\n').toStdString();
}

// A Firefox profile whose last history is still in the unmerged log, as a browser that was killed
// leaves it. "Simulieren" on the profile's root, picked in the popup, simulates what is ticked
// below it: each table's rows that would go are named, and no byte of the profile changes (no
// side file appears). The run of the same root then removes exactly that many rows.
TEST_F(OnlineFrame, SimulatingARootNamesTheRowsPerTableAndTheRunRemovesThoseRows) {
    const vx::test::TFirefoxProfile profile = vx::test::MakeFirefoxProfile(true);
    const std::string places = profile.Profile + "places.sqlite";
    ASSERT_EQ(vx::test::QuerySql(places, "SELECT count(*) FROM moz_historyvisits"), "5");
    auto frame = start();
    frame->show();
    TOnlineTracesPage& page = *frame->aopOnlineTraces;
    frame->GotoPage(pgOnlineTraces, false, false);
    const QString root = QStringLiteral("Firefox Profil (default-esr)");
    vxtest::ClickOnlineState(page, root + QStringLiteral("\\Verlauf"));
    const auto before = vx::test::Snapshot({profile.Profile, profile.Cache});

    vxtest::PickOnlinePopupEntry(page, root, page.miOnlineSimulieren);
    EXPECT_TRUE(vx::test::Snapshot({profile.Profile, profile.Cache}) == before) << "a simulation changes no byte";
    QStringList lines = logLines(*frame);
    const QString rowsOf = QStringLiteral("Zu löschen: %1, Tabelle %2: %3 Zeilen").arg(q(places));
    EXPECT_TRUE(lines.contains(rowsOf.arg(QStringLiteral("moz_historyvisits")).arg(5))) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.contains(rowsOf.arg(QStringLiteral("moz_places")).arg(2))) << "the bookmarked places stay";
    const QList<int> simulated = summaryCounts(lines, QStringLiteral("Ergebnis der Simulation"));
    ASSERT_EQ(simulated.size(), 4) << lines.mid(lines.size() - 8).join('\n').toStdString();
    EXPECT_EQ(simulated[0], 1);
    EXPECT_GE(simulated[1], 3) << "the session files a run would wipe";
    EXPECT_GE(simulated[2], 7);
    EXPECT_EQ(simulated[3], 0);

    vxtest::PickOnlinePopupEntry(page, root, page.miOnlineAusfuehren);
    lines = logLines(*frame);
    const QList<int> removed = summaryCounts(lines, QStringLiteral("Ergebnis:"));
    ASSERT_EQ(removed.size(), 4) << lines.mid(lines.size() - 12).join('\n').toStdString();
    EXPECT_EQ(removed[0], 1);
    EXPECT_EQ(removed[2], simulated[2]) << "the run removes the rows its simulation named";
    EXPECT_EQ(removed[3], 0) << lines.join('\n').toStdString();
    EXPECT_EQ(vx::test::QuerySql(places, "SELECT count(*) FROM moz_historyvisits"), "0");
    EXPECT_EQ(vx::test::QuerySql(places, "SELECT count(*) FROM moz_places"), "2");
}

// A Firefox that still holds its profile: the run asks the user, naming the button of its own
// dialog, and that button skips the browser's items with the profile left byte for byte.
TEST_F(OnlineFrame, ABrowserStillOpenIsAskedAboutInTheWordsOfItsDialogsButton) {
    const vx::test::TFirefoxProfile profile = vx::test::MakeFirefoxProfile(true);
    const auto firefox = vx::test::LivingChild();
    ASSERT_TRUE(firefox->Ready);
    std::filesystem::create_symlink("127.0.0.1:+" + std::to_string(firefox->Pid), profile.Profile + "lock");
    auto frame = start();
    frame->show();
    frame->GotoPage(pgOnlineTraces, false, false);
    TOnlineTracesPage& page = *frame->aopOnlineTraces;
    vxtest::ClickOnlineState(page, QStringLiteral("Firefox Profil (default-esr)\\Verlauf"));
    const auto before = vx::test::Snapshot({profile.Profile, profile.Cache});
    QStringList asked;
    vx::ui::TfmYesNoDlg::SetAnswerHook([&](vx::ui::TfmYesNoDlg& dlg) -> std::optional<int> {
        QTextDocument doc;
        doc.setHtml(dlg.HTMLabel1->text());
        asked << doc.toPlainText() << (dlg.btnCancel->isHidden() ? QString() : dlg.btnCancel->text().remove(QLatin1Char('&')));
        return vx::ui::mrCancel;
    });
    QTest::mouseClick(page.SpeedButton7, Qt::LeftButton);

    ASSERT_EQ(asked.size(), 2) << asked.join('\n').toStdString();
    EXPECT_EQ(asked[1], QStringLiteral("Abbruch"));
    EXPECT_TRUE(asked[0].contains(QStringLiteral("Mit %1 werden seine Punkte übersprungen").arg(asked[1])))
        << asked[0].toStdString();
    EXPECT_TRUE(vx::test::Snapshot({profile.Profile, profile.Cache}) == before);
}

// The page's run buttons in each shipped style: both whole and readable beside the tree, and the
// simulation of the whole selection ends on the logbook with its summary.
class OnlinePageInStyle : public StyledFrameTest {};

TEST_P(OnlinePageInStyle, TheSimulateButtonReadsAndItsSummaryShows) {
    vx::test::MakeFirefoxProfile(true);
    auto frame = startStyled();
    frame->GotoPage(pgOnlineTraces, false, false);
    if (frame->pnlDescriptionMain->isVisible()) frame->btnCloseDescription_Click();
    TOnlineTracesPage& page = *frame->aopOnlineTraces;
    QTest::mouseClick(page.btnSelect, Qt::LeftButton);
    QCoreApplication::processEvents();
    for (QPushButton* b : {page.SpeedButton7, page.btnSimulateOnline}) {
        ASSERT_TRUE(b->isVisible()) << b->text().toStdString();
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
        const QColor text = b->palette().color(QPalette::ButtonText);
        const QColor ground = b->palette().color(QPalette::Button);
        EXPECT_GT(std::abs(text.lightness() - ground.lightness()), 90) << b->text().toStdString();
    }
    save(*frame, QStringLiteral("Online-Spuren"));

    QTest::mouseClick(page.btnSimulateOnline, Qt::LeftButton);
    EXPECT_EQ(frame->ActivePageIndex(), pgLogbook);
    const QStringList lines = logLines(*frame);
    EXPECT_EQ(summaryCounts(lines, QStringLiteral("Ergebnis der Simulation")).value(3, -1), 0)
        << lines.join('\n').toStdString();
    save(*frame, QStringLiteral("Logbuch nach Simulation"));
}

INSTANTIATE_TEST_SUITE_P(Styles, OnlinePageInStyle, ::testing::ValuesIn(shippedStyles()));

}  // namespace
