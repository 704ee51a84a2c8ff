#pragma once
// What a page of the main pager may ask of the frame. Pages know the frame only through this
// interface, so a page can be tested with a small stand-in.
#include <QString>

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
    // Information box; with a message id 0 to 99 the user may suppress it for good.
    virtual void ShowInfoMessage(const QString& Text, int MessageId = -1) = 0;
};

}  // namespace vx::app
