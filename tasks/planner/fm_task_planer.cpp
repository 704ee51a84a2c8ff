#include "tasks/planner/fm_task_planer.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "base/date_time.h"
#include "base/system_level.h"
#include "base/text_utils.h"
#include "tasks/planner/drive_filter.h"
#include "tasks/planner/task_names.h"

namespace vx::tasks {

using namespace vx::base;

namespace {

const QString kPlannerQuestionCaption = QStringLiteral("Vellumtrex Rirozere Aufgaben-Planer");
const QString kRefusedDrive = QStringLiteral("Funktion ist auf diesem Datenträger nicht durchführbar");
const QString kRestorePointHint = QStringLiteral(
    "Bitte aktivieren Sie in den Rirozere Einstellungen unter Sicherheit die Option \r\n"
    "\"Systemwiederherstellungspunkte ohne Nachfrage überschreiben\".\r\n"
    "Ansonsten erscheint vor der Ausführung ein Dialog, indem Sie dies bestätigen müssen!");
const QString kRefusedArgument = QStringLiteral(
    "\"%1\" enthält das Zeichen \"|\" oder einen Zeilenumbruch. Rirozere würde daraus andere "
    "Angaben lesen; die Aufgabe wird so nicht übernommen.");
const QString kTooLong = QStringLiteral(
    "Die Aufgabe ist zu lang: ein weiterer Befehl passt nicht mehr hinein. Legen Sie dafür bitte "
    "eine weitere Aufgabe an.");

struct ProfileTexts {
    const char* question;
    const char* extension;
    const char* typeName;
    const char* title;
};

ProfileTexts profileTexts(TProfileCommand command) {
    switch (command) {
        case TProfileCommand::Online:
            return {"Möchten Sie, dass Rirozere beim Löschen \r\nein bestimmtes Online-Profil "
                    "ausführt?",
                    "opr", "Online-Profil", "Online Profil laden"};
        case TProfileCommand::Plugins:
            return {"Möchten Sie, dass Rirozere beim Löschen \r\nein bestimmtes Plugin-Profil "
                    "ausführt?",
                    "ppr", "Plugin-Profil", "Plugin Profil laden"};
        case TProfileCommand::Systemfehler:
            return {"Möchten Sie, dass Rirozere ein bestimmtes Profil bei der Systemfehler-Analyse "
                    "ausführt?",
                    "rpr", "Systemfehler-Profil", "Systemfehler-Profil laden"};
    }
    return {};
}

QPushButton* hinted(const QString& caption, const QString& hint, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setToolTip(hint);
    return button;
}

}  // namespace

TfmTaskPlaner::TfmTaskPlaner(TWizardSeams Seams, QWidget* Parent)
    : QDialog(Parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      seams_(std::move(Seams)) {
    installDefaultSeams();
    setObjectName(QStringLiteral("fmTaskPlaner"));
    setWindowTitle(QStringLiteral("Aufgaben-Planer"));
    setModal(true);

    Pages = new QStackedWidget(this);
    buildStartPage();
    buildShredderPage();

    btnHelp = new QPushButton(QStringLiteral("Hilfe"), this);
    btnCancelTask = new QPushButton(QStringLiteral("Abbruch"), this);
    btnBack = new QPushButton(QStringLiteral("zurück"), this);
    btnForward = new QPushButton(QStringLiteral("weiter"), this);
    btnAccept = new QPushButton(QStringLiteral("Übernehmen"), this);
    for (QPushButton* b : {btnHelp, btnCancelTask, btnBack, btnForward, btnAccept})
        b->setAutoDefault(false);
    btnBack->setEnabled(false);
    btnAccept->setEnabled(false);
    connect(btnHelp, &QPushButton::clicked, this, &TfmTaskPlaner::btnHelpClick);
    connect(btnCancelTask, &QPushButton::clicked, this, &TfmTaskPlaner::btnCancelTaskClick);
    connect(btnBack, &QPushButton::clicked, this, &TfmTaskPlaner::btnBackClick);
    connect(btnForward, &QPushButton::clicked, this, &TfmTaskPlaner::btnForwardClick);
    connect(btnAccept, &QPushButton::clicked, this, &TfmTaskPlaner::btnAcceptClick);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch(1);
    for (QPushButton* b : {btnCancelTask, btnBack, btnForward, btnAccept}) buttons->addWidget(b);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);

    // Half an hour ahead: date and time of the same moment, so that after 23:30 it is tomorrow.
    const QDateTime now = seams_.Now();
    const QDateTime proposed = now.addSecs(1800);
    edtTime->setTime(QTime(proposed.time().hour(), proposed.time().minute(),
                           proposed.time().second()));
    edtDate->setDate(proposed.date());
    edtBeschreibung->setText(
        QStringLiteral("Aufgabe vom %1")
            .arg(FormatDateTime(QStringLiteral("dd-mm-yyyy  hh_nn_ss"), QDateTimeToDateTime(now))));
    FbCanceled = false;
    Pages->setCurrentWidget(pnlStart);
    FilterDrives();
}

void TfmTaskPlaner::installDefaultSeams() {
    if (!seams_.Now) seams_.Now = [] { return QDateTime::currentDateTime(); };
    if (!seams_.DriveTable) seams_.DriveTable = [] { return vx::platform::listVolumes(); };
    if (!seams_.DriveUsable) seams_.DriveUsable = &DriveRootUsable;
    if (!seams_.RestorePoints) seams_.RestorePoints = [] { return OSInfo().volumeRestorePoints; };
    if (!seams_.Ask)
        seams_.Ask = [this](const QString& text, const QString& caption) {
            return QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::No) == QMessageBox::Yes;
        };
    if (!seams_.Inform)
        seams_.Inform = [this](const QString& text, const QString& caption) {
            QMessageBox::information(this, caption, text);
        };
    if (!seams_.ShowError)
        seams_.ShowError = [this](const QString& text, const QString& caption) {
            QMessageBox::critical(this, caption, text);
        };
    if (!seams_.ChooseProfile)
        seams_.ChooseProfile = [this](TProfileCommand command) {
            const ProfileTexts t = profileTexts(command);
            const QString filter = QStringLiteral("%1 (*.%2);;%3 (*)")
                                       .arg(QString::fromUtf8(t.typeName),
                                            QLatin1String(t.extension),
                                            QStringLiteral("Alle Dateien"));
            QFileDialog dialog(this, QString::fromUtf8(t.title), QString(), filter);
            dialog.setFileMode(QFileDialog::ExistingFile);
            dialog.setDefaultSuffix(QLatin1String(t.extension));
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            return QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
        };
    if (!seams_.ChooseFolder)
        seams_.ChooseFolder = [this](const QString& startAt) {
            QFileDialog dialog(this, QStringLiteral("Verzeichniswahl"), startAt);
            dialog.setFileMode(QFileDialog::Directory);
            dialog.setOption(QFileDialog::ShowDirsOnly);
            dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Ausgewähltes Verzeichnis"));
            dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Übernehmen"));
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            return dialog.selectedFiles().first();
        };
    if (!seams_.AskMask)
        seams_.AskMask = [this](QString& mask) {
            bool ok = false;
            mask = QInputDialog::getText(this, QStringLiteral("Spezielle Dateien löschen?"),
                                         QStringLiteral("Dateimaske"), QLineEdit::Normal,
                                         QStringLiteral("*.tmp;"), &ok);
            return ok;
        };
}

