#include "base/ui/tavo_file_operation.h"

#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QProgressDialog>
#include <memory>

#include "base/file_operation.h"
#include "base/ui/yes_no_dlg.h"

namespace vx::ui {
namespace {

using vx::base::ConflictChoice;
using vx::base::ErrorChoice;

QString quoted(const QString& path) {
    return QStringLiteral("„<b>%1</b>“").arg(EscapeHtmlText(path));
}

// Dialogs of the file operation, owned by the program's main window where there is one.
class DialogInteraction : public vx::base::FileOpInteraction {
  public:
    DialogInteraction(QWidget* window, const TTavoFileOperation& op) : window_(window), op_(op) {}

    bool ConfirmDelete(const QStringList& items, bool toTrash) override {
        const QString what = items.size() == 1
                                 ? quoted(items.first())
                                 : QStringLiteral("diese %1 Elemente").arg(items.size());
        const QString text =
            toTrash ? QStringLiteral("Möchten Sie %1 in den Papierkorb verschieben?").arg(what)
                    : QStringLiteral("Möchten Sie %1 <b>endgültig</b> löschen?").arg(what);
        return ask(QStringLiteral("Löschen bestätigen"), text, tIconName::inWarning, dbYesNo) ==
               mrYes;
    }

    bool ConfirmCreateFolder(const QString& folder) override {
        return ask(QStringLiteral("Ordner erstellen"),
                   QStringLiteral("Der Ordner %1 existiert nicht.<br><br>Soll er erstellt werden?")
                       .arg(quoted(folder)),
                   tIconName::inQuestion, dbYesNo) == mrYes;
    }

    ConflictChoice ResolveConflict(const QString& source, const QString& target, bool folders,
                                   bool& applyToAll) override {
        const QStringList captions{
            folders ? QStringLiteral("&Zusammenführen") : QStringLiteral("&Ersetzen"),
            QStringLiteral("Ü&berspringen"), QStringLiteral("Beide &behalten"),
            QStringLiteral("A&bbrechen")};
        const QString text =
            (folders
                 ? QStringLiteral("Am Ziel gibt es bereits einen Ordner %1.<br><br>Sollen die "
                                  "Inhalte von %2 mit ihm zusammengeführt werden?")
                 : QStringLiteral("Am Ziel gibt es bereits eine Datei %1.<br><br>Soll sie durch "
                                  "%2 ersetzt werden?"))
                .arg(quoted(target), quoted(source));
        TfmYesNoDlg dlg(questionOwner());
        dlg.ShowUserMessage(QStringLiteral("Ersetzen oder überspringen"), text,
                            tIconName::inQuestion, dbYes | dbNo | dbOK | dbCancel, true, &captions);
        dlg.cbxDoNotShowAgain->setText(QStringLiteral("Für alle weiteren Konflikte übernehmen"));
        const int answer = dlg.ShowModal();
        applyToAll = dlg.DoNotShowAgainChecked();
        switch (answer) {
            case mrYes:
                return ConflictChoice::Replace;
            case mrNo:
                return ConflictChoice::Skip;
            case mrOk:
                return ConflictChoice::KeepBoth;
            default:
                applyToAll = false;
                return ConflictChoice::Cancel;
        }
    }

    ErrorChoice ReportError(const QString& message) override {
        const QStringList captions{QStringLiteral("&Wiederholen"), QStringLiteral("Ü&berspringen"),
                                   QString(), QStringLiteral("A&bbrechen")};
        TfmYesNoDlg dlg(questionOwner());
        dlg.ShowUserMessage(QStringLiteral("Fehler bei der Dateioperation"),
                            EscapeHtmlText(message), tIconName::inError, dbYesNoCancel, false,
                            &captions);
        switch (dlg.ShowModal()) {
            case mrYes:
                return ErrorChoice::Retry;
            case mrNo:
                return ErrorChoice::Skip;
            default:
                return ErrorChoice::Cancel;
        }
    }

    bool ConfirmDeleteWithoutTrash(const QString& path) override {
        return ask(QStringLiteral("Papierkorb nicht verfügbar"),
                   QStringLiteral("%1 kann nicht in den Papierkorb verschoben werden: das "
                                  "Laufwerk hat keinen Papierkorb.<br><br>Soll es "
                                  "<b>endgültig</b> gelöscht werden?")
                       .arg(quoted(path)),
                   tIconName::inWarning, dbYesNo) == mrYes;
    }

