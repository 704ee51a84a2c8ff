#pragma once
// What the system-error scanner's page needs of the main window beyond IMainFrame: the action
// bracket and progress panel, the busy and cancel flags, the page's badge, the home page's
// statistics panel and space-maker bar, and the language document. The window gives it
// (app/frame/regscan_frame.cpp); tests give a stand-in.
#include <QString>

namespace vx::base {
class LanguageDocument;
}

namespace vx::app {

struct TCancelFlags;

class IRegScanHost {
public:
    virtual ~IRegScanHost() = default;

    // The logbook's start and end lines of an action.
    virtual void BeginEndAction(bool Starting, bool UseLogbook, const QString& ActionName) = 0;
    // The window's action progress panel.
    virtual void BeginActionProgress(bool ShowProblemLabel) = 0;
    virtual void EndActionProgress(bool ShowProblemLabel) = 0;
    virtual void SetGlobalProgress(bool On) = 0;
    virtual void ShowProgressPercent(int Percent) = 0;
    virtual void SetBusy(bool Busy) = 0;
    // FbScanning and FbScannerTerminated (the window's general cancel sets the latter).
    virtual TCancelFlags& CancelFlags() = 0;
    // The badge of the scanner's page tab; empty removes it.
    virtual void SetPageBadge(const QString& Badge) = 0;
    // The scanner's statistics changed: the home page shows them again.
    virtual void StatisticsChanged() = 0;
    // The space maker's bar on the home page.
    virtual void RoomMakerBar(int& Maximum, int& Position) = 0;
    virtual void SetRoomMakerBar(int Maximum, int Position) = 0;
    // The program's language document; null when none is loaded.
    virtual const vx::base::LanguageDocument* LanguageDocument() = 0;
};

}  // namespace vx::app