void TfmTaskPlaner::buildStartPage() {
    pnlStart = new QWidget(Pages);
    pnlStart->setObjectName(QStringLiteral("pnlStart"));
    edtBeschreibung = new QLineEdit(pnlStart);
    edtBeschreibung->setObjectName(QStringLiteral("edtBeschreibung"));
    edtBeschreibung->setMaxLength(260);
    cbShutdownSystem = new QCheckBox(
        QStringLiteral("System nach dem Vorgang automatisch \"herunterfahren\""), pnlStart);
    edtDate = new QDateEdit(pnlStart);
    edtDate->setCalendarPopup(true);
    edtTime = new QTimeEdit(pnlStart);
    edtTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));

    auto* when = new QGroupBox(QStringLiteral("Wann?"), pnlStart);
    auto* whenLayout = new QGridLayout(when);
    whenLayout->addWidget(new QLabel(QStringLiteral("Datum:"), when), 0, 0);
    whenLayout->addWidget(edtDate, 0, 1);
    whenLayout->addWidget(new QLabel(QStringLiteral("Zeit:"), when), 1, 0);
    whenLayout->addWidget(edtTime, 1, 1);

    auto* often = new QGroupBox(QStringLiteral("Wie häufig?"), pnlStart);
    auto* oftenLayout = new QGridLayout(often);
    rgTaskAusfuehren = new QButtonGroup(this);
    const QStringList names = {QStringLiteral("Einmalig"), QStringLiteral("Stündlich"),
                               QStringLiteral("Täglich"), QStringLiteral("Wöchentlich"),
                               QStringLiteral("Beim Start")};
    for (int i = 0; i < names.size(); ++i) {
        auto* radio = new QRadioButton(names[i], often);
        rgTaskAusfuehren->addButton(radio, i);
        oftenLayout->addWidget(radio, i % 3, i / 3);
    }
    rgTaskAusfuehren->button(0)->setChecked(true);

    auto* layout = new QGridLayout(pnlStart);
    layout->addWidget(new QLabel(QStringLiteral("Beschreibung:"), pnlStart), 0, 0);
    layout->addWidget(edtBeschreibung, 0, 1);
    layout->addWidget(when, 1, 0, 1, 2);
    layout->addWidget(often, 2, 0, 1, 2);
    layout->addWidget(cbShutdownSystem, 3, 0, 1, 2);
    layout->setRowStretch(4, 1);
    Pages->addWidget(pnlStart);
}

