#pragma once
// TfmWipezone: the zone monitor's window. It hosts the decision service, switches the hook on for
// the user's session after the start delay, shows the log of queries and deletions, lives in the
// notification area and switches the hook off when it closes.
//
// With VELLUMTREX_WIPEZONE_ECHO set, every log entry, status change, front request and message is
// also written as a line to standard output, and messages are not shown as boxes: the monitor can
// then run without anybody at the screen (scripts, tests).
#include <QPointer>
#include <QSystemTrayIcon>
#include <QWidget>

#include <memory>

#include "zones/monitor/wipezone_log.h"
#include "zones/monitor/wipezone_settings.h"
#include "zones/zone_query_record.h"

class QCheckBox;
class QLabel;
class QListView;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QFrame;

namespace vx::platform {
class NamedMutex;
}

namespace vx::zones {

class ZoneQueryService;

inline constexpr char kWipezoneTitle[] = "Vellumtrex Rirozere - Löschzonenüberwachung";
inline constexpr char kWipezoneMutex[] = "VXWZN1";
inline constexpr char kNoZonesText[] =
    "Es sind keine Sicheren Löschzonen festgelegt. Die Löschzonenüberwachung wird beendet.";

class TfmWipezone : public QWidget {
    Q_OBJECT
public:
    // FormCreate. Ended() tells whether the program is to end at once (a second instance, no data
    // folder, no zone file).
    explicit TfmWipezone(const QString& ProgramFile = QString(), QWidget* parent = nullptr);
    ~TfmWipezone() override;

    bool Ended() const { return FEnded; }
    bool SecondInstance() const { return FSecondInstance; }

    bool InitInstanceAndPaths();
    void StartMonitoring();
    bool SetMonitoringState(bool Enable, bool DoNotSend, bool UpdateWindow);
    void AddLogEntry(const QStringList& Lines, const QString& Caption, int Kind);
    void ShowLog(const ZoneQueryRecord& Record);
    void MinimizeToTray();
    void ShowFromTray();
    void ControlTimerFired();
    void btnPrepareShredderClick();
    // The steps of closing; once.
    void FormClose();
    void ReleaseInstance();

    TWipezoneLog* Log() const { return log_; }
    int StartDelay() const { return FDelay; }
    const QString& UserDataPath() const { return FUserDataPath; }
    const QString& ShredderIniFileName() const { return FShredderIniFileName; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildWindow();
    void buildTray();
    void setActivity(bool running);
    void showPanel(bool open);
    void reportDoubleClick(const QModelIndex& index);
    void message(const QString& text, bool isError = false);
    void echo(const QString& line) const;

    // Controls, under the names the monitor's parts use.
    QLabel* lblStatus = nullptr;
    QLabel* lblWipingStatus = nullptr;
    QLabel* lblWiped = nullptr;
    QProgressBar* pbFileDeletion = nullptr;
    QProgressBar* acpSecureZoneActivityIndicator = nullptr;
    QFrame* pnlWhatToShow = nullptr;
    QLabel* Label1 = nullptr;
    QCheckBox* tsMonitoringApp = nullptr;
    QCheckBox* tsDeletionOutOfZone = nullptr;
    QCheckBox* tsPhysicalDeletion = nullptr;
    QCheckBox* tsDeletionInZone = nullptr;
    QWidget* switches_ = nullptr;
    QListView* lvReport = nullptr;
    QPushButton* btnPrepareShredder = nullptr;
    QPushButton* btnToTry = nullptr;
    QSystemTrayIcon* tray = nullptr;
    QMenu* trayMenu_ = nullptr;
    QTimer* tmrBalloon = nullptr;
    QTimer* FInitializeTimer = nullptr;
    QTimer* FControlTimer = nullptr;

    TWipezoneLog* log_ = nullptr;
    std::unique_ptr<ZoneQueryService> service_;
    std::unique_ptr<platform::NamedMutex> FhMutex;

    QString FProgramFile;
    QString FApplicationPath, FUserDataPath, FZoneFileName, FShredderIniFileName, FIgnoreFileName,
        FIgnoreAppName;
    QString FStatus;
    QString FFailureReason;  // why the monitoring could not be switched on, for the user
    void showFailure();
    bool FbWeAreU3 = false, FbWeAreUSB = false;
    bool FShowBalloon = true, FMinimizeAfterInitialization = true;
    bool FControlTimerBusy = false, FApplicationIsClosing = false;
    bool FEnded = false, FSecondInstance = false;
    bool FTrayDeleting = false;
    int FDelay = 1;
    bool echo_ = false;
};

}  // namespace vx::zones
