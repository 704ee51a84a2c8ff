#pragma once
// A main window created the way the program block creates it, inside the test's sandbox, with
// every message box answered at once and recorded.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QCheckBox>
#include <QLabel>
#include <QTextDocument>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/fm_main.h"
#include "app/frame/logbook.h"
#include "base/ui/style_manager.h"
#include "base/ui/yes_no_dlg.h"
#include "platform/ipc_program.h"
#include "tests/support/sandbox.h"

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        vx::ui::TfmYesNoDlg::SetAnswerHook([this](vx::ui::TfmYesNoDlg& dlg) -> std::optional<int> {
            QTextDocument doc;
            doc.setHtml(dlg.HTMLabel1->text());
            messages.push_back(doc.toPlainText());
            if (tickSuppressBox) dlg.cbxDoNotShowAgain->setChecked(true);
            return answer;
        });
        programFile = QString::fromStdString(
            vxtest::Sandbox::current().writeFile("install/Quillmark", "program file"));
    }
    void TearDown() override {
        vx::ui::TfmYesNoDlg::SetAnswerHook(nullptr);
        // The program socket lives in this test's runtime folder, which goes with the sandbox.
        vx::platform::ProgramEndpoint::instance().close();
    }

    // A frame after FormCreate with these arguments.
    std::unique_ptr<vx::app::TfmMain> start(const QStringList& arguments = {},
                                            const QString& program = QString()) {
        auto frame = std::make_unique<vx::app::TfmMain>();
        frame->FormCreate(arguments, program.isEmpty() ? programFile : program);
        return frame;
    }

    // Runs the event loop until `done` holds or the time is up.
    static bool waitFor(const std::function<bool()>& done, int ms = 5000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    // The logbook's captions, oldest first.
    static QStringList logLines(const vx::app::TfmMain& frame) {
        QStringList out;
        const vx::app::TLogbook* log = frame.Logbook();
        for (int i = log->RowCount() - 1; i >= 0; --i) out << log->Row(i).Caption;
        return out;
    }

    // An executable stand-in program that writes its arguments, one a line, to `argsFile`.
    static std::string writeArgsRecorder(const std::string& relPath, const std::string& argsFile) {
        const std::string path = vxtest::Sandbox::current().writeFile(
            relPath, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + argsFile + "'\n");
        QFile::setPermissions(QString::fromStdString(path),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Starts a program of the suite without a display, in the test's sandbox.
    static void startOffscreen(QProcess& process, const QString& program, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.start(program, args);
    }

    QString programFile;
    std::vector<QString> messages;
    bool tickSuppressBox = false;
    // What every box is answered.
    int answer = vx::ui::mrOk;
};

// The styles the program ships, by name: a test made for each looks at the window as users of
// that style see it.
inline std::vector<std::string> shippedStyles() {
    std::vector<std::string> names;
    for (const QString& file : QDir(QStringLiteral(VX_THEMES_DIR)).entryList({QStringLiteral("*.vsf")}, QDir::Files))
        names.push_back(QFileInfo(file).completeBaseName().toStdString());
    return names;
}

// A window test run once for each shipped style; `style` is the one of this run, registered for it.
class StyledFrameTest : public FrameTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        style = QString::fromStdString(GetParam());
        ASSERT_TRUE(vx::ui::TStyleManager::RegisterStyleFile(VX_THEMES_DIR "/" + style + ".vsf"));
    }
    void TearDown() override {
        vx::ui::TStyleManager::Reset();
        FrameTest::TearDown();
    }
    // The window in this run's style at 1280 x 900, shown, after a run before it (so no setup
    // wizard comes up).
    std::unique_ptr<vx::app::TfmMain> startStyled() {
        start({QStringLiteral("-HIDE")})->SaveSettings();
        auto frame = start();
        frame->SetActiveStyle(style);
        frame->resize(1280, 900);
        frame->show();
        if (frame->FbWizardActive) frame->SetWizardActive(false);
        return frame;
    }
    // With VX_RENDER_DIR set, the window as shown is saved there for a person to look at.
    void save(QWidget& window, const QString& what) const {
        if (const char* dir = std::getenv("VX_RENDER_DIR"))
            window.grab().save(QStringLiteral("%1/%2 %3.png").arg(QString::fromUtf8(dir), style, what));
    }
    QString style;
};