void TfmTaskPlaner::buildShredderPage() {
    pnlShredder = new QWidget(Pages);
    pnlShredder->setObjectName(QStringLiteral("pnlShredder"));
    lbTasks = new QListWidget(pnlShredder);
    lbTasks->setObjectName(QStringLiteral("lbTasks"));
    pmlbTasks = new QMenu(this);
    QAction* miLoeschen = pmlbTasks->addAction(QStringLiteral("Entfernen"));
    connect(miLoeschen, &QAction::triggered, this, &TfmTaskPlaner::miLoeschenClick);
    lbTasks->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbTasks, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (lbTasks->currentRow() >= 0 && lbTasks->itemAt(at))
            pmlbTasks->popup(lbTasks->viewport()->mapToGlobal(at));
    });
    cbDrive = new QComboBox(pnlShredder);
    cbDrive->setObjectName(QStringLiteral("cbDrive"));

    btnFreespace = hinted(QStringLiteral("Freispeicher"),
                          QStringLiteral("Bereiche des Laufwerks auf denen ehemals Daten "
                                         "gespeichert waren, werden sicher überschrieben."),
                          pnlShredder);
    btnClustertips = hinted(QStringLiteral("Clustertips"),
                            QStringLiteral("Bereiche am Ende von Dateien werden sicher "
                                           "überschrieben"),
                            pnlShredder);
    Button4 = hinted(QStringLiteral("Dateinamen"),
                     QStringLiteral("Dateinamen gelöschter Dateien werden vernichtet"), pnlShredder);
    btnOnline = hinted(QStringLiteral("Online"), QStringLiteral("Online Spuren werden gelöscht."),
                       pnlShredder);
    btnDirectories = hinted(QStringLiteral("Verzeichnis"),
                            QStringLiteral("Bestimmte Dateien werden aus dem ausgewählten "
                                           "Verzeichnis gelöscht"),
                            pnlShredder);
    btnPlugins = hinted(QStringLiteral("Plugins"),
                        QStringLiteral("Plug-Ins des Profiles werden ausgeführt"), pnlShredder);
    btnSystem = hinted(QStringLiteral("Systemfehler"),
                       QStringLiteral("System Fehler werden gesucht und behoben"), pnlShredder);
    int tag = 0;
    for (QPushButton* b : {btnFreespace, btnClustertips, Button4}) {
        b->setProperty("tag", tag);
        connect(b, &QPushButton::clicked, this, [this, tag] { DriveCommandClick(tag); });
        ++tag;
    }
    connect(btnOnline, &QPushButton::clicked, this,
            [this] { ProfileCommandClick(TProfileCommand::Online); });
    connect(btnPlugins, &QPushButton::clicked, this,
            [this] { ProfileCommandClick(TProfileCommand::Plugins); });
    connect(btnSystem, &QPushButton::clicked, this,
            [this] { ProfileCommandClick(TProfileCommand::Systemfehler); });
    connect(btnDirectories, &QPushButton::clicked, this, &TfmTaskPlaner::btnDirectoriesClick);
    for (QPushButton* b :
         {btnFreespace, btnClustertips, Button4, btnOnline, btnDirectories, btnPlugins, btnSystem})
        b->setAutoDefault(false);

    auto* leftovers = new QGroupBox(QStringLiteral("Altlasten"), pnlShredder);
    auto* leftoversLayout = new QVBoxLayout(leftovers);
    for (QPushButton* b : {btnFreespace, btnClustertips, Button4}) leftoversLayout->addWidget(b);
    auto* special = new QGroupBox(QStringLiteral("Sonderfunktionen"), pnlShredder);
    auto* specialLayout = new QVBoxLayout(special);
    for (QPushButton* b : {btnOnline, btnDirectories, btnPlugins, btnSystem})
        specialLayout->addWidget(b);

    auto* layout = new QGridLayout(pnlShredder);
    layout->addWidget(new QLabel(QStringLiteral("Aufgabe:"), pnlShredder), 0, 0);
    layout->addWidget(lbTasks, 1, 0, 3, 1);
    layout->addWidget(new QLabel(QStringLiteral("Laufwerk festlegen:"), pnlShredder), 0, 1);
    layout->addWidget(cbDrive, 1, 1);
    layout->addWidget(leftovers, 2, 1);
    layout->addWidget(special, 3, 1);
    layout->setColumnStretch(0, 1);
    Pages->addWidget(pnlShredder);
}

