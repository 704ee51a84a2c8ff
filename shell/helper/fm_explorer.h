#pragma once
// TfmExplorer: the window of the context-menu helper. It shows the action, the two progress bars,
// the message log and the cancel button, asks the run's questions in the suite's message dialog,
// and runs the whole job once after it is first shown.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

#include "shell/helper/clickwarden_run.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTextBrowser;

namespace vx::shell {

class TfmExplorer : public QWidget, public ClickwardenUi {
    Q_OBJECT
public:
    explicit TfmExplorer(const QStringList& arguments, QWidget* parent = nullptr);
    ~TfmExplorer() override;

    // Seams for programs under test: the folder chooser of a move and the display of the failure
    // list. Unset, the folder dialog and the desktop's text viewer (our own viewer when elevated)
    // are used.
    static std::function<bool(QString& folder)> TargetChooserHook;
    static std::function<void(const QString& path)> FailureListHook;

    ClickwardenRun& Run() { return *run_; }
    bool Started() const { return bstarte; }

    // ClickwardenUi
    bool ConfirmDelete(const QString& text) override;
    bool ChooseMoveTarget(QString& folder) override;
    void ShowMessage(const QString& caption, const QString& text, MessageIcon icon) override;
    bool AskYesNo(const QString& caption, const QString& text, MessageIcon icon) override;
    bool CopyFiles(const QStringList& sources, const QStringList& targets,
                   const QString& progressTitle) override;
    void ShowFailureList(const QString& path) override;
    void SetAction(const QString& text) override;
    void SetProgress(int file, int overall) override;
    void LogChanged() override;
    void PumpMessages() override;
    void PlaySignal() override;
    void CloseWindow() override;

    QLabel* lblAktion = nullptr;
    QProgressBar* pb = nullptr;
    QProgressBar* pbOverall = nullptr;
    QProgressBar* pbOverall2 = nullptr;
    QTextBrowser* stMiniLog = nullptr;
    QPushButton* btnAbbruch = nullptr;

public slots:
    void WmAfterShow();
    void btnAbbruchClick();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QStringList arguments_;
    std::unique_ptr<ClickwardenRun> run_;
    bool bstarte = false;
    bool running_ = false;
    bool posted_ = false;
};

}  // namespace vx::shell
