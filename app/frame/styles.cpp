// The visual style of the main window: switching it by name, mapping it to the colour scheme, and
// recolouring the controls the style does not reach. Controls are found by their object names, so
// those of pages built later take part as soon as they exist.
#include <QComboBox>
#include <QMultiHash>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabBar>
#include <QToolButton>

#include "app/fm_main.h"
#include "app/frame/office_pager.h"
#include "app/frame/tray.h"
#include "base/profile_ini_file.h"
#include "app/pages/activity_indicator.h"
#include "app/pages/home_page.h"
#include "base/ui/contrast.h"
#include "base/ui/style_manager.h"
#include "base/ui/theme_adaptor.h"

namespace vx::app {

namespace {

const char* const kLevelButtons[3][3] = {
    {"btnRegScanRookie", "btnRoomModerat", "btnDubFinderSimple"},
    {"btnRegScanAdvanced", "btnRoomNormal", "btnDupFinderNormal"},
    {"btnRegScanExpert", "btnRoomAggressiv", "btnDupFinderAdvanced_"},
};
const char* const kSeverityBars[3] = {"pbRegLow", "pbRegMedium", "pbRegHigh"};
const char* const kSeverityLabels[3] = {"lblRegLow", "lblRegMedium", "lblRegHigh"};
const char* const kWhiteFontLabels[] = {"lblBITInfo", "varValueName", "varValue", "varLocation"};
const char* const kLinkLabels[] = {
    "hlblIdentifiedSystem", "sthtmlShredderOnTheInternet", "lblLink", "lblRegScanner",
    "hstDescriptionText", "hlblGotoDupFinder", "hlblGotoADSStream", "hlblGotoRegistryScanner",
    "hlblGotoRegistryScanner2", "hlblGotoHome", "hlblSeeAlsoPageFile",
    "hlblInfoDeletionMethodFreespace", "hlblMethodPartition", "HTMLabel6",
    "hlblSettingsQuarantineRegScanner", "hlblSettingsRegScanner", "btnTo1", "lblNewversion",
    "HTMLabel9", "HTMLabel5", "Label4", "HTMLabel10", "cbSSDTrimAfterDelete", "cbAutorunWipezone",
};
const char* const kLinkFontLabels[] = {
    "lblShowDirectoryLogfile", "helpFast", "Label76", "helpBSI2011VS", "helpDOD", "lbl22", "lbl21",
    "helpGutmann", "Label7", "Label18", "Label5", "Label16", "Label17", "Label72",
};
const char* const kImageButtons[] = {
    "btnSelect", "SpeedButton2", "SpeedButton3", "btnReduce", "SpeedButton6",
    "btnLoadOnlineProfile", "btnSaveOnlineProfile", "btnErhalten", "btnToShredderList",
    "btnShowScanDetails", "btnShowSummary", "btnReset", "btnStartScan", "btnRepair",
    "btnSaveRegistryScannerProfil", "btnLoadRegistryScannerProfil", "btnRestoreQuarantine",
    "btnRefreshQuarantine", "btnSelectAll", "btnDeselect", "btnInvertSelection", "btnExpand",
    "btnCollaps", "btnLoadPluginProfile", "btnSavePluginProfile", "btnAdd", "btnDelete",
    "btnEditFilter", "btnCheck", "btnUncheck", "btnLoad", "btnSave", "btnInteligentSelection",
    "btnDFDeselectall", "btnDFExecute", "btnAnalyze", "btnUnselectADS", "btnStartADSScan",
    "btnSuggestSecureZones", "btnAddZone", "btnEditZone", "btnDeleteZone",
    "btnSearchPluginsFromInternet", "btnReloadPlugins",
};

void setRole(QWidget* w, QPalette::ColorRole role, const QColor& color) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Active, role, color);
    pal.setColor(QPalette::Inactive, role, color);
    w->setPalette(pal);
}

// A scheme's text colour, shifted where the style's ground would swallow it: the schemes were made
// for one ground each, and the styles mapped to them differ.
void setTextRole(QWidget* w, QPalette::ColorRole role, const QColor& color) {
    setRole(w, role, vx::ui::ReadableOn(color, w->palette().color(w->backgroundRole())));
}

void glass(QWidget* w, const QColor& color) {
    w->setProperty("vxSchemeColor", color);
    // Black letters, except on a face too dark for them.
    const bool black = vx::ui::ContrastRatio(Qt::black, color) >= 4.5;
    w->setStyleSheet(QStringLiteral("background-color:%1;color:%2;")
                         .arg(color.name(), black ? QStringLiteral("black") : QStringLiteral("white")));
}

}  // namespace

void TfmMain::SetActiveStyle(const QString& Value) {
    if (Value == FActiveStyle) return;
    FNeedsThirdPartyAdaption = true;
    FActiveStyle = Value;
    // A style that is not loaded leaves the look as it is; the name is kept all the same. The one
    // the program block put in force before any window existed is not put in force again: that
    // would polish every control of every page a second time, at each start.
    if (vx::ui::TStyleManager::ActiveStyleName() != Value) vx::ui::TStyleManager::TrySetStyle(Value);
    vx::ui::TThemeAdaptor::AdaptAdvOfficeHint();
    FTray->RecreatePopUp();
    for (auto* box : findChildren<QComboBox*>(QStringLiteral("cbBoxSkins")))
        box->setCurrentIndex(box->findText(Value));
    // The switch is seen at once, and a window not shown yet is adapted now as well: the window's
    // one sheet is then in force before its controls are first polished (by the placement's
    // layout or the show), which do not need to be polished a second time for it.
    adaptToStyleIfNeeded();
    // The companion programs read the choice from the settings file when they start: it is kept
    // at once, not only when the program ends.
    if (FIniFileReaded && FiniFile) {
        FSettings.Style = Value;
        try {
            FiniFile->WriteString(QStringLiteral("Settings"), QStringLiteral("Style"), Value);
        } catch (const std::exception&) {
            // Written again with all settings at the end; the companions keep the old style.
        }
    }
}