void TfmTaskPlaner::FilterDrives() {
    std::vector<vx::platform::Volume> folders;
    // Files bound onto a name (a container's /etc/hosts) are mounts too, but no drive.
    for (const vx::platform::Volume& v : seams_.DriveTable())
        if (QFileInfo(QFile::decodeName(v.mountPoint.c_str())).isDir()) folders.push_back(v);
    int selected = -1;
    cbDrive->clear();
    for (const vx::platform::Volume& v : vx::tasks::FilterDrives(folders, &selected))
        cbDrive->addItem(QFile::decodeName(v.mountPoint.c_str()));
    cbDrive->setCurrentIndex(selected);
}

QStringList TfmTaskPlaner::DriveRoots() const {
    QStringList roots;
    for (int i = 0; i < cbDrive->count(); ++i) roots << cbDrive->itemText(i);
    return roots;
}

QString TfmTaskPlaner::SelectedDriveRoot() const { return cbDrive->currentText(); }

void TfmTaskPlaner::SetFrequency(const QString& Text) {
    if (QAbstractButton* b = rgTaskAusfuehren->button(int(FrequencyFromName(Text))))
        b->setChecked(true);
}

void TfmTaskPlaner::SetInput(const TWizardResult& Input) {
    int y, m, d, h, n, s, z;
    DecodeDateTime(Input.Ausfuehrungszeit, y, m, d, h, n, s, z);
    edtDate->setDate(QDate(y, m, d));
    edtTime->setTime(QTime(h, n, s));
    SetFrequency(FrequencyName(Input.Zeitplan));
    edtBeschreibung->setText(Input.Beschreibung);
    lbTasks->clear();
    for (const QString& item : CommandItems(Input.Kommando)) AddItem(item);
    cbShutdownSystem->setChecked(Input.ShutDown);
    btnAccept->setEnabled(true);
}

TWizardResult TfmTaskPlaner::Result() const {
    TWizardResult r;
    const QDate date = edtDate->date();
    const QTime time = edtTime->time();
    r.Ausfuehrungszeit = EncodeDate(date.year(), date.month(), date.day()) +
                         EncodeTime(time.hour(), time.minute(), time.second(), 0);
    r.Zeitplan = TTaskFrequency(std::max(0, rgTaskAusfuehren->checkedId()));
    r.Beschreibung = edtBeschreibung->text();
    r.Kommando = CommandText(Items());
    r.ShutDown = cbShutdownSystem->isChecked();
    return r;
}

