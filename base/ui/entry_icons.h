#pragma once
// Icons and type texts of every file list the suite shows (the file-manager page, each file
// dialog), decided from an entry's name and what lstat says of it, never from its content. The
// models ask on the GUI thread as entries come and go; opening an entry there would hang the window
// on a pipe another user swaps into a shown folder, and would read, with root's rights, whatever
// file a planted link leads to.
#include <QAbstractFileIconProvider>
#include <QHash>
#include <QIcon>
#include <QMimeDatabase>
#include <QMutex>
#include <QString>

class QStyle;

namespace vx::ui {

// What lstat says an entry is; a link is a link, wherever it leads.
enum class TEntryKind { Gone, Folder, File, Link, Pipe, Socket, Device };
TEntryKind EntryKindOf(const QString& Path);

class TEntryIconProvider : public QAbstractFileIconProvider {
  public:
    // Made on the GUI thread: the style's icons stand in where the icon theme has none, and a
    // style must not be asked from the models' gathering threads.
    explicit TEntryIconProvider(const QStyle& Style);

    QIcon icon(IconType Type) const override;
    QIcon icon(const QFileInfo& Info) const override;
    // "Ordner", "Verknüpfung", "Pipe", "Socket", "Gerät"; a file's type from its name ("Datei"
    // where the name says nothing); "Laufwerk" for the root.
    QString type(const QFileInfo& Info) const override;

  private:
    QIcon themed(const QString& Name, const QIcon& Fallback) const;

    QMimeDatabase mimes_;
    // Asked from the models' gathering threads and the GUI thread alike.
    mutable QMutex lock_;
    mutable QHash<QString, QIcon> icons_;
    QIcon folder_, file_, link_, drive_, computer_;
};

}  // namespace vx::ui
