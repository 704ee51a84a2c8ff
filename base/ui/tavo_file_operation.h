#pragma once
// The programs' file operation object: copy, move, rename or delete a list of files and folders
// with progress, confirmation and conflict questions in the suite's dialog, and the Trash for
// deletes that may be undone. The work itself is vx::base::RunFileOperation; this object keeps
// the lists and flags the callers fill and answers its questions with dialogs.
#include <QObject>
#include <QString>
#include <QStringList>

namespace vx::ui {

enum class TTavoOperation { foCopy, foDelete, foMove, foRename };

// Members of TTavoOpFlags, with the values the callers know them by.
enum TTavoOpFlag : int {
    ofMultipleDests = 0x1,
    ofSilent = 0x4,
    ofRenameOnCollision = 0x8,
    ofNoConfirmation = 0x10,
    ofAllowUndo = 0x40,
    ofFilesOnly = 0x80,
    ofSimpleProgress = 0x100,
    ofNoConfirmNewDir = 0x200,
};
using TTavoOpFlags = int;

// The operation's code as callers know it: move 1, copy 2, delete 3, rename 4.
int TavoOperationCode(TTavoOperation operation);

class TTavoFileOperation : public QObject {
    Q_OBJECT
  public:
    explicit TTavoFileOperation(QObject* owner = nullptr);

    QStringList SourceFiles;  // one path per line
    QStringList Destination;  // a folder, or one target per source with ofMultipleDests
    TTavoOperation FileOperation = TTavoOperation::foDelete;
    TTavoOpFlags OpFlags = ofNoConfirmation | ofNoConfirmNewDir | ofSilent;
    QString ProgressTitle;
    bool AnyOperationsAborted = false;
    // What failed in the last Execute, one plain text per step (also shown to the user).
    QStringList LastErrors;

    // Empties both lists and clears every flag; the operation and the title stay.
    void Clear();
    // Runs the operation; true only when everything was done and nothing was cancelled or skipped.
    // The lists and flags stay as they are.
    bool Execute();
};

}  // namespace vx::ui
