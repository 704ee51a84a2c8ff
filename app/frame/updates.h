#pragma once
// The two update checks of the main program. Shortly after the start (ten idle seconds, not while
// the setup wizard is open), on the options page's button, or after a click on the red notice
// line, the update control file tells whether a newer build exists; one is installed only with
// administrator rights and only when signed (update_install.h), then the program restarts. Every
// 14 days the major-version information names a page, which a window shows. All transfers run
// asynchronously over https; while one runs the window stays responsive.
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "app/frame/update_install.h"
#include "base/date_time.h"

class QLabel;

namespace vx::base {
class TTavoSimpleTimer;
class TWebCopy;
}

namespace vx::app {

class IMainFrame;

class TUpdates : public QObject {
    Q_OBJECT
  public:
    // The frame's fields the checks share (FbIsBusy, FbWizardActive, [Access] LastCheck and
    // ShowMain).
    struct TFrameState {
        bool& IsBusy;
        bool& WizardActive;
        vx::base::TDateTime& LastCheckedIfNewMainVersion;
        bool& DoNeverShowNewMainVersion;
    };
    TUpdates(IMainFrame& Frame, TFrameState State, QObject* parent = nullptr);
    ~TUpdates() override;

    // The addresses (the maker's, or company.ini's) and the folder the program runs from.
    QString FUpdateUrl, FUpgradeUrl;
    QString ProgramFolder, TempFolder;
    // The running version.
    QString RunningVersion;
    // The clock of the 14-day check.
    std::function<vx::base::TDateTime()> Now;
    // Restarts the program after an installed update.
    std::function<void()> OnRestart;
    // Time-outs of every transfer.
    int ConnectTimeoutMs = 15000;
    int TransferTimeoutMs = 30000;

    // tmrSimpleNewVersion: starts the idle count.
    void StartSimpleNewVersionTimer();
    void Stop();
    void OnNewVersionTimer();
    int FSecondsSinceCall = 0;
    bool FTimerBusy = false;

    bool IsUpdateAvailable();
    void WebUpdateStatus(const QString& StatusText, int StatusCode);
    void lblNewVersionAnchorClick(const QString& Link);
    void btnUpdate2Click(int SenderTag);
    void CheckForUpdates(bool ReportIfNone);
    void CheckForNewMainVersion();

    // What the last control file offered (empty when nothing newer).
    std::optional<TUpdateInfo> FOffered;
    // The last transfer's error, and the last installation.
    QString FLastError;
    TInstallResult FLastInstall;

    QLabel* lblNewversion = nullptr;

  signals:
    void transferProgress(qint64 Received, qint64 Total);

  private:
    QByteArray fetch(const QString& Url, bool* Ok);
    void installOffered();

    IMainFrame& frame_;
    TFrameState state_;
    // The label goes with the window it is placed in, or with this object when it never was.
    QPointer<QLabel> label_;
    std::unique_ptr<vx::base::TTavoSimpleTimer> tmrSimpleNewVersion;
};

}  // namespace vx::app
