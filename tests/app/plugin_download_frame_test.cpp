// The plug-ins page's download and User Assist list in the real main window, in each shipped
// style: "Abbruch" ends a download that waits on a silent server, the elevated restart hands
// "CPI" to the launcher and the restarted window searches, and the User Assist list shows its
// percent and time estimate while it decodes. Servers are local (127.0.0.1).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "app/frame/office_pager.h"
#include "app/frame/progress_area.h"
#include "base/registry.h"
#include "base/signed_archive.h"
#include "base/ui/style_manager.h"
#include "cleaning/plugin_download_page.h"
#include "cleaning/plugins_page.h"
#include "cleaning/user_assist.h"
#include "cleaning/user_assist_page.h"
#include "frame_api/page_table.h"
#include "frame_api/settings_model.h"
#include "frame_fixture.h"
#include "tests/support/local_https.h"
#include "tests/support/scoped_env.h"
#include "tests/support/signed_zip.h"

using vx::app::TfmMain;
using vx::app::TProgressArea;
using vx::ui::TStyleManager;

namespace {

class PluginsPageInStyle : public StyledFrameTest {
protected:
    std::unique_ptr<TfmMain> startOnPluginsPage() {
        auto frame = start();
        frame->SetActiveStyle(style);
        frame->show();
        QCoreApplication::processEvents();
        if (frame->FbWizardActive) frame->SetWizardActive(false);
        frame->resize(1280, 900);
        frame->GotoPage(vx::app::pgPlugins, true, false);
        QCoreApplication::processEvents();
        return frame;
    }
};

QStringList pluginFiles(const TfmMain& frame) {
    return QDir(frame.aopPlugins->FPlugInPath).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

}  // namespace

// A check whose list, and then whose archive, waits on a server that never answers ends when the
// user presses "Abbruch": nothing is installed, the version stays, the logbook says so, no error
// box appears, and the window kept handling events all the while.
TEST_P(PluginsPageInStyle, AbbruchEndsAListOrArchiveDownloadThatWaitsOnASilentServer) {
    const QString www = QString::fromStdString(vxtest::Sandbox::current().makeDir("www"));
    vxtest::LocalHttps serving(vxtest::LocalHttps::Serving, www);
    vxtest::LocalHttps silent(vxtest::LocalHttps::Stalled, QString());
    ASSERT_TRUE(serving.ok()) << serving.why();
    ASSERT_TRUE(silent.ok()) << silent.why();

    auto frame = startOnPluginsPage();
    frame->FbIsAdmin = true;
    vx::app::TPluginDownload& download = *frame->aopPlugins->Download;
    // Only the cancel can end these transfers within the test.
    download.ConnectTimeoutMs = download.TransferTimeoutMs = 600000;
    const QStringList before = pluginFiles(*frame);
    TProgressArea* area = frame->ProgressArea();

    struct Phase {
        const char* name;
        QUrl list;
        QString waitsFor;   // the request the silent server holds
        QString stepShown;  // the panel's line meanwhile
    };
    serving.put("plugins.ini", "[Header]\nVersionNr=9\n[compact]\nurl=" +
                                   silent.url("compact.zip").toUtf8() + "\n");
    const Phase phases[] = {
        {"list", QUrl(silent.url("plugins.ini")), "/plugins.ini", "Lade Plug-In Liste"},
        {"archive", QUrl(serving.url("plugins.ini")), "/compact.zip", "Lade Plug-In Datei"},
    };
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        download.ListUrl = phase.list;
        messages.clear();
        const int logRowsBefore = frame->Logbook()->RowCount();
        int ticks = 0;
        bool pressed = false;
        QString stepWhenPressed;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            ++ticks;
            if (pressed || !silent.requested(phase.waitsFor)) return;
            ASSERT_TRUE(area->btnAbbruch->isVisible());
            stepWhenPressed = area->lblCurrentAktionInfo->text();
            save(*frame, QStringLiteral("Plug-In Download %1").arg(phase.name));
            pressed = true;
            QTest::mouseClick(area->btnAbbruch, Qt::LeftButton);
        });
        user.start(20);
        QTest::mouseClick(frame->aopPlugins->btnSearchPluginsFromInternet, Qt::LeftButton);
        user.stop();

        EXPECT_TRUE(pressed);
        EXPECT_EQ(stepWhenPressed, phase.stepShown);
        EXPECT_GT(ticks, 1) << "the window handled events while the transfer waited";
        QStringList added;
        for (int i = frame->Logbook()->RowCount() - logRowsBefore - 1; i >= 0; --i)
            added << frame->Logbook()->Row(i).Caption;
        EXPECT_TRUE(added.contains("Abbruch durch Nutzer")) << added.join('\n').toStdString();
        for (const QString& line : added) EXPECT_FALSE(line.startsWith("Der Server")) << line.toStdString();
        EXPECT_TRUE(messages.empty()) << messages.front().toStdString();
        EXPECT_EQ(frame->Settings().PluginVersion, 1);
        EXPECT_EQ(pluginFiles(*frame), before);
        EXPECT_FALSE(frame->FbIsBusy);
        EXPECT_FALSE(frame->FbCancel.load());
        EXPECT_FALSE(area->isVisible());
        EXPECT_TRUE(frame->aopMain_noTheming->isEnabled());
    }
}

