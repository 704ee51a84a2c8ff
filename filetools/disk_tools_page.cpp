// The drives page's other tabs: the SSD functions (TRIM state and switch, RETRIM), DBAN boot
// media, stubborn files marked for deletion at restart, the links and the hint line.
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

#include "base/ui/yes_no_dlg.h"
#include "filetools/dban_image.h"
#include "filetools/disk_and_partition_page.h"
#include "filetools/retrim.h"

namespace vx::app {

using namespace vx::filetools;

const QString TDiskAndPartitionPage::RestingHintText = QStringLiteral(
    "Die Bearbeitung eines <b>50 Gigabyte</b> großen <b>Freispeichers</b> dauert mit der "
    "<b>Zufallsmethode, einmalige Anwendung ca.</b> <u>30 Minuten</u> <i>(Ultraschnell ca. 10 "
    "Minuten)</i>. <b>Clustertips</b> auf dem Systemlaufwerk eines frisch installierten "
    "Systems benötigen ca. <u>2h30min</u>. <b>Dateinamen</b> benötigen "
    "<u>einige Minuten</u>.");

namespace {

constexpr int lkPlain = 0;
constexpr int lkError = 2;

QPushButton* button(QWidget* parent, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

QLabel* label(QWidget* parent, const char* name, const QString& text) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setTextFormat(Qt::RichText);
    l->setWordWrap(true);
    return l;
}

int tagOf(const QObject* o) { return o->property("tag").toInt(); }
void setTag(QObject* o, int tag) { o->setProperty("tag", tag); }

const QString kDbanCdHint = QStringLiteral(
    "DBAN lässt sich als Abbild auf eine CD brennen, von der der Rechner startet, um ganze "
    "Festplatten samt Betriebssystem zu löschen. Brennen Sie das Abbild mit Ihrem "
    "Brennprogramm. Wir danken den Autoren von DBAN für die Erlaubnis, DBAN beizulegen; "
    "Näheres finden Sie in der Online-Hilfe und im Handbuch.");
const QString kDbanDiskHint = QStringLiteral(
    "DBAN lässt sich auf eine Boot-Diskette oder einen USB-Stick schreiben, von dem der Rechner "
    "startet, um ganze Festplatten samt Betriebssystem zu löschen. Wir danken den Autoren von "
    "DBAN für die Erlaubnis, DBAN beizulegen; Näheres finden Sie in der Online-Hilfe und im "
    "Handbuch.");

}  // namespace

void TDiskAndPartitionPage::buildSsdTab() {
    tsSSDFunktionen = new QWidget(pcVolumes);
    tsSSDFunktionen->setObjectName(QStringLiteral("tsSSDFunktionen"));
    auto* v = new QVBoxLayout(tsSSDFunktionen);
    btnAnalyseSSD = button(tsSSDFunktionen, "btnAnalyseSSD", QStringLiteral("Analysiere ausgewählte SSD"));
    btnAnalyseSSD->setToolTip(QStringLiteral("Solid State Disk untersuchen"));
    btnDeActivateTrim = button(tsSSDFunktionen, "btnDeActivateTrim", QStringLiteral("TRIM"));
    btnRetrim = button(tsSSDFunktionen, "btnRetrim", QStringLiteral("RETRIM"));
    for (QPushButton* b : {btnAnalyseSSD, btnDeActivateTrim, btnRetrim}) {
        setTag(b, 0);
        v->addWidget(b);
    }
    Label16 = label(tsSSDFunktionen, "Label16", QStringLiteral("Was bedeutet TRIM?"));
    Label17 = label(tsSSDFunktionen, "Label17", QStringLiteral("Was bedeutet RETRIM?"));
    v->addWidget(Label16);
    v->addWidget(Label17);
    v->addStretch();
    pcVolumes->addTab(tsSSDFunktionen, QStringLiteral("SSD Funktionen"));
}

void TDiskAndPartitionPage::buildBootTab() {
    tsVolBootCD = new QWidget(pcVolumes);
    tsVolBootCD->setObjectName(QStringLiteral("tsVolBootCD"));
    auto* v = new QVBoxLayout(tsVolBootCD);
    btnDBANBootDisk = button(tsVolBootCD, "btnDBANBootDisk",
                             QStringLiteral("DBAN Boot-Diskette oder USB Flash Disk erstellen"));
    btnDBANBootCD = button(tsVolBootCD, "btnDBANBootCD", QStringLiteral("DBAN Boot-CD erstellen (empfohlen)"));
    HTMLabel8 = label(tsVolBootCD, "HTMLabel8",
                      QStringLiteral("Mit DBAN löschen Sie ganze Festplatten, auch das laufende "
                                     "<a href=\"System\">System</a>."));
    v->addWidget(btnDBANBootDisk);
    v->addWidget(btnDBANBootCD);
    v->addWidget(HTMLabel8);
    v->addStretch();
    pcVolumes->addTab(tsVolBootCD, QStringLiteral("Boot CD - Löschen des Betriebssystems"));
}

void TDiskAndPartitionPage::buildFilesTab() {
    tsVolFiles = new QWidget(pcVolumes);
    tsVolFiles->setObjectName(QStringLiteral("tsVolFiles"));
    auto* v = new QVBoxLayout(tsVolFiles);
    btnSpecialFile = button(tsVolFiles, "btnSpecialFile", QStringLiteral("Hartnäckige Dateien löschen"));
    HTMLabel7 = label(tsVolFiles, "HTMLabel7",
                      QStringLiteral("Dateien, die sich im laufenden Betrieb nicht löschen lassen, "
                                     "werden beim nächsten Systemstart gelöscht. Zum Löschen des "
                                     "<a href=\"System\">Systems</a> siehe Boot CD."));
    v->addWidget(btnSpecialFile);
    v->addWidget(HTMLabel7);
    v->addStretch();
    pcVolumes->addTab(tsVolFiles, QStringLiteral("Hartnäckige Dateien"));
}

void TDiskAndPartitionPage::buildHints() {
    hints_ = {
        {btnFreispeicher,
         QStringLiteral("Löscht je nach Auswahl, den freien Bereich, die s.g. Clustertips und "
                        "Dateinamen bereits gelöschter Dateien. Es handelt sich dabei um Daten, die "
                        "mit Betriebssystemmitteln \"gelöscht\" wurden")},
        {btnPartition, QStringLiteral("Der gesamte Inhalt des Laufwerks wird gelöscht. Der "
                                      "Datenträger muss anschließend neu formatiert werden.")},
        {btnDBANBootCD, kDbanCdHint},
        {btnDBANBootDisk, kDbanDiskHint},
        {btnSpecialFile,
         QStringLiteral("Bestimmte Dateien lassen sich nicht löschen, so lange das System läuft. "
                        "Wählen Sie die Datei aus und starten Sie den Rechner neu.")},
        {Label18, QStringLiteral("Am Ende jeder Datei befinden sich Daten, die zu einer vorher "
                                 "gelöschten Datei gehören. Diese Datenschnipsel werden mit dieser "
                                 "Funktion entfernt.")},
        {Label5, QStringLiteral("Datei und Verzeichnisnamen gelöschter Dateien werden entfernt.")},
        {Label7, QStringLiteral("Löscht den freien Bereich der ausgewählten Festplatte. Hier sind "
                                "die Daten zu finden, die mit Betriebssystemmitteln \"gelöscht\" "
                                "wurden.")},
        {Label16, TrimHintText},
        {Label17, RetrimHintText},
    };
    for (const auto& [widget, text] : hints_) widget->installEventFilter(this);
}

bool TDiskAndPartitionPage::eventFilter(QObject* watched, QEvent* event) {
    const auto it = hints_.find(watched);
    if (it != hints_.end()) {
        if (event->type() == QEvent::Enter) lblSpezialfunktionenHint->setText(it->second);
        else if (event->type() == QEvent::Leave) lblSpezialfunktionenHint->setText(RestingHintText);
    }
    return TMainPage::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Links

void TDiskAndPartitionPage::hlblInfoDeletionMethodFreespaceClick() {
    if (!host_.IsBusy()) host_.OpenSettingsTab(QStringLiteral("tsSecurity"));
}

void TDiskAndPartitionPage::hlblSeeAlsoPageFileAnchorClick(const QString& Anchor) {
    if (Anchor == QLatin1String("swap")) host_.OpenSettingsTab(QStringLiteral("tsSecurity"));
    else if (Anchor == QLatin1String("setop")) host_.OpenSettingsTab(QStringLiteral("tsGeneral"));
}

void TDiskAndPartitionPage::HTMLabelAnchorClick(const QString& Anchor) {
    if (Anchor.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0)
        pcVolumes->setCurrentWidget(tsVolBootCD);
}

// ---------------------------------------------------------------------------------------------
// Boot media

void TDiskAndPartitionPage::btnDBANBootCDClick() {
    bool yes = false, no = false, cancel = true;
    frame_.AskYesNoCancel(DbanChooseQuestionText, QStringLiteral("Version 2.2 (Beta)"),
                          QStringLiteral("Version 1"), QStringLiteral("Abbruch"), yes, no, cancel);
    if (cancel || (!yes && !no)) return;
    const QString image = DbanImagePath(host_.ProgramFolder(), yes);
    if (image.isEmpty()) {
        frame_.ShowErrorMessage(DbanMissingText);
        return;
    }
    const QString folder =
        ChooseDbanFolder
            ? ChooseDbanFolder()
            : QFileDialog::getExistingDirectory(
                  this, QStringLiteral("Zielverzeichnis für CD-Image"),
                  QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return;
    QString error;
    if (!CopyDbanImage(image, folder, &error)) {
        frame_.ShowErrorMessage(
            QStringLiteral("Das DBAN-Abbild konnte nicht nach %1 kopiert werden: %2")
                .arg(folder.toHtmlEscaped(), error.toHtmlEscaped()));
        return;
    }
    host_.ShowFolder(folder);
}

void TDiskAndPartitionPage::btnDBANBootDiskClick() {
    // The diskette maker of DBAN is a Windows program; there is nothing here that runs it.
    frame_.ShowErrorMessage(DbanMissingText);
}

// ---------------------------------------------------------------------------------------------
// Stubborn files

void TDiskAndPartitionPage::btnSpecialFileClick() {
    if (!frame_.IsAdmin()) {
        frame_.ShowErrorMessage(QStringLiteral("Diese Funktion können Sie leider nur nutzen, wenn "
                                               "Sie Vellumtrex Rirozere als Administrator starten."));
        return;
    }
    if (host_.IsBusy()) return;
    host_.SetBusy(true);
    struct Release {
        IDrivesPageHost& h;
        ~Release() { h.SetBusy(false); }
    } release{host_};
    const QStringList files =
        ChooseStubbornFiles ? ChooseStubbornFiles()
                            : QFileDialog::getOpenFileNames(this, QStringLiteral("Auswahl einer Datei"),
                                                            QString(),
                                                            QStringLiteral("Alle Dateien (*)"));
    if (files.isEmpty()) return;
    if (frame_.AskWarningQuestion(QStringLiteral("Sind Sie sicher, dass Sie die ausgewählten "
                                                 "Dateien beim nächsten Systemstart löschen "
                                                 "möchten?")) != vx::ui::mrYes)
        return;
    bool error = false;
    for (const QString& file : files) {
        if (!QFileInfo::exists(file) && !QFileInfo(file).isSymLink()) {
            host_.Log(QStringLiteral("Datei %1 existiert nicht").arg(file), -1, QString(), false, false,
                      lkPlain);
            error = true;
        } else if (host_.DeleteAtReboot(file)) {
            host_.Log(QStringLiteral("Lösche bei Bootvorgang: ") + file, -1, QString(), false, false,
                      lkPlain);
        } else {
            host_.Log(QStringLiteral("Fehler: Lösche bei Bootvorgang ") + file, -1, QString(), false,
                      false, lkPlain);
            error = true;
        }
    }
    if (error)
        frame_.ShowErrorMessage(QStringLiteral(
            "Beim Vormerken ist ein Fehler aufgetreten, eventuell besitzen Sie keine ausreichenden "
            "Rechte!.\r\nNähere Informationen finden Sie im Logbuch!"));
    else
        frame_.ShowInfoMessage(QStringLiteral("Die Datei(en) wurde(n) vorgemerkt. Das Löschen "
                                              "erfolgt beim nächsten Rechnerstart."));
}

// ---------------------------------------------------------------------------------------------
// SSD tab

void TDiskAndPartitionPage::runTrimTool(QPushButton* Clicked, const QStringList& Argv, QString* Output) {
    // The button comes back when the tool has ended, so no second run starts beside it.
    Clicked->setEnabled(false);
    Clicked->setProperty("running", true);
    QString out;
    const int status = RunConsoleCaptured(Argv, [&out](const QString& chunk) { out += chunk; });
    Clicked->setProperty("running", false);
    Clicked->setEnabled(true);
    if (Output) *Output = out;
    const QString command = Argv.join(QLatin1Char(' '));
    if (status < 0)
        host_.Log(QStringLiteral("TRIM: %1 konnte nicht gestartet werden").arg(command), -1, QString(),
                  false, true, lkError);
    else
        host_.Log(QStringLiteral("TRIM: %1 beendet mit Exitstatus %2").arg(command).arg(status), -1,
                  out.trimmed(), !out.trimmed().isEmpty(), true, lkPlain);
}

void TDiskAndPartitionPage::showTrimState(TTrimState State) {
    if (State == TTrimState::On) {
        frame_.ShowInfoMessage(host_.HasRetrim() ? TrimOnRetrimText : TrimOnText);
        btnDeActivateTrim->setText(QStringLiteral("Deaktiviere TRIM"));
        setTag(btnDeActivateTrim, 2);
        btnDeActivateTrim->setEnabled(true);
        setTag(btnRetrim, 1);
        btnRetrim->setEnabled(host_.HasRetrim());
    } else if (State == TTrimState::Off) {
        frame_.ShowInfoMessage(TrimOffText);
        btnDeActivateTrim->setText(QStringLiteral("Aktiviere TRIM"));
        setTag(btnDeActivateTrim, 1);
        btnDeActivateTrim->setEnabled(true);
        setTag(btnRetrim, 2);
        btnRetrim->setEnabled(false);
    }
}

void TDiskAndPartitionPage::btnAnalyseSSDClick() {
    if (btnAnalyseSSD->property("running").toBool()) return;
    QString output;
    runTrimTool(btnAnalyseSSD, TrimQueryCommand(), &output);
    showTrimState(ParseTrimTimerState(output));
}

void TDiskAndPartitionPage::btnDeActivateTrimClick() {
    if (btnDeActivateTrim->property("running").toBool()) return;
    const int tag = tagOf(btnDeActivateTrim);
    if (tag == 0) {
        if (frame_.AskQuestion(host_.HasRetrim() ? AnalysisPromptRetrimText : AnalysisPromptText) ==
            vx::ui::mrYes)
            btnAnalyseSSDClick();
        return;
    }
    if (tag != 1 && tag != 2) return;
    QString output;
    runTrimTool(btnDeActivateTrim, TrimSwitchCommand(tag == 1, TrimSwitchNeedsElevation()), &output);
    btnAnalyseSSDClick();
}

void TDiskAndPartitionPage::btnRetrimClick() {
    if (!host_.HasRetrim()) {
        frame_.ShowWarningMessage(RetrimOnlyWithFstrimText);
        return;
    }
    if (tagOf(btnRetrim) == 0) {
        if (frame_.AskQuestion(AnalysisPromptRetrimText) == vx::ui::mrYes) btnAnalyseSSDClick();
        return;
    }
    if (host_.IsBusy()) return;
    host_.SetBusy(true);
    host_.SetCancel(false);
    struct Release {
        IDrivesPageHost& h;
        ~Release() {
            h.SetBusy(false);
            h.SetCancel(false);
        }
    } release{host_};
    const QStringList checked = CheckedDrives();
    if (checked.isEmpty()) {
        frame_.ShowErrorMessage(NoDriveSelectedText);
        return;
    }
    QStringList drives;
    for (const QString& root : checked) {
        if (host_.CancelRequested()) break;
        drives << root.trimmed();
    }
    host_.RetrimDrives(drives, true);
    host_.ShowInfoOnce(RetrimStartedText, 30, true, 5);
}

}  // namespace vx::app
