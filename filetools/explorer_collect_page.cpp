// The file-manager page's shredder list: collecting by drop and by "Zur Merkliste", the access
// step and its question, the immediate shredding, and the run over the list.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <memory>

#include "frame_api/file_checks.h"
#include "filetools/dropped_folders.h"
#include "filetools/explorer_page.h"
#include "filetools/file_scanner.h"
#include "filetools/path_expansion.h"
#include "filetools/shredder_list.h"

namespace vx::app {

using namespace vx::filetools;

namespace {

const QString kAsterisks = QString(39, QLatin1Char('*'));
const QString kDashes = QString(40, QLatin1Char('-'));
const QString kCaption = QStringLiteral("Vellumtrex Rirozere");
const QString kCollect = QStringLiteral("Sammle Einträge");

bool hasAccess(const QString& file) {
    QString text;
    int code = 0;
    return CheckFileAccess(file, text, code);
}

}  // namespace

void TExplorerPage::addPath(const QString& Path) {
    TShredderListModel& model = list();
    if (!ListHoldsPath(model.Items(), Path)) model.Add(Path);
}

void TExplorerPage::scannerFileFound(const QString& Name, const QString& Folder) {
    QString folder = Folder;
    if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
    const QString path = folder + Name;
    const QFileInfo info(path);
    // Only files as themselves: a link found in a dropped folder is not what was dropped.
    if (!info.isSymLink() && info.isFile()) {
        addPath(path);
        frame_.AddLogEntry(path);
    }
}

void TExplorerPage::accessStep(const QString& File, QStringList& NoAccess) {
    if (!frame_.IsAdmin() && !hasAccess(File)) NoAccess << File;
    addPath(File);
}

bool TExplorerPage::askAboutNoAccess(const QStringList& NoAccess) {
    frame_.AddLogEntry(QStringLiteral("Fehlende Rechte beim Versuch folgende Dateien zu löschen:"),
                       QStringLiteral("Versuchen Sie das Löschen mit Administratorrechten oder den Sonderfunktionen"),
                       true, true, 2);
    for (const QString& file : NoAccess) frame_.AddLogEntry(file);
    return frame_.AskQuestion(QStringLiteral(
               "Mindestens eine Datei kann wegen <b>fehlender Rechte</b> oder <b>Blockade</b> nicht gelöscht "
               "werden. Die Liste wurde im <b>Logbuch</b> ausgegeben. Starten Sie den Rirozere mit "
               "Administratorrechten um diese Daten zu löschen oder nutzen Sie die Sonderfunktionen unter "
               "Datenträger.<br>Soll(en) die verbliebene(n) Datei(en) zur Löschliste hinzugefügt werden?")) ==
           vx::ui::mrYes;
}

bool TExplorerPage::confirmAutoShred() {
    if (frame_.AskQuestion(QStringLiteral(
            "Sind Sie sicher, dass Sie alle ausgewählten Dateien unwiderruflich löschen möchten?")) ==
        vx::ui::mrYes)
        return true;
    cbAuto->setChecked(false);
    list().SetButtonsEnabled(true);
    return false;
}

void TExplorerPage::offerEmptyFolderRemoval(const QStringList& Folders) {
    if (Folders.isEmpty()) return;
    const int answer = frame_.ShowMessageDialog(
        kCaption,
        QStringLiteral("Das von Ihnen gewählte Verzeichnis enthält keine Dateien, ") +
            QStringLiteral("möchten Sie das leere Verzeichnis SOFORT löschen?"),
        vx::ui::tIconName::inQuestion, vx::ui::dbYesNo);
    if (answer != vx::ui::mrYes) return;
    // Only what is empty goes, bottom up: a folder that holds anything the scan did not list (a
    // link, a device, another mount, something that arrived meanwhile) stays with its parents.
    for (const QString& folder : RemoveEmptiedFolders(Folders))
        frame_.AddLogEntry(QStringLiteral("Verzeichnis nicht leer, nicht gelöscht: ") + folder, QString(), false,
                           true, 1);
}

void TExplorerPage::DropFileTargetDrop(const QStringList& Paths) {
    if (frame_.IsBusy()) return;
    tools_.SetBusy(true);
    tools_.BeginActionProgress(false);
    tools_.BeginEndAction(true, false, kCollect);
    QStringList noAccess;
    QStringList completedFolders;  // dropped folders whose scan ran to its end
    TShredderListModel& model = list();
    struct End {
        TExplorerPage& page;
        ~End() {
            page.tools_.SetBusy(false);
            page.tools_.EndActionProgress(false);
            page.tools_.BeginEndAction(false, false, kCollect);
        }
    } end{*this};

    frame_.AddLogEntry(kAsterisks);
    frame_.AddLogEntry(QStringLiteral("Drag&Drop Start"), QString(), false, true);
    frame_.AddLogEntry(kAsterisks);
    model.ClearDroppedFolders();
    model.BeginUpdate();
    for (const QString& path : Paths) {
        while (scanner->InProcess()) pump(10);
        const QFileInfo info(path);
        if (info.isSymLink()) continue;  // neither what it names nor the link is listed
        if (info.isFile()) {
            frame_.AddLogEntry(path);
            addPath(path);
        } else if (info.isDir()) {
            frame_.AddLogEntry(QStringLiteral("Löse Verzeichnis \"%1\" auf").arg(path));
            frame_.AddLogEntry(kDashes);
            if (!model.DroppedFolders().contains(path)) {
                model.AddDroppedFolder(path);
                scanner->SetDirectory(path);
                scanner->Scan();
                while (scanner->InProcess()) pump(10);
                if (!scanner->ScanFailed()) completedFolders << path;
            }
            frame_.AddLogEntry(kDashes);
            frame_.AddLogEntry(QStringLiteral("Verzeichnis %1 aufgelöst").arg(path));
        }
    }
    model.EndUpdate();
    frame_.AddLogEntry(kAsterisks);
    frame_.AddLogEntry(QStringLiteral("Drag&Drop Ende"), QString(), false, true);
    frame_.AddLogEntry(kAsterisks);

    if (model.Count() == 0) {
        offerEmptyFolderRemoval(completedFolders);
        return;
    }
    if (!frame_.IsAdmin()) {
        model.BeginUpdate();
        for (int i = model.Count() - 1; i >= 0; --i) {
            const QString file = model.Items().at(i);
            if (!hasAccess(file)) {
                model.RemoveAt(i);
                noAccess << file;
            }
        }
        model.EndUpdate();
    }
    if (!noAccess.isEmpty() && !askAboutNoAccess(noAccess)) {
        model.Clear();
        return;
    }
    if (cbAuto->isChecked()) {
        if (confirmAutoShred()) {
            tools_.ShredAutoShredderList();
            refreshExplorerList();
        }
    } else {
        model.SetButtonsEnabled(true);
    }
}

void TExplorerPage::btnToShredderListClick() {
    std::atomic<bool>& cancel = tools_.CancelFlag();
    cancel = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    tools_.BeginActionProgress(false);
    tools_.BeginEndAction(true, false, kCollect);
    tools_.ShowProgress(true, 100, 100, 0, 0, true);
    pump();
    TShredderListModel& model = list();
    model.BeginUpdate();
    bool recycleBinNote = false;
    bool cleanedUp = false;
    QStringList entries, noAccess;
    auto cleanUp = [&] {
        if (cleanedUp) return;
        cleanedUp = true;
        model.EndUpdate();
        tools_.BeginEndAction(false, false, kCollect);
        tools_.EndActionProgress(false);
    };
    struct End {
        std::function<void()> finish;
        ~End() { finish(); }
    } end{[&] {
        cleanUp();
        cancel = false;
        QApplication::restoreOverrideCursor();
    }};

    const bool recursive = cbRekursiveAdd->isChecked();
    const QString filter = cbFilterText->currentText();
    for (const QString& item : ShownItems()) {
        if (recursive && cancel) break;
        const QFileInfo info(item);
        if (!recursive) {
            if (info.isFile() && !info.isSymLink()) accessStep(item, noAccess);
            if (cancel) break;
            continue;
        }
        if (IsRecycleBinPath(item)) {
            recycleBinNote = true;
            continue;
        }
        if (info.isSymLink()) continue;
        if (info.isFile())
            accessStep(item, noAccess);
        else if (info.isDir())
            entries << MakeCollectEntry(item, filter);
    }
    tools_.ShowCurrentActionInfo(QStringLiteral("Untersuche jetzt alle Pfade. Das wird etwas dauern..."));

    QStringList expanded;
    if (!cancel && !entries.isEmpty()) {
        std::atomic<bool> finished{false};
        std::unique_ptr<QThread> worker(QThread::create([&] {
            expanded = ExpandPathList(entries, recursive, &cancel);
            finished = true;
        }));
        worker->start();
        for (int polls = 1; !finished; ++polls) {
            QThread::msleep(50);
            pump();
            if (polls % 100 == 0) tools_.ShowCurrentActionInfo(tools_.RandomWaitingText());
        }
        worker->wait();
    }
    if (!cancel) {
        for (const QString& file : expanded) {
            if (cancel) break;
            // The walks list Trash folders like any other; their files are not for this list.
            if (IsRecycleBinPath(file)) {
                recycleBinNote = true;
                continue;
            }
            accessStep(file, noAccess);
        }
    }
    if (!cancel && !noAccess.isEmpty() && !askAboutNoAccess(noAccess)) {
        model.Clear();
        return;  // no recycle-bin warning then
    }
    cleanUp();
    model.SetButtonsEnabled(model.Count() > 0);
    if (!cancel && model.Count() > 0) {
        if (cbAuto->isChecked()) {
            if (confirmAutoShred()) {
                tools_.BeginEndAction(true, true, QStringLiteral("Lösche Einträge"));
                tools_.BeginActionProgress(false);
                tools_.ShredAutoShredderList();
                refreshExplorerList();
                tools_.BeginEndAction(false, true, QStringLiteral("Lösche Einträge"));
                tools_.EndActionProgress(false);
            }
        } else {
            model.SetButtonsEnabled(true);
        }
    }
    if (recycleBinNote)
        frame_.ShowMessageDialog(kCaption,
                                 QStringLiteral("Sie haben versucht Dateien aus dem Papierkorb zu löschen. \r\nDies "
                                                "ist mit diesem Verfahren nicht möglich. Bitte nutzen Sie das "
                                                "\r\nentsprechende Plugin der Rubrik Papierkorb!"),
                                 vx::ui::tIconName::inWarning, vx::ui::dbOK);
}

void TExplorerPage::btnErase_Click() {
    if (frame_.IsBusy()) return;
    const TBusyAction busy(tools_, QStringLiteral("Listeneinträge löschen"), true);
    frame_.AddLogEntry(QStringLiteral(">>> Löschverfahren: ") + tools_.GetEraseMethodName(false));
    tools_.ShredAutoShredderList();
}

}  // namespace vx::app