// Without administrator rights and outside the portable copy, Yes hands "-elev=CPI" to the
// elevation launcher; the copy started with it opens the plug-ins page and runs the search, which
// installs a signed set.
TEST_P(PluginsPageInStyle, YesRestartsForCpiAndTheElevatedCopySearches) {
    const auto& box = vxtest::Sandbox::current();
    const std::string marker = box.tmpDir() + "/elevated-args";
    vxtest::ScopedEnv elevate("VELLUMTREX_ELEVATE", writeArgsRecorder("bin/elevate", marker));
    int answer = vx::ui::mrNo;
    vx::ui::TfmYesNoDlg::SetAnswerHook([&](vx::ui::TfmYesNoDlg& dlg) -> std::optional<int> {
        QTextDocument doc;
        doc.setHtml(dlg.HTMLabel1->text());
        messages.push_back(doc.toPlainText());
        return doc.toPlainText().endsWith("neu gestartet werden?") ? answer : vx::ui::mrOk;
    });
    {
        auto frame = startOnPluginsPage();
        ASSERT_TRUE(waitFor([&] { return frame->FCheckElevationCount == 1; }));
        messages.clear();
        frame->FbIsAdmin = false;
        frame->FbWeAreUSB = false;
        QTest::mouseClick(frame->aopPlugins->btnSearchPluginsFromInternet, Qt::LeftButton);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_FALSE(QFile::exists(QString::fromStdString(marker))) << "No starts nothing";

        answer = vx::ui::mrYes;
        QTest::mouseClick(frame->aopPlugins->btnSearchPluginsFromInternet, Qt::LeftButton);
        // The launcher is handed the session's environment first, then the program and its
        // arguments.
        const std::string launched = vxtest::readFile(marker);
        EXPECT_TRUE(QString::fromStdString(launched).endsWith("\n" + programFile + "\n-elev=CPI\n"))
            << launched;
    }

    const QString www = QString::fromStdString(box.makeDir("www"));
    vxtest::LocalHttps serving(vxtest::LocalHttps::Serving, www);
    ASSERT_TRUE(serving.ok()) << serving.why();
    vxtest::SigningKey signer;
    vx::base::SetUpdatePublicKeyForTesting(signer.publicKey());
    const QByteArray archive = vxtest::makeZip(
        QString::fromStdString(box.tmpDir()) + "/set.zip",
        {{"neu.sig", "[1]\nName=Neu nach Neustart\nParent=10000\nAction1=wait|1\n", S_IFREG | 0644}});
    serving.put("plugins.ini", "[Header]\nVersionNr=4\n[compact]\nurl=" +
                                   serving.url("compact.zip").toUtf8() + "\n");
    serving.put("compact.zip", archive);
    serving.put("compact.zip.sig", signer.sign(archive).toBase64());

    messages.clear();
    auto elevated = start({"-elev=CPI"});
    elevated->FbIsAdmin = true;
    // The copy searches once its window is shown; until then the test points it at its server.
    elevated->aopPlugins->Download->ListUrl = QUrl(serving.url("plugins.ini"));
    const QString done = "Die Übertragung der Plug-Ins ist abgeschlossen. Vellumtrex Rirozere lädt "
                         "jetzt die aktuellen Versionen";
    EXPECT_TRUE(waitFor([&] { return std::find(messages.begin(), messages.end(), done) != messages.end(); }));
    vx::base::SetUpdatePublicKeyForTesting(std::nullopt);
    EXPECT_EQ(elevated->ActivePageIndex(), vx::app::pgPlugins);
    EXPECT_EQ(elevated->Settings().PluginVersion, 4);
    EXPECT_TRUE(QFile::exists(elevated->aopPlugins->FPlugInPath + "neu.sig"));
}

