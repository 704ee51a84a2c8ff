#include "app/pages/registry_cleaner_page.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>

#include <sys/stat.h>

#include <cerrno>

#include "frame_api/settings_model.h"
#include "frame_api/users_folder.h"
#include "base/profile_ini_file.h"
#include "base/registry.h"
#include "platform/file_save.h"
#include "platform/ipc.h"

namespace vx::app {

namespace {
const char* const kBackupName = "RegBackup.xml";
}

TRegistryCleanerPage::TRegistryCleanerPage(IMainFrame& frame, QWidget* parent)
    : TMainPage(frame, pgRegistryCleaner, parent) {
    lvShortcuts = new QListWidget(this);
    lvShortcuts->setObjectName(QStringLiteral("lvShortcuts"));
    lvShortcuts->hide();  // shown by the scanner's own page
}

void TRegistryCleanerPage::LoadShortcutDirList() {
    lvShortcuts->clear();
    vx::base::TProfileIniFile* ini = frame_.SettingsFile();
    if (!ini) return;
    for (int n = 0;; ++n) {
        const QString section = QStringLiteral("SCE%1").arg(n);
        if (!ini->SectionExists(section)) break;
        const QString folder = ini->ReadString(section, QStringLiteral("name"), QString());
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) continue;
        auto* item = new QListWidgetItem(folder, lvShortcuts);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ini->ReadBool(section, QStringLiteral("a"), false) ? Qt::Checked
                                                                               : Qt::Unchecked);
    }
}

bool TRegistryCleanerPage::SaveShortcutDirList() {
    vx::base::TProfileIniFile* ini = frame_.SettingsFile();
    if (!ini) return false;
    try {
        ini->BeginUpdate();
        for (const QString& section : ini->ReadSections())
            if (section.startsWith(QLatin1String("SCE"), Qt::CaseInsensitive)) {
                bool number = false;
                section.mid(3).toInt(&number);
                if (number) ini->EraseSection(section);
            }
        for (int i = 0; i < lvShortcuts->count(); ++i) {
            const QString section = QStringLiteral("SCE%1").arg(i);
            ini->WriteString(section, QStringLiteral("name"), lvShortcuts->item(i)->text());
            ini->WriteBool(section, QStringLiteral("a"),
                           lvShortcuts->item(i)->checkState() == Qt::Checked);
        }
        ini->EndUpdate();
    } catch (const std::exception&) {
        return false;
    }
    FShortCutChanged = false;
    return true;
}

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
    // Only a backup that is really not there starts empty; one that cannot even be looked at
    // (no access to the folder) counts as there.
    struct stat st {};
    if (::stat(QFile::encodeName(file.fileName()).constData(), &st) != 0 && errno == ENOENT) {
        restoreDocument_ = QByteArrayLiteral("<?xml version=\"1.0\"?>\r\n<Direruri7/>\r\n");
        return;
    }
    restoreDocument_.clear();
    if (file.open(QIODevice::ReadOnly)) {
        QByteArray bytes = file.readAll();
        if (file.error() == QFileDevice::NoError) restoreDocument_ = std::move(bytes);
    }
    // A backup this run cannot read stays as it is: no document means nothing is written back
    // over it at the end.
    if (restoreDocument_.isEmpty())
        qWarning("%s could not be read: %s", qPrintable(file.fileName()),
                 qPrintable(file.errorString()));
}

bool TRegistryCleanerPage::SaveRegistryBackup(const QString& UserDataFolder) const {
    if (restoreDocument_.isEmpty()) return false;
    // Written by an elevated run, the backup stays the user's; a link at its name is replaced.
    vx::platform::SaveOptions options;
    options.newFileToInvokingUser = true;
    return vx::platform::saveFile(QFile::encodeName(UserDataFolder + QLatin1String(kBackupName)).toStdString(),
                                  restoreDocument_.constData(), static_cast<size_t>(restoreDocument_.size()),
                                  options) == 0;
}

void TRegistryCleanerPage::ApplySettings(const TQuillmarkSettings& settings) {
    FUserDefinedBitField = settings.RegScanSelection;
}

void TRegistryCleanerPage::CollectSettings(TQuillmarkSettings& settings) const {
    settings.RegScanSelection = FUserDefinedBitField;
}

}  // namespace vx::app
