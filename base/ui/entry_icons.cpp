#include "base/ui/entry_icons.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QMimeType>
#include <QMutexLocker>
#include <QStyle>

namespace vx::ui {

TEntryKind EntryKindOf(const QString& Path) {
    struct stat st {};
    if (Path.isEmpty() || ::lstat(QFile::encodeName(Path).constData(), &st) != 0)
        return TEntryKind::Gone;
    if (S_ISDIR(st.st_mode)) return TEntryKind::Folder;
    if (S_ISREG(st.st_mode)) return TEntryKind::File;
    if (S_ISLNK(st.st_mode)) return TEntryKind::Link;
    if (S_ISFIFO(st.st_mode)) return TEntryKind::Pipe;
    if (S_ISSOCK(st.st_mode)) return TEntryKind::Socket;
    return TEntryKind::Device;
}

TEntryIconProvider::TEntryIconProvider(const QStyle& Style) {
    // Folder icons of the theme only: a folder's own icon setting would be read from inside it.
    setOptions(DontUseCustomDirectoryIcons);
    const auto pick = [&](const char* theme, QStyle::StandardPixmap standard) {
        const QIcon themed = QIcon::fromTheme(QString::fromLatin1(theme));
        return themed.isNull() ? Style.standardIcon(standard) : themed;
    };
    folder_ = pick("folder", QStyle::SP_DirIcon);
    file_ = pick("text-x-generic", QStyle::SP_FileIcon);
    link_ = pick("inode-symlink", QStyle::SP_FileLinkIcon);
    drive_ = pick("drive-harddisk", QStyle::SP_DriveHDIcon);
    computer_ = pick("computer", QStyle::SP_ComputerIcon);
}

QIcon TEntryIconProvider::icon(IconType Type) const {
    switch (Type) {
        case Folder:
            return folder_;
        case Drive:
            return drive_;
        case Computer:
            return computer_;
        case File:
            return file_;
        default:
            return QAbstractFileIconProvider::icon(Type);
    }
}

QIcon TEntryIconProvider::themed(const QString& Name, const QIcon& Fallback) const {
    if (Name.isEmpty()) return Fallback;
    const QMutexLocker hold(&lock_);
    auto found = icons_.constFind(Name);
    if (found != icons_.constEnd()) return found->isNull() ? Fallback : *found;
    const QIcon icon = QIcon::fromTheme(Name);
    icons_.insert(Name, icon);
    return icon.isNull() ? Fallback : icon;
}

QIcon TEntryIconProvider::icon(const QFileInfo& Info) const {
    switch (EntryKindOf(Info.filePath())) {
        case TEntryKind::Folder:
            return Info.filePath() == QLatin1String("/") ? drive_ : folder_;
        case TEntryKind::Link:
            return link_;
        case TEntryKind::Pipe:
            return themed(QStringLiteral("inode-fifo"), file_);
        case TEntryKind::Socket:
            return themed(QStringLiteral("inode-socket"), file_);
        case TEntryKind::Device:
            return themed(QStringLiteral("inode-blockdevice"), file_);
        case TEntryKind::Gone:
            return file_;
        case TEntryKind::File:
            break;
    }
    const QList<QMimeType> byName = mimes_.mimeTypesForFileName(Info.fileName());
    if (byName.isEmpty()) return file_;
    return themed(byName.first().iconName(), themed(byName.first().genericIconName(), file_));
}

QString TEntryIconProvider::type(const QFileInfo& Info) const {
    switch (EntryKindOf(Info.filePath())) {
        case TEntryKind::Folder:
            return Info.filePath() == QLatin1String("/") ? QStringLiteral("Laufwerk")
                                                         : QStringLiteral("Ordner");
        case TEntryKind::Link:
            return QStringLiteral("Verknüpfung");
        case TEntryKind::Pipe:
            return QStringLiteral("Pipe");
        case TEntryKind::Socket:
            return QStringLiteral("Socket");
        case TEntryKind::Device:
            return QStringLiteral("Gerät");
        case TEntryKind::Gone:
        case TEntryKind::File:
            break;
    }
    const QList<QMimeType> byName = mimes_.mimeTypesForFileName(Info.fileName());
    if (byName.isEmpty()) return QStringLiteral("Datei");
    const QString comment = byName.first().comment();
    return comment.isEmpty() ? byName.first().name() : comment;
}

}  // namespace vx::ui
