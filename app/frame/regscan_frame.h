#pragma once
// The main window as the system-error scanner's page sees it (frame_api/scanner_host.h): the
// action bracket and progress panel, the busy and cancel flags, the page's badge, the home page's
// statistics and space-maker bar. One per window, a child of it.
#include <QObject>

#include "frame_api/scanner_host.h"

class QLabel;

namespace vx::app {

class TfmMain;

class TFrameRegScanHost : public QObject, public IRegScanHost {
    Q_OBJECT
public:
    explicit TFrameRegScanHost(TfmMain& Frame);

    void BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) override;
    void BeginActionProgress(bool ShowProblemLabel) override;
    void EndActionProgress(bool ShowProblemLabel) override;
    void SetGlobalProgress(bool On) override;
    void ShowProgressPercent(int Percent) override;
    void SetBusy(bool Busy) override;
    TCancelFlags& CancelFlags() override;
    void SetPageBadge(const QString& Badge) override;
    void StatisticsChanged() override;
    void RoomMakerBar(int& Maximum, int& Position) override;
    void SetRoomMakerBar(int Maximum, int Position) override;
    const vx::base::LanguageDocument* LanguageDocument() override { return nullptr; }

    // The badge on the page's tab; null while there is none.
    QLabel* Badge() const { return badge_; }

private:
    TfmMain& f_;
    QLabel* badge_ = nullptr;
};

// The window's host, made on first use.
TFrameRegScanHost& RegScanHost(TfmMain& Frame);
// Joins the scanner page to the window: its options panel on tab "tsRegScan", the home page's
// statistics reset.
void ConnectRegistryScanner(TfmMain& Frame);

}  // namespace vx::app