// While the list is decoded the panel shows the share done, rising to 100 %, with the time
// estimate beside it; the end clears both.
TEST_P(PluginsPageInStyle, TheUserAssistListShowsItsPercentAndEstimateWhileItDecodes) {
    {
        vx::base::TRegistry reg;
        reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(vx::cleaning::UserAssistKeys(vx::base::osWin10)[0], true));
        for (int i = 0; i < 40; ++i)
            reg.WriteString(vx::cleaning::DecodeRot13(
                                QStringLiteral("UEME_RUNPATH:C:\\Programme\\Werkzeug %1.exe").arg(i)),
                            "");
    }
    auto frame = startOnPluginsPage();
    vx::app::TUserAssistList& list = *frame->aopPlugins->UserAssist;
    list.Pause = [](int) {};
    list.RecentlyUsedFile = QString::fromStdString(vxtest::Sandbox::current().tmpDir()) + "/keine.xbel";
    TProgressArea* area = frame->ProgressArea();

    QStringList percents, estimates;
    bool shot = false;
    // Runs whenever the decoding lets events through, as the screen would be repainted.
    QTimer screen;
    QObject::connect(&screen, &QTimer::timeout, [&] {
        if (!area->lblPercentageDone->isVisible() || area->lblPercentageDone->text().isEmpty()) return;
        if (percents.isEmpty() || percents.last() != area->lblPercentageDone->text()) {
            percents << area->lblPercentageDone->text();
            estimates << (area->lblTimeRemaining->isVisible() ? area->lblTimeRemaining->text()
                                                              : QStringLiteral("(verdeckt)"));
        }
        if (!shot && percents.size() == 20) {
            shot = true;
            save(*frame, QStringLiteral("User Assist entschlüsseln"));
        }
    });
    screen.start(0);
    QTest::mouseClick(frame->aopPlugins->btnUserAssist, Qt::LeftButton);
    screen.stop();

    ASSERT_GE(percents.size(), 10);
    EXPECT_EQ(percents.last(), "100%");
    for (int i = 1; i < percents.size(); ++i)
        EXPECT_LT(percents[i - 1].chopped(1).toInt(), percents[i].chopped(1).toInt());
    for (const QString& estimate : estimates) EXPECT_TRUE(estimate.startsWith("Zeitabschätzung: noch ~ "));
    EXPECT_EQ(frame->aopPlugins->lbUserAssist->count(), 40);
    EXPECT_TRUE(area->lblPercentageDone->text().isEmpty());
    EXPECT_TRUE(area->lblTimeRemaining->text().isEmpty());
    save(*frame, QStringLiteral("User Assist Liste"));

    // "Abbruch" halfway: the entries not reached yet stay as the store holds them.
    bool pressed = false;
    QObject::connect(&screen, &QTimer::timeout, [&] {
        if (pressed || area->lblPercentageDone->text() != "50%") return;
        pressed = true;
        QTest::mouseClick(area->btnAbbruch, Qt::LeftButton);
    });
    screen.start(0);
    QTest::mouseClick(frame->aopPlugins->btnUserAssist, Qt::LeftButton);
    screen.stop();
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(logLines(*frame).contains("Abbruch durch Nutzer"));
    const int rows = frame->aopPlugins->lbUserAssist->count();
    ASSERT_EQ(rows, 40);
    const QString first = frame->aopPlugins->lbUserAssist->item(0)->text();
    const QString last = frame->aopPlugins->lbUserAssist->item(rows - 1)->text();
    EXPECT_TRUE(first.startsWith("HRZR_EHACNGU:")) << first.toStdString();
    EXPECT_TRUE(last.startsWith("C:\\Programme\\")) << last.toStdString();
    EXPECT_FALSE(frame->FbCancel.load());
}

INSTANTIATE_TEST_SUITE_P(Styles, PluginsPageInStyle, ::testing::ValuesIn(shippedStyles()),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });
