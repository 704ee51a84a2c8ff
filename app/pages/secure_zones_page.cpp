#include "app/pages/secure_zones_page.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "app/pages/def_secure_zone.h"
#include "frame_api/settings_model.h"
#include "app/zone_suggestions.h"
#include "base/ui/yes_no_dlg.h"

namespace vx::app {

using namespace vx::ui;

namespace {

const QString kZoneBoxCaption = QStringLiteral("Vellumtrex Wipezone");

// The system's message box of the zone dialog, as the suite's dialog; the text is plain.
int zoneBox(QWidget* owner, const QString& text, tButtons buttons) {
    QString html = text.toHtmlEscaped();
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))
        .replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    TfmYesNoDlg dlg(owner);
    dlg.setWindowModality(Qt::ApplicationModal);
    dlg.ShowUserMessage(kZoneBoxCaption, html, tIconName::inError, buttons, false);
    return dlg.ShowModal();
}

}  // namespace

TSecureZonesPage::TSecureZonesPage(IMainFrame& frame, QWidget* parent)
    : TMainPage(frame, pgSecureZones, parent), FCompanions(frame) {
    buildLayout();
}

void TSecureZonesPage::SetZoneFiles(const QString& ZoneFileName, const QString& IgnoreFileName,
                                    const QString& IgnoreAppName) {
    FZones.SetFiles(ZoneFileName, IgnoreFileName, IgnoreAppName);
}

// ---- files

bool TSecureZonesPage::LoadZones(const QString& FileName) {
    if (FZones.IgnoreFileName().isEmpty() || FZones.ZoneFileName() != FileName) {
        const QString folder = QFileInfo(FileName).path() + QLatin1Char('/');
        FZones.SetFiles(FileName, folder + QStringLiteral("SecureFileWL.lst"),
                        folder + QStringLiteral("SecureAppWL.lst"));
    }
    const bool read = FZones.Load();
    refreshZoneList();
    refreshExceptionLists();
    return read;
}

bool TSecureZonesPage::SaveZones(const QString& FileName) {
    if (frame_.IsPortable()) return false;
    QString error;
    if (FZones.Save(FileName, &error)) return true;
    frame_.AddLogEntry(error, QString(), false, true, 2);
    frame_.ShowErrorMessage(error.toHtmlEscaped());
    return false;
}

void TSecureZonesPage::SaveZonesAndNotifyMonitor(bool StartMonitor) {
    SaveZones(FZones.ZoneFileName());
    if (IsZoneMonitorRunning(StartMonitor) && StartZoneMonitor()) FCompanions.SendZoneReload();
}

void TSecureZonesPage::saveAndNotifyIfRunning() {
    SaveZones(FZones.ZoneFileName());
    // The files are written already; only a monitor that runs is asked to read them again.
    if (IsZoneMonitorRunning(false) && StartZoneMonitor()) FCompanions.SendZoneReload();
}

// ---- zones

void TSecureZonesPage::AddSecureZone(const QString& Description, const QString& Folder,
                                     const QString& Mask, int ImageIndex) {
    if (!FZones.AddZone(Description, Folder, Mask, ImageIndex)) return;
    refreshZoneList(FZones.Count() - 1);
    saveAndNotifyIfRunning();
}

bool TSecureZonesPage::takeDialogInput(TfmDefSecureZone& Dialog, QString& Description,
                                       QString& Folder, QString& Mask) {
    Description = Dialog.edtDescription->text();
    if (Description.isEmpty()) Description = QStringLiteral("Sichere Zone");
    const QString entered = Dialog.dedtDirectory->text();
    const QFileInfo folder(entered);
    if (entered.isEmpty() || !folder.isDir()) {
        zoneBox(
            this,
            QStringLiteral("Das angegebene Verzeichnis %1 existiert nicht!\n\r\nBitte geben Sie "
                           "einen gültigen Pfad an!")
                .arg(entered),
            dbOK);
        return false;
    }
    // The monitor compares whole paths: the zone names its folder absolutely.
    Folder = QDir::cleanPath(folder.absoluteFilePath());
    Mask = Dialog.edtMask->text();
    if (Mask.isEmpty() &&
        zoneBox(this,
                QStringLiteral("Sie haben keine Dateimaske angegeben!\r\nSoll Vellumtrex Sichere "
                               "Löschzone alle Löschoperationen für die Sichere Löschzone "
                               "abfangen?"),
                dbYesNo) != mrYes)
        return false;
    return true;
}

