#pragma once
#include <QString>

#include "frame_api/main_page.h"

class QListWidget;

namespace vx::app {

// The system-error scanner's page. The scanner itself is not built yet; what exists here
// is what the frame relies on at start, on page changes and at the end.
class TRegistryCleanerPage : public TMainPage {
    Q_OBJECT
public:
    explicit TRegistryCleanerPage(IMainFrame& frame, QWidget* parent = nullptr);

    // Bit n = grid row n may be ticked at that level.
    int FRookieBitField = 0;
    int FExperiencedBitField = 0;
    int FExpertBitField = 0;
    int FUserDefinedBitField = -1;
    void SetUserLevelMasks();

    bool FAnalyseFinished = false;
    bool FRegScanIgnoreListChanged = false;
    bool FShortCutChanged = false;

    // HKEY_CURRENT_USER "\Software\Vellumtrex\Quillmark\General" "Create RP" = 1 or 0: create a
    // restore point before a repair. False when the value could not be written.
    static bool WriteCreateRestorePoint(bool Enabled);

    void LoadLanguageStrings() {}
    void LoadRegScanIgnoreList() {}
    // False: nothing was saved (the ignore list comes with the scanner).
    bool SaveRegScanIgnoreList(bool /*KeepMemoryList*/) { return false; }
    // The start-menu folders the scanner looks through: sections "SCE0", "SCE1", ... of
    // Rirozere.ini with the keys name (the folder) and a (selected).
    QListWidget* lvShortcuts = nullptr;
    // Reads the sections until the first missing number; folders that no longer exist are
    // skipped (the numbering goes on). Without a settings file the list stays empty.
    void LoadShortcutDirList();
    // Rewrites the sections from the list and clears FShortCutChanged; False when the file could
    // not be written.
    bool SaveShortcutDirList();
    void LoadStatistics() {}
    bool SaveStatistics() { return false; }
    // Page-change processing of the scanner page.
    void SetApplicationStatus(int /*Status*/) {}
    bool CategoryGridFilled() const { return false; }
    void FillCategoryGrid() {}
    void ApplyRegScanMode() {}

    // The registry backup document "RegBackup.xml" in UserDataFolder: loaded (or made empty with
    // its document element) at start, written back at the end.
    void LoadRegistryBackup(const QString& UserDataFolder);
    bool SaveRegistryBackup(const QString& UserDataFolder) const;
    const QByteArray& RegistryBackupDocument() const { return restoreDocument_; }

    void ApplySettings(const TQuillmarkSettings& settings) override;
    void CollectSettings(TQuillmarkSettings& settings) const override;

private:
    QByteArray restoreDocument_;
};

}  // namespace vx::app
