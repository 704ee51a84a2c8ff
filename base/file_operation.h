#pragma once
// Copying, moving, renaming and deleting lists of files and folders the way a file manager does:
// wildcards in the last path part, target folders created on request, conflicts answered by the
// user (replace, skip, keep both) or renamed automatically, deletion for good or into the Trash,
// progress with cancel. Everything the user is asked goes through FileOpInteraction, so the dialogs
// live with the caller (base/ui) and this part runs without windows.
//
// Nothing is lost on the way: a replaced file is swapped in only once its new content is complete,
// a moved item leaves its source only after it has fully arrived, and a folder is never replaced by
// a file (nor the other way round).
#include <QString>
#include <QStringList>

namespace vx::base {

enum class FileOpKind { Copy, Move, Delete, Rename };

struct FileOpOptions {
    bool allowUndo = false;          // deletes go to the Trash
    bool filesOnly = false;          // wildcards match files only
    bool multipleDests = false;      // one target path per source line
    bool noConfirmation = false;     // no questions: conflicts replace, deletes need no "yes"
    bool noConfirmNewDir = false;    // missing target folders are made without asking
    bool renameOnCollision = false;  // a target that exists gets "name - Kopie.ext"
    bool silent = false;             // no progress display (the interaction decides)
    bool simpleProgress = false;     // progress without item names (the interaction decides)
};

enum class ConflictChoice { Replace, Skip, KeepBoth, Cancel };
enum class ErrorChoice { Retry, Skip, Cancel };

class FileOpInteraction {
  public:
    virtual ~FileOpInteraction() = default;
    // Before deleting: true goes on.
    virtual bool ConfirmDelete(const QStringList& items, bool toTrash) = 0;
    // A target folder is missing: true creates it.
    virtual bool ConfirmCreateFolder(const QString& folder) = 0;
    // The target exists. Replace for two folders means merging them. Setting applyToAll answers
    // every later conflict the same way.
    virtual ConflictChoice ResolveConflict(const QString& source, const QString& target,
                                           bool folders, bool& applyToAll) = 0;
    // A step failed; message is plain text.
    virtual ErrorChoice ReportError(const QString& message) = 0;
    // The Trash cannot take the item (no Trash on its volume): true deletes it for good.
    virtual bool ConfirmDeleteWithoutTrash(const QString& path) = 0;

    virtual void BeginProgress(qint64 totalBytes, int totalItems) {
        (void)totalBytes;
        (void)totalItems;
    }
    // Returns false to cancel the rest of the work.
    virtual bool Progress(const QString& item, qint64 doneBytes, qint64 totalBytes) {
        (void)item;
        (void)doneBytes;
        (void)totalBytes;
        return true;
    }
    virtual void EndProgress() {}
};

struct FileOpResult {
    bool succeeded = false;   // everything done, no error, nothing cancelled or skipped
    bool anyAborted = false;  // the user cancelled the whole or a part of the work
    QStringList errors;       // one plain German text per failed step
};

// sources: one path per line (blanks and commas are part of the path; empty lines are ignored).
// destinations: a folder for Copy and Move; with multipleDests (and always for Rename) one target
// path per source line. Delete ignores destinations.
FileOpResult RunFileOperation(FileOpKind kind, const QStringList& sources,
                              const QStringList& destinations, const FileOpOptions& options,
                              FileOpInteraction& interaction);

// "name - Kopie.ext", then "name - Kopie (2).ext" and so on: the first name not taken in folder.
QString CollisionFreeName(const QString& folder, const QString& name);

}  // namespace vx::base