void TSecureZonesPage::AddSecureZoneDialog(const QString& DefaultPath) {
    TfmDefSecureZone dialog(window());
    if (!DefaultPath.isEmpty()) dialog.dedtDirectory->setText(DefaultPath);
    if (dialog.ShowModal() != 1) return;
    QString description, folder, mask;
    if (!takeDialogInput(dialog, description, folder, mask)) return;
    AddSecureZone(description, folder, mask, TZoneList::UserZoneImageIndex);
}

void TSecureZonesPage::EditSecureZone() {
    const int index = hlbSecureZone->currentRow();
    if (index < 0 || index >= FZones.Count()) return;
    const TZoneEntry zone = FZones.Zones().at(index);
    TfmDefSecureZone dialog(window());
    dialog.edtDescription->setText(zone.Description);
    dialog.dedtDirectory->setText(zone.Folder());
    dialog.edtMask->setText(zone.Mask());
    if (dialog.ShowModal() != 1) return;
    QString description, folder, mask;
    if (!takeDialogInput(dialog, description, folder, mask)) return;
    if (!FZones.ReplaceZone(index, description, folder, mask)) return;
    refreshZoneList(index);
    saveAndNotifyIfRunning();
}

void TSecureZonesPage::btnDeleteZoneClick() {
    const int index = hlbSecureZone->currentRow();
    if (!FZones.DeleteZone(index)) return;
    refreshZoneList(std::min(index, FZones.Count() - 1));
    saveAndNotifyIfRunning();
}

int TSecureZonesPage::SuggestSecureZones() {
    int found = 0;
    for (const TZoneSuggestion& candidate : ZoneSuggestionCandidates()) {
        if (candidate.NeedsFolder && !QFileInfo(candidate.Folder).isDir()) continue;
        AddSecureZone(candidate.Description, candidate.Folder, candidate.Mask,
                      candidate.ImageIndex);
        ++found;
    }
    return found;
}

// ---- exception lists

void TSecureZonesPage::AdvGlowButton2Click() {
    if (!FZones.AddAppException(jpeSecureZoneIgnoreThisApp->text(), edtPartitialAppName->text()))
        return;
    refreshExceptionLists();
    saveAndNotifyIfRunning();
}

void TSecureZonesPage::AdvGlowButton3Click() {
    if (!FZones.AddFileException(edtSecureZoneIgnoreMask->text())) return;
    refreshExceptionLists();
    saveAndNotifyIfRunning();
}

void TSecureZonesPage::edtPartitialAppNameKeyUp(int Key) {
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && !edtPartitialAppName->text().isEmpty())
        AdvGlowButton2Click();
}

void TSecureZonesPage::edtSecureZoneIgnoreMaskKeyUp(int Key) {
    if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) &&
        !edtSecureZoneIgnoreMask->text().isEmpty())
        AdvGlowButton3Click();
}

void TSecureZonesPage::lbDontTouchThisAppsClick() {
    QListWidgetItem* item = lbDontTouchThisApps->currentItem();
    showPathLabel(elblSecureZoneIgnoreThisApp, item ? item->text() : QString());
}

void TSecureZonesPage::lbDontTouchThisFilesClick() {
    QListWidgetItem* item = lbDontTouchThisFiles->currentItem();
    showPathLabel(elbSecureZoneIgnoreThisFile, item ? item->text() : QString());
}

void TSecureZonesPage::mnu1Click(QListWidget* List) {
    TExceptionList* list = nullptr;
    QLabel* label = nullptr;
    if (List == lbDontTouchThisApps) {
        list = &FZones.AppExceptions();
        label = elblSecureZoneIgnoreThisApp;
    } else if (List == lbDontTouchThisFiles) {
        list = &FZones.FileExceptions();
        label = elbSecureZoneIgnoreThisFile;
    } else {
        return;
    }
    if (!TZoneList::DeleteException(*list, List->currentRow())) return;
    refreshExceptionLists();
    showPathLabel(label, QString());
    saveAndNotifyIfRunning();
}

// ---- settings

void TSecureZonesPage::ApplySettings(const TQuillmarkSettings& Settings) {
    cbAutorunWipezone->setChecked(Settings.AutoSecureZone);
    cbSecureZoneMinimize->setChecked(Settings.SecureZoneMinimize);
    cbSecureZoneShowBalloon->setChecked(Settings.SecureZoneShowBalloon);
}

void TSecureZonesPage::CollectSettings(TQuillmarkSettings& Settings) const {
    Settings.AutoSecureZone = cbAutorunWipezone->isChecked();
    Settings.SecureZoneMinimize = cbSecureZoneMinimize->isChecked();
    Settings.SecureZoneShowBalloon = cbSecureZoneShowBalloon->isChecked();
}

}  // namespace vx::app
