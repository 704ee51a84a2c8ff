#include "app/pages/registry_cleaner_page.h"

#include <QFile>
#include <QSaveFile>

#include "app/settings_model.h"
#include "base/registry.h"

namespace vx::app {

namespace {
const char* const kBackupName = "RegBackup.xml";
}

TRegistryCleanerPage::TRegistryCleanerPage(IMainFrame& frame, QWidget* parent)
    : TMainPage(frame, pgRegistryCleaner, parent) {}

void TRegistryCleanerPage::SetUserLevelMasks() {
    FRookieBitField = (1 << 5) | (1 << 6) | (1 << 7) | (1 << 8) | (1 << 13) | (1 << 15);
    FExperiencedBitField = FRookieBitField | (1 << 1) | (1 << 2) | (1 << 4) | (1 << 9) |
                           (1 << 11) | (1 << 14) | (1 << 16);
    FExpertBitField = -1;
}

bool TRegistryCleanerPage::WriteCreateRestorePoint(bool Enabled) {
    try {
        vx::base::TRegistry reg;
        reg.SetRootKey(vx::base::HKEY_CURRENT_USER);
        if (!reg.OpenKey(QStringLiteral("\\Software\\Vellumtrex\\Quillmark\\General"), true))
            return false;
        reg.WriteInteger(QStringLiteral("Create RP"), Enabled ? 1 : 0);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TRegistryCleanerPage::LoadRegistryBackup(const QString& UserDataFolder) {
    QFile file(UserDataFolder + QLatin1String(kBackupName));
    if (file.exists() && file.open(QIODevice::ReadOnly)) {
        restoreDocument_ = file.readAll();
        return;
    }
    restoreDocument_ = QByteArrayLiteral("<?xml version=\"1.0\"?>\r\n<Direruri7/>\r\n");
}

bool TRegistryCleanerPage::SaveRegistryBackup(const QString& UserDataFolder) const {
    if (restoreDocument_.isEmpty()) return false;
    QSaveFile file(UserDataFolder + QLatin1String(kBackupName));
    return file.open(QIODevice::WriteOnly) && file.write(restoreDocument_) == restoreDocument_.size() &&
           file.commit();
}

void TRegistryCleanerPage::ApplySettings(const TQuillmarkSettings& settings) {
    FUserDefinedBitField = settings.RegScanSelection;
}

void TRegistryCleanerPage::CollectSettings(TQuillmarkSettings& settings) const {
    settings.RegScanSelection = FUserDefinedBitField;
}

}  // namespace vx::app
