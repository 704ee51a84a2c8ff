#pragma once
// Page 11: an installed copy writes a portable copy of itself (app/portable_copy.h) and can give
// up its stored builds to save space.
#include <QString>

#include <functional>

#include "frame_api/main_page.h"
#include "app/portable_copy.h"

class QLabel;
class QPushButton;
class QRadioButton;

namespace vx::app {

// What the page asks of the frame beyond IMainFrame; the frame fills these in.
struct TMobileUsageHooks {
    // The folder picker; empty when cancelled.
    std::function<QString()> ChooseFolder;
    // Begin (true) or end (false) of the logged action with its progress display.
    std::function<void(bool)> BeginEndAction;
    std::function<void(int)> Progress;                // percent, -1 indeterminate
    std::function<void(const QString&)> CurrentAction;  // empty clears it
    std::function<QString()> SettingsFile;            // Rirozere.ini of this copy
    std::function<void(bool)> SetPageEnabled;
    std::function<void(bool)> SetBusy;
};

class TMobileUsagePage : public TMainPage {
    Q_OBJECT
public:
    explicit TMobileUsagePage(IMainFrame& frame, QWidget* parent = nullptr);

    TMobileUsageHooks Hooks;
    QRadioButton* rbTarget32Bit = nullptr;
    QRadioButton* rbTarget64BIT = nullptr;
    QPushButton* btnCreateUSBVersion = nullptr;
    QPushButton* btnClearVer32 = nullptr;
    QPushButton* btnClearVer64 = nullptr;

    // Updates the portable-copy choices from the stored builds.
    void CheckStoredPortableBuilds();
    void btnCreateUSBVersionClick();
    void btnClearVer32Click() { clearBuild(TPortableBuild::Bit32); }
    void btnClearVer64Click() { clearBuild(TPortableBuild::Bit64); }
    // The copy routine; its result (also when it did not run: Ok false, no folder).
    TPortableCopyResult CreatePortableVersion();

private:
    void clearBuild(TPortableBuild Build);
};

}  // namespace vx::app