QStringList TfmTaskPlaner::Items() const {
    QStringList items;
    for (int i = 0; i < lbTasks->count(); ++i) items << lbTasks->item(i)->text();
    return items;
}

void TfmTaskPlaner::AddItem(const QString& Item) {
    QStringList items = Items();
    switch (AddCommandItem(items, Item)) {
        case TAddResult::Added: {
            auto* entry = new QListWidgetItem(Item, lbTasks);
            entry->setToolTip(RemoveChar(Item, QLatin1Char('|')));
            break;
        }
        case TAddResult::AlreadyThere: break;
        case TAddResult::TooLong: seams_.ShowError(kTooLong, windowTitle()); break;
    }
    UpdateAcceptButton();
}

void TfmTaskPlaner::UpdateAcceptButton() { btnAccept->setEnabled(lbTasks->count() > 0); }

void TfmTaskPlaner::btnForwardClick() {
    Pages->setCurrentWidget(pnlShredder);
    btnBack->setEnabled(true);
    btnForward->setEnabled(false);
}

void TfmTaskPlaner::btnBackClick() {
    Pages->setCurrentWidget(pnlStart);
    btnBack->setEnabled(false);
    btnForward->setEnabled(true);
}

void TfmTaskPlaner::DriveCommandClick(int Tag) {
    const QString root = SelectedDriveRoot();
    if (root.isEmpty() || !seams_.DriveUsable(root)) {
        seams_.ShowError(kRefusedDrive, QStringLiteral("Task Planer"));
        return;
    }
    if (ArgumentRefused(root)) {
        seams_.ShowError(kRefusedArgument.arg(root), QStringLiteral("Task Planer"));
        return;
    }
    // The hint names an option that is greyed where the system keeps no restore points.
    if (Tag == 0 && seams_.RestorePoints()) seams_.Inform(kRestorePointHint, kPlannerQuestionCaption);
    AddItem(DriveItem(TDriveCommand(Tag), root));
}

void TfmTaskPlaner::ProfileCommandClick(TProfileCommand Command) {
    QString profile;
    if (seams_.Ask(QString::fromUtf8(profileTexts(Command).question), kPlannerQuestionCaption))
        profile = seams_.ChooseProfile(Command);
    if (ArgumentRefused(profile)) {
        seams_.ShowError(kRefusedArgument.arg(profile), kPlannerQuestionCaption);
        return;
    }
    AddItem(ProfileItem(Command, profile));
}

void TfmTaskPlaner::btnDirectoriesClick() {
    const QString folder = seams_.ChooseFolder(SelectedDriveRoot());
    if (folder.isEmpty()) return;
    if (ArgumentRefused(folder)) {
        seams_.ShowError(kRefusedArgument.arg(folder), kPlannerQuestionCaption);
        return;
    }
    QString mask = QStringLiteral("*.tmp;");
    if (!seams_.AskMask(mask)) return;
    if (ArgumentRefused(mask)) {
        seams_.ShowError(kRefusedArgument.arg(mask), kPlannerQuestionCaption);
        return;
    }
    const bool recursive = seams_.Ask(
        QStringLiteral("Sollen auch Unterverzeichnisse berücksichtigt werden?"),
        kPlannerQuestionCaption);
    AddItem(DirectoryItem(folder, mask, recursive));
}

void TfmTaskPlaner::miLoeschenClick() {
    const int row = lbTasks->currentRow();
    if (row >= 0) delete lbTasks->takeItem(row);
    UpdateAcceptButton();
}

void TfmTaskPlaner::btnHelpClick() {
    seams_.Inform(QStringLiteral("Zu diesem Fenster gibt es das Hilfethema 1123; eine Hilfedatei "
                                 "wird mit dieser Version nicht ausgeliefert."),
                  windowTitle());
}

void TfmTaskPlaner::btnCancelTaskClick() {
    FbCanceled = true;
    done(QDialog::Rejected);
}

void TfmTaskPlaner::reject() { btnCancelTaskClick(); }

void TfmTaskPlaner::btnAcceptClick() {
    FbCanceled = false;
    done(QDialog::Accepted);
}

}  // namespace vx::tasks