    void BeginProgress(qint64 totalBytes, int) override {
        if (op_.OpFlags & ofSilent) return;
        total_ = totalBytes;
        progress_ = std::make_unique<QProgressDialog>(window_);
        progress_->setObjectName(QStringLiteral("TavoProgress"));
        progress_->setWindowTitle(op_.ProgressTitle.isEmpty() ? defaultTitle() : op_.ProgressTitle);
        progress_->setLabelText(progress_->windowTitle());
        progress_->setCancelButtonText(QStringLiteral("Abbrechen"));
        progress_->setWindowModality(Qt::WindowModal);
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
        progress_->setMinimumDuration(500);
        progress_->setRange(0, totalBytes > 0 ? 1000 : 0);
        progress_->setValue(0);
    }

    bool Progress(const QString& item, qint64 doneBytes, qint64) override {
        if (!progress_) return true;
        if (total_ > 0)
            progress_->setValue(
                static_cast<int>(std::min<qint64>(1000, doneBytes * 1000 / total_)));
        if (!(op_.OpFlags & ofSimpleProgress)) progress_->setLabelText(item);
        QCoreApplication::processEvents();
        return !progress_->wasCanceled();
    }

    void EndProgress() override { progress_.reset(); }

  private:
    // A question belongs to the progress display once there is one: that display is modal and,
    // coming up over a question asked before it, would block the only way to answer it.
    QWidget* questionOwner() {
        if (!progress_) return window_;
        if (!progress_->isVisible()) progress_->show();
        return progress_.get();
    }

    int ask(const QString& header, const QString& text, tIconName icon, tButtons buttons) {
        TfmYesNoDlg dlg(questionOwner());
        dlg.ShowUserMessage(header, text, icon, buttons, false);
        return dlg.ShowModal();
    }

    QString defaultTitle() const {
        switch (op_.FileOperation) {
            case TTavoOperation::foCopy:
                return QStringLiteral("Kopiere...");
            case TTavoOperation::foMove:
                return QStringLiteral("Verschiebe...");
            case TTavoOperation::foRename:
                return QStringLiteral("Benenne um...");
            case TTavoOperation::foDelete:
                break;
        }
        return QStringLiteral("Lösche...");
    }

    QWidget* window_;
    const TTavoFileOperation& op_;
    std::unique_ptr<QProgressDialog> progress_;
    qint64 total_ = 0;
};

// The program's main window if it has one, else the owner's window; null means the desktop.
QWidget* dialogOwner(QObject* owner) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible()) return w;
    if (auto* widget = qobject_cast<QWidget*>(owner)) return widget->window();
    return nullptr;
}

}  // namespace

int TavoOperationCode(TTavoOperation operation) {
    switch (operation) {
        case TTavoOperation::foMove:
            return 1;
        case TTavoOperation::foCopy:
            return 2;
        case TTavoOperation::foDelete:
            return 3;
        case TTavoOperation::foRename:
            return 4;
    }
    return 0;
}

TTavoFileOperation::TTavoFileOperation(QObject* owner) : QObject(owner) {}

void TTavoFileOperation::Clear() {
    SourceFiles.clear();
    Destination.clear();
    OpFlags = 0;
}

bool TTavoFileOperation::Execute() {
    AnyOperationsAborted = false;
    LastErrors.clear();

    vx::base::FileOpOptions options;
    options.allowUndo = OpFlags & ofAllowUndo;
    options.filesOnly = OpFlags & ofFilesOnly;
    options.multipleDests = OpFlags & ofMultipleDests;
    options.noConfirmation = OpFlags & ofNoConfirmation;
    options.noConfirmNewDir = OpFlags & ofNoConfirmNewDir;
    options.renameOnCollision = OpFlags & ofRenameOnCollision;
    options.silent = OpFlags & ofSilent;
    options.simpleProgress = OpFlags & ofSimpleProgress;

    vx::base::FileOpKind kind = vx::base::FileOpKind::Delete;
    switch (FileOperation) {
        case TTavoOperation::foCopy:
            kind = vx::base::FileOpKind::Copy;
            break;
        case TTavoOperation::foMove:
            kind = vx::base::FileOpKind::Move;
            break;
        case TTavoOperation::foRename:
            kind = vx::base::FileOpKind::Rename;
            break;
        case TTavoOperation::foDelete:
            break;
    }

    DialogInteraction interaction(dialogOwner(parent()), *this);
    const auto result = vx::base::RunFileOperation(
        kind, SourceFiles, kind == vx::base::FileOpKind::Delete ? QStringList() : Destination,
        options, interaction);
    AnyOperationsAborted = result.anyAborted;
    LastErrors = result.errors;
    return result.succeeded;
}

}  // namespace vx::ui
