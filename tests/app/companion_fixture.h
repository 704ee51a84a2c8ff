#pragma once
// Pages and launchers of the main program against a small frame that records what they say,
// with the message boxes of the main program, and stand-in companion programs (zone monitor,
// planner, starter, forensic module) installed in a program folder of the sandbox.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTextDocument>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/frame/message_boxes.h"
#include "frame_api/main_frame.h"
#include "frame_api/settings_model.h"
#include "base/ipc_qt.h"
#include "base/quillmark_global_vars.h"
#include "base/ui/yes_no_dlg.h"
#include "platform/process.h"
#include "tests/support/sandbox.h"
#include "tests/support/scoped_env.h"

class RecordingFrame : public vx::app::IMainFrame {
  public:
    RecordingFrame() { ids.fill(true); }

    void GotoPage(int, bool, bool) override {}
    int ActivePageIndex() const override { return 0; }
    bool IsBusy() const override { return false; }
    bool IsPortable() const override { return portable; }
    bool IsAdmin() const override { return false; }
    vx::base::TProfileIniFile* SettingsFile() override { return nullptr; }
    vx::app::TQuillmarkSettings& Settings() override { return settings; }
    const vx::app::TProgramFolders& Folders() const override { return folders; }

    int AskQuestionOnce(const QString& Text, int MessageID, int ResultWhenSuppressed,
                        bool AutoClose, int AutoCloseSeconds, int AutoCloseResult,
                        bool Force) override {
        return boxes.AskQuestionOnce(Text, MessageID, ResultWhenSuppressed, AutoClose,
                                     AutoCloseSeconds, AutoCloseResult, Force);
    }
    void ShowInfoOnce(const QString& Text, int MessageID, bool AutoClose,
                      int AutoCloseSeconds) override {
        boxes.ShowInfoOnce(Text, MessageID, AutoClose, AutoCloseSeconds);
    }
    void ShowErrorMessage(const QString& Text) override { boxes.ShowErrorMessage(Text); }
    void AddLogEntryEx(const QString& Msg, int, const QString&, bool, bool, int Kind) override {
        logs.push_back({Msg, Kind});
    }
    void OpenWithShell(const QString& Target) override { opened.push_back(Target); }

    bool portable = false;
    vx::app::TQuillmarkSettings settings;
    vx::app::TProgramFolders folders;
    vx::app::TMessageIDArray ids{};
    vx::app::TMessageBoxes boxes{nullptr, ids};
    std::vector<std::pair<QString, int>> logs;
    std::vector<QString> opened;
};

// A message box as the test saw it.
struct SeenBox {
    QString header;
    QString text;
    bool autoClose = false;
    int autoCloseSeconds = 0;
    int autoCloseResult = 0;
    bool offeredSwitchOff = false;
};

class CompanionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        vx::base::InstallIpcMessagePump();
        const vxtest::Sandbox& box = vxtest::Sandbox::current();
        programFolder = QString::fromStdString(box.makeDir("install")) + QLatin1Char('/');
        dataFolder = QString::fromStdString(box.makeDir("data")) + QLatin1Char('/');
        frame.folders.ProgramFolder = programFolder;
        reportDir = box.makeDir("reports");
        reportEnv = std::make_unique<vxtest::ScopedEnv>("VX_STANDIN_DIR", reportDir);
        vx::ui::TfmYesNoDlg::SetAnswerHook([this](vx::ui::TfmYesNoDlg& dlg) -> std::optional<int> {
            QTextDocument doc;
            doc.setHtml(dlg.HTMLabel1->text());
            boxes.push_back({dlg.lblHeaderCaption->text(), doc.toPlainText(), dlg.AutoClose(),
                             dlg.AutoCloseAfterSeconds(), dlg.AutoCloseResult(),
                             !dlg.cbxDoNotShowAgain->isHidden()});
            // A box that closes itself gives its own answer, as when its time ran out.
            if (!nextAnswer && dlg.AutoClose()) return dlg.AutoCloseResult();
            const int answer = nextAnswer.value_or(vx::ui::mrOk);
            nextAnswer.reset();
            return answer;
        });
    }

    void TearDown() override {
        for (const QString& name : installed) {
            for (int i = 0; i < 50; ++i) {
                vx::platform::ProcessObject p = vx::platform::ProcessObject::findByPath(path(name));
                if (!p.isValid()) break;
                ::kill(p.pid(), SIGKILL);
                p.WaitFor(2000);
            }
        }
        vx::ui::TfmYesNoDlg::SetAnswerHook(nullptr);
    }

    std::string path(const QString& name) const {
        return QFile::encodeName(programFolder + name).toStdString();
    }

    // Copies the stand-in into the program folder under the companion's name.
    void install(const QString& name) {
        const QString target = programFolder + name;
        ASSERT_TRUE(QFile::copy(QStringLiteral(VX_COMPANION_STANDIN), target));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0755), 0);
        installed.push_back(name);
    }

    // Lines of a stand-in's report file ("started", "reloads", "tofront").
    int count(const QString& name, const char* what) const {
        return int(vxtest::readFile(reportDir + "/" + name.toStdString() + "." + what).size() / 2);
    }

    bool running(const QString& name) const {
        return vx::platform::ProcessObject::findByPath(path(name)).isValid();
    }

    // Running and published, so that requests reach it.
    bool ready(const QString& name) const {
        vx::platform::ProcessObject p = vx::platform::ProcessObject::findByPath(path(name));
        return p.isValid() && p.WaitForInputIdle(200);
    }

    static bool waitFor(const std::function<bool()>& done, int ms = 10000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    }

    QString programFolder, dataFolder;
    std::string reportDir;
    std::unique_ptr<vxtest::ScopedEnv> reportEnv;
    std::vector<QString> installed;
    std::vector<SeenBox> boxes;
    std::optional<int> nextAnswer;
    RecordingFrame frame;
};
