// The helper's window: its questions in the suite's message dialog, the copy that asks before it
// replaces, and the log it shows.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

#include <string>
#include <vector>

#include "base/ui/yes_no_dlg.h"
#include "shell/helper/fm_explorer.h"
#include "tests/support/sandbox.h"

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

}  // namespace
