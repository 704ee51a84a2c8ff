#include "app/pages/mobile_usage_page.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>


namespace vx::app {

namespace {

QPushButton* commandButton(const QString& caption, const QString& note, const char* name,
                           QWidget* parent) {
    auto* button = new QPushButton(caption + QLatin1Char('\n') + note, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

bool storedBuildExists(const QString& ProgramFolder, TPortableBuild build) {
    return QFileInfo(QDir(ProgramFolder)
                         .filePath(build == TPortableBuild::Bit64 ? StoredBuild64Folder
                                                                  : StoredBuild32Folder))
        .isDir();
}

}  // namespace

TMobileUsagePage::TMobileUsagePage(IMainFrame& frame, QWidget* parent)
    : TMainPage(frame, pgMobileUsage, parent) {
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("<b>Portable Rirozere Version</b>"), this);
    layout->addWidget(title);
    auto* info = new QLabel(
        QStringLiteral(
            "Erstellen Sie sich eine portable Version für Ihren USB- oder die externe Festplatte. "
            "Bitte beachten Sie, dass die portable Version nicht alle Funktionen anbieten kann. Im "
            "Wesentlichen stehen<B> Löschzonen</B>, <B>Aufgaben-Planer</B> und "
            "<B>Zeitüberwachung</B>, <B>Erzeugen von DBAN Bootmedien</B> und <B> Erzeugen</B> "
            "<U>weiterer </U><B>mobiler Versionen</B> <B><U>nicht </U></B>zur Verfügung.<br><br>Die "
            "32 BIT Version kann auf <B>32 und 64</B> BIT Systemen verwendet werden. Die 64 BIT "
            "Version <U>nur</U> auf 64 BIT Systemen. Dort arbeitet sie aber spürbar schneller. "),
        this);
    info->setWordWrap(true);
    layout->addWidget(info);
    layout->addWidget(new QLabel(QStringLiteral("Welche Version soll auf dem Stick erstelt werden?"), this));
    rbTarget32Bit = new QRadioButton(QStringLiteral("32 BIT Linux (i386)"), this);
    rbTarget32Bit->setObjectName(QStringLiteral("rbTarget32Bit"));
    rbTarget32Bit->setToolTip(QStringLiteral("Die 32 BIT Version arbeitet auf 32 und 64 BIT Systemen"));
    rbTarget64BIT = new QRadioButton(QStringLiteral("64 BIT Linux (x86-64)"), this);
    rbTarget64BIT->setObjectName(QStringLiteral("rbTarget64BIT"));
    rbTarget64BIT->setToolTip(QStringLiteral(
        "Die 64 BIT Version arbeitet nur auf 64 BIT Systemen. Dort ergeben sich "
        "Geschwindigkeitsvorteile gegenüber der 32 BIT Version."));
    rbTarget64BIT->setChecked(true);
    layout->addWidget(rbTarget32Bit);
    layout->addWidget(rbTarget64BIT);
    btnCreateUSBVersion = commandButton(QStringLiteral("Portable-Version erzeugen"),
                                        QStringLiteral("Mobiler Einsatz vom USB-Stick oder einem externen Laufwerk"),
                                        "btnCreateUSBVersion", this);
    const QString clearHint = QStringLiteral(
        "Sie können die Dateien von Ihrem System entfernen, um Platz zu sparen. Sie können dann "
        "jedoch die jeweilige Mobile Version nicht mehr erstellen. Dazu wäre eine Neuinstallation "
        "erforderlich.");
    btnClearVer32 = commandButton(QStringLiteral("32 BIT vom Rechner entfernen"),
                                  QStringLiteral("Schafft Platz auf dem Rechner"), "btnClearVer32", this);
    btnClearVer64 = commandButton(QStringLiteral("64 BIT vom Rechner entfernen"),
                                  QStringLiteral("Entfernt 64 BIT Version vom Rechner"), "btnClearVer64", this);
    btnClearVer32->setToolTip(clearHint);
    btnClearVer64->setToolTip(clearHint);
    for (QPushButton* b : {btnCreateUSBVersion, btnClearVer32, btnClearVer64}) {
        b->setProperty("tag", 0);
        layout->addWidget(b);
    }
    layout->addStretch(1);
    connect(btnCreateUSBVersion, &QPushButton::clicked, this, [this] { btnCreateUSBVersionClick(); });
    connect(btnClearVer32, &QPushButton::clicked, this, [this] { btnClearVer32Click(); });
    connect(btnClearVer64, &QPushButton::clicked, this, [this] { btnClearVer64Click(); });
}

void TMobileUsagePage::CheckStoredPortableBuilds() {
    const bool has32 = storedBuildExists(frame_.Folders().ProgramFolder, TPortableBuild::Bit32);
    const bool has64 = storedBuildExists(frame_.Folders().ProgramFolder, TPortableBuild::Bit64);
    rbTarget32Bit->setEnabled(has32);
    btnClearVer32->setEnabled(has32);
    rbTarget64BIT->setEnabled(has64);
    btnClearVer64->setEnabled(has64);
    // The choice follows the build that is there.
    if (!has64 && has32) rbTarget32Bit->setChecked(true);
    if (!has32 && has64) rbTarget64BIT->setChecked(true);
    if (!has32 && !has64) {
        SetTag(2);
        btnCreateUSBVersion->setProperty("tag", 2);
        btnCreateUSBVersion->hide();
        if (Hooks.SetPageEnabled) Hooks.SetPageEnabled(false);
    }
}

void TMobileUsagePage::btnCreateUSBVersionClick() {
    if (!frame_.IsPortable() && !rbTarget32Bit->isEnabled() && !rbTarget64BIT->isEnabled()) {
        frame_.ShowInfoMessage(QStringLiteral(
            "Die Daten, die zum Erstellen einer mobilen Version nötig sind, wurden entfernt! Sie "
            "müssen Vellumtrex Rirozere <b>neu installieren</b>!"));
        return;
    }
    if (btnCreateUSBVersion->property("tag").toInt() == 2) {
        frame_.ShowInfoOnce(QStringLiteral("Diese Funktion ist in der Portable Version nicht verfügbar"), 0);
        return;
    }
    if (!frame_.IsBusy()) CreatePortableVersion();
}

TPortableCopyResult TMobileUsagePage::CreatePortableVersion() {
    if (frame_.IsBusy() || frame_.IsPortable()) return {};
    if (Hooks.SetBusy) Hooks.SetBusy(true);
    struct BusyEnd {
        const TMobileUsageHooks& hooks;
        ~BusyEnd() { if (hooks.SetBusy) hooks.SetBusy(false); }
    } busyEnd{Hooks};

    const QString target = Hooks.ChooseFolder ? Hooks.ChooseFolder() : QString();
    if (target.isEmpty() || !QFileInfo(target).isDir()) return {};

    if (Hooks.BeginEndAction) Hooks.BeginEndAction(true);
    frame_.AddLogEntryEx(QStringLiteral("Erzeuge USB Installation"), 10, QString(), false, false, 0);
    TPortableCopyRequest request;
    request.ProgramFolder = frame_.Folders().ProgramFolder;
    request.TargetFolder = target;
    request.Build = rbTarget32Bit->isChecked() ? TPortableBuild::Bit32 : TPortableBuild::Bit64;
    request.SettingsFile = Hooks.SettingsFile ? Hooks.SettingsFile() : QString();
    TPortableCopyObserver observer;
    observer.Entry = [this](const QString& text) { frame_.AddLogEntry(text); };
    observer.Current = [this](const QString& text) { if (Hooks.CurrentAction) Hooks.CurrentAction(text); };
    observer.Progress = [this](int percent) { if (Hooks.Progress) Hooks.Progress(percent); };
    const TPortableCopyResult result = CreatePortableCopy(request, observer);

    if (result.Ok) {
        frame_.AddLogEntryEx(QStringLiteral("Portable Version erfolgreich erstellt!"), 10, QString(),
                             false, false, 0);
        frame_.ShowInfoMessage(
            QStringLiteral(
                "Portable Version erfolgreich erzeugt!<br><br>Um Vellumtrex Rirozere in der mobilen "
                "Version zu starten, wechseln Sie auf dem Laufwerk in das Verzeichnis %1 und starten "
                "Sie die Datei <b>%2</b><br><br>Vellumtrex Rirozere darf nicht bereits in der PC "
                "Version gestartet sein, da ansonsten diese Version in den Vordergrund geholt wird!")
                .arg(result.PortableFolder.toHtmlEscaped(), QStringLiteral("Quillmark")));
    } else {
        // Every file that failed, so the user knows what the copy lacks.
        for (const QString& failed : result.Failed)
            frame_.AddLogEntry(QStringLiteral("Fehler beim Kopieren: ") + failed, QString(), false,
                               false, 2);
        QStringList escaped;
        for (const QString& failed : result.Failed) escaped << failed.toHtmlEscaped();
        frame_.ShowErrorMessage(QStringLiteral("Während des Erstellens sind Fehler aufgetreten!") +
                                QStringLiteral("<br><br>") + escaped.join(QStringLiteral("<br>")));
    }
    if (Hooks.CurrentAction) Hooks.CurrentAction(QString());
    if (Hooks.BeginEndAction) Hooks.BeginEndAction(false);
    return result;
}

void TMobileUsagePage::clearBuild(TPortableBuild Build) {
    const QString bits = Build == TPortableBuild::Bit64 ? QStringLiteral("64") : QStringLiteral("32");
    if (frame_.AskQuestion(QStringLiteral("Sind Sie sicher, dass Sie die %1-BIT mobile Version "
                                          "entfernen möchten? Sie können dann keinen entsprechenden "
                                          "USB-Stick mehr erzeugen!")
                               .arg(bits)) != vx::ui::mrYes)
        return;
    const QString& programFolder = frame_.Folders().ProgramFolder;
    if (storedBuildExists(programFolder, Build) && RemoveStoredBuild(programFolder, Build))
        frame_.ShowInfoOnce(QStringLiteral("Die Daten wurden entfernt! Starten Sie den Rirozere bitte neu ..."),
                            7, true, 10);
    CheckStoredPortableBuilds();
}

}  // namespace vx::app
