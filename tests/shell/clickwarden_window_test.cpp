// The helper's window: its questions in the suite's message dialog, the copy that asks before it
// replaces, and the log it shows.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <algorithm>
#include <string>
#include <vector>

#include "base/ui/yes_no_dlg.h"
#include "shell/helper/fm_explorer.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

namespace {

using namespace vx::shell;
using vx::ui::TfmYesNoDlg;
using vxtest::Sandbox;

QString q(const std::string& s) { return QString::fromStdString(s); }

class ClickwardenWindow : public ::testing::Test {
protected:
    void SetUp() override {
        TfmYesNoDlg::SetAnswerHook([this](TfmYesNoDlg& dialog) -> std::optional<int> {
            const QString header = dialog.lblHeaderCaption->text();
            headers.push_back(header);
            if (header == QStringLiteral("Ersetzen oder überspringen")) return vx::ui::mrNo;
            return dialog.btnYes->isVisibleTo(&dialog) ? vx::ui::mrYes : vx::ui::mrOk;
        });
    }
    void TearDown() override {
        TfmYesNoDlg::SetAnswerHook({});
        TfmExplorer::TargetChooserHook = {};
    }
    std::string writeList(const std::string& text) {
        return Sandbox::current().writeFile("VXS77.tmp", "\xEF\xBB\xBF" + text);
    }
    bool asked(const QString& header) const {
        for (const QString& h : headers)
            if (h == header) return true;
        return false;
    }
    std::vector<QString> headers;
};

TEST_F(ClickwardenWindow, MoveAsksBeforeReplacingAndWipesNothingWhenTheUserSkips) {
    const auto& box = Sandbox::current();
    const std::string source = box.writeFile("A/x.txt", "neu");
    const std::string existing = box.writeFile("T/x.txt", "alt");
    const std::string target = box.tmpDir() + "/T";
    TfmExplorer::TargetChooserHook = [&](QString& folder) {
        folder = q(target);
        return true;
    };
    TfmExplorer form({q(writeList("mov\r\n" + source + "\r\n"))});
    form.Run().EndPauseSteps = 0;
    form.WmAfterShow();

    EXPECT_EQ(vxtest::readFile(source), "neu");
    EXPECT_EQ(vxtest::readFile(existing), "alt");
    EXPECT_TRUE(asked(QStringLiteral("Ersetzen oder überspringen")));
    EXPECT_TRUE(asked(QStringLiteral("Vellumtrex Rirozere - Sicheres Verschieben")));
    EXPECT_FALSE(form.Started());
}

TEST_F(ClickwardenWindow, DeleteAsksFirstAndShowsTheResultInTheLog) {
    const auto& box = Sandbox::current();
    const std::string file = box.writeFile("weg <&>.txt", std::string(10000, 'q'));
    TfmExplorer form({q(writeList("del\r\n" + file + "\r\n"))});
    form.Run().EndPauseSteps = 0;
    form.WmAfterShow();

    EXPECT_TRUE(asked(QStringLiteral("Vellumtrex Rirozere")));
    EXPECT_TRUE(vxtest::readFile(file).empty());
    const QString log = form.stMiniLog->toPlainText();
    EXPECT_TRUE(log.contains(QStringLiteral("Dateilöschung erfolgreich"))) << log.toStdString();
    EXPECT_TRUE(log.contains(q(file))) << log.toStdString();  // names shown as written
    EXPECT_EQ(form.lblAktion->text(), QStringLiteral("Löschen der Daten"));
}

TEST_F(ClickwardenWindow, ElevatedTheUsersDataFolderStaysTheUsers) {
    // Run as administrator for a user whose data folder does not exist yet: the folder the run
    // makes for the user's settings must belong to that user, or the main program could never
    // save its settings there afterwards.
    VX_SKIP_UNLESS_ROOT();
    const auto& box = Sandbox::current();
    const std::string data = box.tmpDir() + "/nutzerdaten";
    ASSERT_EQ(mkdir(data.c_str(), 0755), 0);
    ASSERT_EQ(chown(data.c_str(), 65534, 65534), 0);
    vxtest::ScopedEnv dataHome("XDG_DATA_HOME", data);
    vxtest::ScopedEnv invoking("VELLUMTREX_INVOKING_UID", "65534");
    TfmExplorer form({});
    ASSERT_EQ(form.Run().FUserDataPath, q(data + "/VXQuillmark/"));
    struct stat st {};
    ASSERT_EQ(stat((data + "/VXQuillmark").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
}

}  // namespace

namespace {

using namespace vx::shell;
using vx::ui::TfmYesNoDlg;
using vxtest::Sandbox;

// The replace question of a move is answered with the mouse, as a user would: it must be on
// screen, reachable past the copy's progress display, and "Ersetzen" must replace.
TEST(ClickwardenMoveQuestion, ReplaceIsClickedAndTheMovedFileReplacesTheTarget) {
    const auto& box = Sandbox::current();
    const std::string source = box.writeFile("Q/x.txt", "neu");
    const std::string existing = box.writeFile("Z/x.txt", "alt");
    const std::string list = box.writeFile("VXS78.tmp", "mov\r\n" + source + "\r\n");
    TfmExplorer::TargetChooserHook = [&](QString& folder) {
        folder = QString::fromStdString(box.tmpDir() + "/Z");
        return true;
    };
    std::vector<QString> headers;
    TfmYesNoDlg::SetAnswerHook([&](TfmYesNoDlg& dialog) -> std::optional<int> {
        headers.push_back(dialog.lblHeaderCaption->text());
        if (headers.back() == QStringLiteral("Ersetzen oder überspringen")) return std::nullopt;
        return dialog.btnYes->isVisibleTo(&dialog) ? vx::ui::mrYes : vx::ui::mrOk;
    });
    // Clicks "Ersetzen" (the dialog's Yes) once the question is up and whatever else the copy
    // shows has had time to come up over it; gives up (cancelling) after a bounded number of tries.
    int ticks = 0, clicks = 0;
    bool gaveUp = false;
    QTimer clicker;
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        ++ticks;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<TfmYesNoDlg*>(w);
            if (!dlg || !dlg->isVisible() ||
                dlg->lblHeaderCaption->text() != QStringLiteral("Ersetzen oder überspringen"))
                continue;
            if (ticks < 40) return;  // longer than a progress display waits before it shows
            if (clicks < 20) {
                ++clicks;
                // Through the dialog's window, as the window system delivers a click: a dialog
                // that another modal window blocks does not get it.
                const QPoint at = dlg->btnYes->mapTo(dlg, dlg->btnYes->rect().center());
                QTest::mouseClick(dlg->windowHandle(), Qt::LeftButton, {}, at);
            } else {
                gaveUp = true;
                dlg->done(vx::ui::mrCancel);
            }
            return;
        }
    });
    clicker.start(25);
    {
        TfmExplorer form({QString::fromStdString(list)});
        form.Run().EndPauseSteps = 0;
        form.show();
        form.WmAfterShow();
        EXPECT_FALSE(form.Started());
        EXPECT_TRUE(form.Run().FCopyErrorFiles.isEmpty())
            << form.stMiniLog->toPlainText().toStdString();
    }
    clicker.stop();
    TfmYesNoDlg::SetAnswerHook({});
    TfmExplorer::TargetChooserHook = {};

    EXPECT_FALSE(gaveUp) << "the question could not be answered with the mouse";
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(vxtest::readFile(existing), "neu");
    struct stat st {};
    EXPECT_NE(lstat(source.c_str(), &st), 0);  // wiped and gone
    EXPECT_EQ(std::count(headers.begin(), headers.end(),
                         QStringLiteral("Ersetzen oder überspringen")),
              1);
    EXPECT_EQ(std::count(headers.begin(), headers.end(),
                         QStringLiteral("Vellumtrex Rirozere - Sicheres Verschieben")),
              0);
}

}  // namespace