void TfmMain::adaptToStyleIfNeeded() {
    if (!FNeedsThirdPartyAdaption) return;
    // The style's colours first, so that the scheme's fixed colours land on top of them.
    vx::ui::TThemeAdaptor::AdaptFormToCurrentTheme(this);
    TShredderStyle scheme = ShredderStyle;
    StyleNameToShredderStyle(FActiveStyle, scheme);
    SetShredderStyle(scheme);
    FNeedsThirdPartyAdaption = false;
}

void TfmMain::SetShredderStyle(TShredderStyle Value) {
    ShredderStyle = Value;
    ApplyShredderStyle(Value);
}

void TfmMain::ApplyShredderStyle(TShredderStyle Scheme) {
    const TSchemeColors colors = SchemeColors(Scheme);
    // One walk over the window's controls serves every name below: a walk per name would visit
    // all controls of all pages a hundred times.
    QMultiHash<QString, QWidget*> byName;
    for (QWidget* w : findChildren<QWidget*>())
        if (!w->objectName().isEmpty()) byName.insert(w->objectName(), w);
    auto named = [&byName](const char* name) { return byName.values(QString::fromLatin1(name)); };

    // 1.
    aopHome->hlblStatusInfo->setText(StatusInfoText(Scheme));
    // 2.
    for (const char* name : kWhiteFontLabels)
        for (QWidget* w : named(name)) setTextRole(w, QPalette::WindowText, Qt::white);
    // 3. Level buttons, the fourth duplicate level, the space maker's switch.
    for (int level = 0; level < 3; ++level)
        for (const char* name : kLevelButtons[level])
            for (QWidget* w : named(name)) glass(w, colors.Levels[level]);
    for (QWidget* w : named("btnDupFinderUserDefined")) glass(w, QColor(0xF7D11A));
    for (QWidget* w : named("btnRoomOn")) glass(w, colors.SwitchOn);
    for (QWidget* w : named("btnRoomOff")) glass(w, colors.SwitchOff);
    // 4., 5.
    for (int i = 0; i < 3; ++i) {
        for (QWidget* w : named(kSeverityBars[i])) {
            w->setProperty("vxSchemeColor", colors.Bars[i]);
            if (auto* bar = qobject_cast<QProgressBar*>(w)) vx::ui::SetProgressFill(bar, colors.Bars[i]);
        }
        for (QWidget* w : named(kSeverityLabels[i]))
            setTextRole(w, QPalette::WindowText, colors.SeverityFont[i]);
    }
    // 6. Links, link-coloured labels; the message boxes read the colour from the scheme.
    for (const char* name : kLinkLabels)
        for (QWidget* w : named(name)) {
            setTextRole(w, QPalette::Link, colors.Link);
            setTextRole(w, QPalette::LinkVisited, colors.Link);
        }
    for (const char* name : kLinkFontLabels)
        for (QWidget* w : named(name)) {
            setTextRole(w, QPalette::WindowText, colors.Link);
            setTextRole(w, QPalette::ButtonText, colors.Link);
        }
    // 7. Tab borders by the level of each page, kept with the tab for its painting.
    QTabBar* tabs = aopMain_noTheming->tabBar();
    for (int page = 0; page < PageCount && page < tabs->count(); ++page) {
        const QColor border = TabBorderColor(FCategoryManagers[size_t(page)].RookieExpertProGen);
        tabs->setTabData(page, border);
        if (QWidget* w = aopMain_noTheming->widget(page)) w->setProperty("tabBorderColor", border);
    }
    // 8.
    for (QWidget* w : named("lblFilter")) setTextRole(w, QPalette::WindowText, colors.FilterLabel);
    for (QWidget* w : named("lblQuarantineDays")) {
        setRole(w, QPalette::WindowText, colors.ParameterFontWhite ? Qt::white : Qt::black);
        w->setProperty("parameterColor", colors.ParameterColor);
    }
    // 9. Indicators, the space maker's bar, the image set of the command buttons.
    for (auto* indicator : aopHome->findChildren<TActivityIndicator*>())
        indicator->SetCircleColor(colors.Indicator);
    if (Scheme == sstyleW10Blue)
        aopHome->pbRoomMaker->setStyleSheet(QStringLiteral("QProgressBar{background:#ECF5FA;}"));
    else if (Scheme == sstyleW10ClearDay)
        aopHome->pbRoomMaker->setStyleSheet(
            QStringLiteral("QProgressBar::chunk{background:#1BA1E2;}"));
    else
        aopHome->pbRoomMaker->setStyleSheet(QString());
    if (Scheme == sstyleW10ClearDay) {
        for (const char* name : {"varValueName", "varValue", "varLocation"})
            for (QWidget* w : named(name)) setTextRole(w, QPalette::WindowText, QColor(0x0588F3));
        for (QWidget* w : named("lblBITInfo")) setRole(w, QPalette::WindowText, Qt::black);
    }
    for (const char* name : kImageButtons)
        for (QWidget* w : named(name)) w->setProperty("buttonImages", colors.ButtonImages);
    // 10.
    aopHome->ResetSearchIndicator();
}

}  // namespace vx::app
