#pragma once
// What a page of the main pager may ask of the frame. Pages know the frame only through this
// interface, so a page can be tested with a small stand-in; a stand-in may leave the boxes, the
// logbook and the elevated restart as they are here (boxes answer No or Cancel, entries vanish).
#include <QString>

#include <functional>

#include "base/ui/yes_no_dlg.h"
#include "frame_api/program_folders.h"

namespace vx::base {
class TProfileIniFile;
}

namespace vx::app {

struct TQuillmarkSettings;

class IMainFrame {
public:
    virtual ~IMainFrame() = default;

    // The one way to change the page.
    virtual void GotoPage(int PageIndex, bool SkipEnterAction, bool SkipLeaveProcessing) = 0;
    virtual int ActivePageIndex() const = 0;
    // The re-entry guard of long actions.
    virtual bool IsBusy() const = 0;
    virtual bool IsPortable() const = 0;
    virtual bool IsAdmin() const = 0;
    // The settings file; null when the start did not get as far as opening it.
    virtual vx::base::TProfileIniFile* SettingsFile() = 0;
    virtual TQuillmarkSettings& Settings() = 0;
    // The program's folders as the start found them; a stand-in that names none gives empty ones.
    virtual const TProgramFolders& Folders() const {
        static const TProgramFolders none;
        return none;
    }

    // ---- message boxes; modal results 6 Yes, 7 No, 1 OK, 2 Cancel ----
    virtual int ShowMessageDialog(const QString& /*Header*/, const QString& /*Text*/,
                                  vx::ui::tIconName /*Icon*/, vx::ui::tButtons /*Buttons*/) {
        return vx::ui::mrCancel;
    }
    virtual int AskQuestion(const QString& /*Text*/) { return vx::ui::mrNo; }
    virtual void ShowInfoMessage(const QString& /*Text*/) {}
    virtual void ShowWarningMessage(const QString& /*Text*/) {}
    virtual int AskWarningQuestion(const QString& /*Text*/) { return vx::ui::mrNo; }
    virtual void ShowErrorMessage(const QString& /*Text*/) {}
    // Without Force a message the user switched off gives ResultWhenSuppressed unshown.
    virtual int AskQuestionOnce(const QString& /*Text*/, int /*MessageID*/,
                                int ResultWhenSuppressed, bool /*AutoClose*/ = false,
                                int /*AutoCloseSeconds*/ = 30, int /*AutoCloseResult*/ = 7,
                                bool /*Force*/ = false) {
        return ResultWhenSuppressed;
    }
    virtual void ShowInfoOnce(const QString& /*Text*/, int /*MessageID*/, bool /*AutoClose*/ = false,
                              int /*AutoCloseSeconds*/ = 30) {}
    virtual int AskYesNoCancel(const QString& /*Text*/, const QString& /*YesCaption*/,
                               const QString& /*NoCaption*/, const QString& /*CancelCaption*/,
                               bool& Yes, bool& No, bool& Cancel) {
        Yes = No = false;
        Cancel = true;
        return vx::ui::mrCancel;
    }

    // ---- logbook and log file; Kind 0 plain, 1 warning, 2 error ----
    virtual void AddLogEntryEx(const QString& /*Msg*/, int /*ImageIndex*/, const QString& /*Detail*/,
                               bool /*WithDetail*/, bool /*WithTimestamp*/, int /*Kind*/) {}
    void AddLogEntry(const QString& Msg, const QString& Detail = QString(), bool WithDetail = false,
                     bool WithTimestamp = false, int Kind = 0) {
        AddLogEntryEx(Msg, -1, Detail, WithDetail, WithTimestamp, Kind);
    }

    // ---- progress area ----
    virtual void ResetProgressControls() {}
    virtual QString GetRemainingTimeText(double /*Percent*/) { return QString(); }

    // ---- elevated restart: a feature registers what a restarted process repeats for its action
    // name ("upd", "tsq", "OPF", "RCM", "CPI", "RWT"), then restarts with that name. False when
    // the restart did not come about; the program then runs on.
    virtual void RegisterElevationAction(const QString& /*Name*/, std::function<void()> /*Action*/) {}
    virtual bool RestartElevatedFor(const QString& /*Action*/) { return false; }

    // Opens a document or an http/https address with the desktop.
    virtual void OpenWithShell(const QString& /*Target*/) {}

    // Shows Folder on the file-manager page and selects FileName there (optionally switching to
    // that page); nothing for a folder that does not exist.
    virtual void ShowFolderInExplorer(const QString& /*Folder*/, const QString& /*FileName*/,
                                      bool /*SwitchPage*/) {}
    // Whether FileName lies in or below one of the folders the program keeps from automatic
    // choices (system, program and settings folders); a stand-in protects nothing.
    virtual bool InImportantFolder(const QString& /*FileName*/) const { return false; }
};

}  // namespace vx::app
