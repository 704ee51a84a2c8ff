#pragma once
// The fifteen pages of the main pager: index, control name, tab image, caption, tab hint, level
// and whether the page has a description panel, with the description texts.
#include <QString>
#include <QStringList>

#include <array>

namespace vx::app {

enum TPageIndex : int {
    pgHome = 0,
    pgExplorer = 1,
    pgOnlineTraces = 2,
    pgRegistryCleaner = 3,
    pgPlugins = 4,
    pgDiskAndPartition = 5,
    pgDirectories = 6,
    pgDuplicateFinder = 7,
    pgTreesize = 8,
    pgADSScanner = 9,
    pgSecureZones = 10,
    pgMobileUsage = 11,
    pgTaskPlaner = 12,
    pgLogbook = 13,
    pgSettings = 14,
};
constexpr int PageCount = 15;

// TCategoryManager of a page, as the window keeps one per page.
struct TCategoryManager {
    int RookieExpertProGen = 0;  // 0 beginner, 1 experienced, 2 expert, 3 general
    bool bHasPanelInfo = false;
};

struct TPageInfo {
    const char* ControlName;   // "aopHome", ...
    int TabImage;              // -1: none
    const char* Caption;       // with "&" before the accelerator letter
    const char* Hint;
    int Level;
    bool HasPanel;
    const char* DescriptionItem;  // item name in the description container
    bool TabVisible;
};

const std::array<TPageInfo, PageCount>& PageTable();
// The description panel's text of a page (HTML); empty for pages without one.
QString PageDescriptionText(int index);
// A caption without its accelerator marks.
QString StripAccelerator(const QString& caption);

// The go-to actions of the action manager ("GotoCategory"): caption, target page and hint.
struct TGotoAction {
    const char* Name;
    const char* Caption;
    int Page;
    bool EnabledAtDesign;
    const char* Hint = nullptr;  // the action's hint where the Parts give one
};
const std::array<TGotoAction, 13>& GotoActions();

// The actions a hotkey can run, by item index: "Keine", "De-/aktivieren", "Online-Spuren",
// "Verzeichnisliste", "Online-Profil", "Plugin-Profil", and "Sichere Löschzonen" only while the
// zones page's tab is visible.
QStringList HotKeyActionItems(bool ZonesTabVisible);

}  // namespace vx::app
