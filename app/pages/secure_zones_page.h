#pragma once
// The secure-zones page: shows the zones and the two exception lists of TZoneList, edits them
// through its buttons, the zone dialog and the lists' context menu, saves the three files after
// every change and lets a running zone monitor reload them.
#include <QString>

#include "app/frame/companions.h"
#include "frame_api/main_page.h"
#include "app/zones_model.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;

namespace vx::app {

class TfmDefSecureZone;

class TSecureZonesPage : public TMainPage {
    Q_OBJECT
  public:
    explicit TSecureZonesPage(IMainFrame& frame, QWidget* parent = nullptr);

    // The exception files default to the zone file's folder; set them where they lie elsewhere.
    void SetZoneFiles(const QString& ZoneFileName, const QString& IgnoreFileName,
                      const QString& IgnoreAppName);
    // Fills the page from the files; True when the zone file was read.
    bool LoadZones(const QString& FileName);
    // Writes the zone file and both exception files (never in the portable copy). A file that
    // cannot be written is reported; the result is then False.
    bool SaveZones(const QString& FileName);
    void SaveZonesAndNotifyMonitor(bool StartMonitor);
    bool IsZoneMonitorRunning(bool StartIfNotRunning) {
        return FCompanions.IsZoneMonitorRunning(StartIfNotRunning);
    }
    bool StartZoneMonitor() { return FCompanions.StartZoneMonitor(); }
    bool StopZoneMonitor() { return FCompanions.StopZoneMonitor(); }

    void AddSecureZone(const QString& Description, const QString& Folder, const QString& Mask,
                       int ImageIndex);
    void AddSecureZoneDialog(const QString& DefaultPath);
    void EditSecureZone();
    int SuggestSecureZones();

    // ---- handlers
    void btnSuggestSecureZonesClick() { SuggestSecureZones(); }
    void btnAddZoneClick() { AddSecureZoneDialog(QString()); }
    void btnDeleteZoneClick();
    void btnEditZoneClick() { EditSecureZone(); }
    void hlbSecureZoneDblClick() { EditSecureZone(); }
    void btnStartWipezoneClick() { SaveZonesAndNotifyMonitor(true); }
    void AdvGlowButton2Click();  // "Anwendung in Liste übernehmen"
    void AdvGlowButton3Click();  // "Datei bzw. Dateimaske in Liste übernehmen"
    void edtPartitialAppNameKeyUp(int Key);
    void edtSecureZoneIgnoreMaskKeyUp(int Key);
    void lbDontTouchThisAppsClick();
    void lbDontTouchThisFilesClick();
    void cbAutorunWipezoneAnchorClick() {}
    void cbAutorunWipezoneAnchorEnter() {}
    // "Löschen" of an exception list's context menu.
    void mnu1Click(QListWidget* List);

    void ApplySettings(const TQuillmarkSettings& Settings) override;
    void CollectSettings(TQuillmarkSettings& Settings) const override;

    TZoneList& Zones() { return FZones; }
    TCompanions& Companions() { return FCompanions; }

    QLabel* lblTitle = nullptr;
    QPushButton* btnSuggestSecureZones = nullptr;
    QPushButton* btnAddZone = nullptr;
    QPushButton* btnDeleteZone = nullptr;
    QPushButton* btnEditZone = nullptr;
    QPushButton* btnStartWipezone = nullptr;
    QListWidget* hlbSecureZone = nullptr;
    QCheckBox* cbAutorunWipezone = nullptr;
    QCheckBox* cbSecureZoneMinimize = nullptr;
    QCheckBox* cbSecureZoneShowBalloon = nullptr;
    QListWidget* lbDontTouchThisFiles = nullptr;
    QListWidget* lbDontTouchThisApps = nullptr;
    QLabel* elblSecureZoneIgnoreThisApp = nullptr;
    QLabel* elbSecureZoneIgnoreThisFile = nullptr;
    QLineEdit* jpeSecureZoneIgnoreThisApp = nullptr;
    QToolButton* btnBrowseIgnoreThisApp = nullptr;
    QLineEdit* edtPartitialAppName = nullptr;
    QPushButton* AdvGlowButton2 = nullptr;
    QLineEdit* edtSecureZoneIgnoreMask = nullptr;
    QPushButton* AdvGlowButton3 = nullptr;

  private:
    void buildLayout();  // secure_zones_layout.cpp
    void refreshZoneList(int Select = -1);
    void refreshExceptionLists();
    // Saves; then, only when the monitor runs, lets it reload. Never starts it.
    void saveAndNotifyIfRunning();
    // Steps shared by the new and the edit dialog: the entries, checked. False: stop.
    bool takeDialogInput(TfmDefSecureZone& Dialog, QString& Description, QString& Folder,
                         QString& Mask);
    void showPathLabel(QLabel* Label, const QString& Text);
    void browseApplication();

    TZoneList FZones;
    TCompanions FCompanions;
};

}  // namespace vx::app
