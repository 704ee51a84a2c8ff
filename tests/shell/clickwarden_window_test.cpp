// The helper's window: its questions in the suite's message dialog, the copy that asks before it
// replaces, and the log it shows.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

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
