// What every feature of the main window reaches through the frame: the message boxes, the
// logbook and log file with the logbook page's commands, the progress area, the help topic of a
// page, the waiting texts and opening documents and web addresses with the desktop.
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QToolButton>
#include <QUrl>

#include "app/fm_main.h"
#include "app/frame/cleaning_engine.h"
#include "app/frame/exception_handling.h"
#include "app/frame/logbook.h"
#include "app/frame/message_boxes.h"
#include "app/frame/office_pager.h"
#include "app/frame/progress_area.h"
#include "app/pages/logbook_page.h"
#include "app/pages/settings_page.h"
#include "filetools/disk_and_partition_page.h"
#include "base/ui/file_manager.h"
#include "base/damaged_settings.h"
#include "platform/process.h"

namespace vx::app {

using namespace vx::ui;

void TfmMain::buildFrameServices() {
    FBoxes = std::make_unique<TMessageBoxes>(this, FSettings.MessageIDArray);
    FBoxes->LinkColor = [this] {
        switch (ShredderStyle) {
        case sstyleW10Dark: return QColor(0xFF, 0x00, 0x00);
        case sstyleAuric: return QColor(0x00, 0xFF, 0xFF);
        case sstyleW10Blue: return QColor(0x80, 0xFF, 0xFF);
        case sstyleW10ClearDay: break;
        }
        return QColor(0x05, 0x88, 0xF3);
    };
    FBoxes->OnMessageSwitchedOff = [this] { aopSettings->btnResetMessageIDArray->setEnabled(true); };

    FLogbook = new TLogbook(this);
    FLogbook->LogbookOn = [this] { return aopSettings->cbLogbuch->isChecked(); };
    FLogbook->LogFileOn = [this] { return aopSettings->cbLogDatei->isChecked(); };
    aopLogbook->SetLogbook(FLogbook);
    connect(aopLogbook, &TLogbookPage::clearClicked, this, &TfmMain::miLoeschenClick);
    connect(aopLogbook, &TLogbookPage::commandEntered, this, &TfmMain::ExecuteLogbookCommand);
    connect(aopSettings->lblShowDirectoryLogfile, &QPushButton::clicked, this,
            &TfmMain::lblShowDirectoryLogfileClick);

    // The area sits below the pager; the actions show it while they run.
    FProgressArea = new TProgressArea(centralWidget());
    FProgressArea->LogItem = [this](const QString& text) {
        FLogbook->AddLogEntryEx(text, -1, QString(), false, false, lkPlain, true);
    };
    FProgressArea->LogNotice = [this](const QString& text) { AddLogEntry(text); };
    if (auto* layout = qobject_cast<QBoxLayout*>(centralWidget()->layout()))
        layout->insertWidget(1, FProgressArea);
    FProgressArea->hide();

    // "Logbuch anzeigen" beside the pager's two buttons, as compact as they are.
    btnShowLogbook = new QToolButton;
    btnShowLogbook->setObjectName(QStringLiteral("btnShowLogbook"));
    btnShowLogbook->setText(QStringLiteral("☷"));
    btnShowLogbook->setToolTip(QStringLiteral("Logbuch anzeigen"));
    if (QWidget* corner = aopMain_noTheming->cornerWidget(); corner && corner->layout())
        corner->layout()->addWidget(btnShowLogbook);
    else
        btnShowLogbook->setParent(this);
    connect(btnShowLogbook, &QToolButton::clicked, this, &TfmMain::btnShowLogbookClick);

    SetExceptionHandler([this](const QString& text) { HandleException(text); });

    // A settings file found damaged, also while the start reads the settings, is told once the
    // message loop runs: by then the logbook follows the settings and a box can be answered.
    vx::base::SetDamagedSettingsHandler([frame = QPointer<TfmMain>(this)](
                                            const vx::base::TDamagedSettings& report) {
        if (!frame) return;
        QMetaObject::invokeMethod(
            frame.data(),
            [frame, text = vx::base::DamagedSettingsText(report)] {
                if (!frame) return;
                frame->AddLogEntryEx(text.join(QLatin1Char(' ')), -1, QString(), false, true,
                                     lkWarning);
                QStringList shown;
                for (const QString& paragraph : text) shown << EscapeHtmlText(paragraph);
                frame->ShowWarningMessage(shown.join(QStringLiteral("<br><br>")));
            },
            Qt::QueuedConnection);
    });
}

// ---------------------------------------------------------------------------------------------
// Message boxes

int TfmMain::ShowMessageDialog(const QString& Header, const QString& Text, tIconName Icon,
                               tButtons Buttons) {
    return FBoxes->ShowMessageDialog(Header, Text, Icon, Buttons);
}
int TfmMain::AskQuestion(const QString& Text) { return FBoxes->AskQuestion(Text); }
void TfmMain::ShowInfoMessage(const QString& Text) { FBoxes->ShowInfoMessage(Text); }
void TfmMain::ShowWarningMessage(const QString& Text) { FBoxes->ShowWarningMessage(Text); }
int TfmMain::AskWarningQuestion(const QString& Text) { return FBoxes->AskWarningQuestion(Text); }
void TfmMain::ShowErrorMessage(const QString& Text) { FBoxes->ShowErrorMessage(Text); }
int TfmMain::AskQuestionOnce(const QString& Text, int MessageID, int ResultWhenSuppressed,
                             bool AutoClose, int AutoCloseSeconds, int AutoCloseResult,
                             bool Force) {
    return FBoxes->AskQuestionOnce(Text, MessageID, ResultWhenSuppressed, AutoClose,
                                   AutoCloseSeconds, AutoCloseResult, Force);
}
void TfmMain::ShowInfoOnce(const QString& Text, int MessageID, bool AutoClose,
                           int AutoCloseSeconds) {
    FBoxes->ShowInfoOnce(Text, MessageID, AutoClose, AutoCloseSeconds);
}
int TfmMain::AskYesNoCancel(const QString& Text, const QString& YesCaption,
                            const QString& NoCaption, const QString& CancelCaption, bool& Yes,
                            bool& No, bool& Cancel) {
    return FBoxes->AskYesNoCancel(Text, YesCaption, NoCaption, CancelCaption, Yes, No, Cancel);
}

// ---------------------------------------------------------------------------------------------
// Logbook and log file

void TfmMain::AddLogEntryEx(const QString& Msg, int ImageIndex, const QString& Detail,
                            bool WithDetail, bool WithTimestamp, int Kind) {
    FLogbook->AddLogEntryEx(Msg, ImageIndex, Detail, WithDetail, WithTimestamp, Kind);
}

void TfmMain::SetLogFileActive(bool Active) {
    FLogbook->SetLogFileActive(Active, FFolders.DataFolder, QStringLiteral("Vellumtrex Rirozere"));
}

void TfmMain::btnShowLogbookClick() {
    if (!aopSettings->cbLogbuch->isChecked()) {
        if (AskQuestion(QStringLiteral("Das Logbuch ist zur Zeit nicht aktiv!<br><br>Soll das "
                                       "<b>Logbuch</> <u>aktiviert</u> werden?")) != mrYes)
            return;
        aopSettings->cbLogbuch->setChecked(true);
    }
    FGoto = pgHome;
    GotoPage(pgLogbook, false, false);
    aopLogbook->lblGoto->show();
}

void TfmMain::miLoeschenClick() { FLogbook->Clear(); }

void TfmMain::ExecuteLogbookCommand(const QString& Command) {
    const QString command = Command.toLower();
    if (command == QLatin1String("connect tracert")) {
        // The cleaning engine's trace reaches the logbook from now on.
        AddLogEntryEx(QStringLiteral("Tracert eingeschaltet"), LogImageTracert, QString(), false,
                      false, lkPlain);
        SetCleanerTrace(*this, true);
        FTracertConnected = true;
    } else if (command == QLatin1String("disconnect tracert")) {
        AddLogEntryEx(QStringLiteral("Tracert ausgeschaltet"), LogImageTracert, QString(), false,
                      false, lkPlain);
        SetCleanerTrace(*this, false);
        FTracertConnected = false;
    } else if (command == QLatin1String("absturz")) {
#ifndef NDEBUG
        // Tries the general error handling; a release build knows no such command.
        throw ECoMyException("estabsturz");
#else
        AddLogEntryEx(QStringLiteral("Unbekanntes Kommando"), LogImageError, QString(), false,
                      false, lkPlain);
#endif
    } else {
        AddLogEntryEx(QStringLiteral("Unbekanntes Kommando"), LogImageError, QString(), false,
                      false, lkPlain);
    }
    aopLogbook->edtCommand->clear();
}

void TfmMain::lblShowDirectoryLogfileClick() {
    if (vx::ui::ShowFolderInFileManager(FFolders.DataFolder)) return;
    ShowMessageDialog(QStringLiteral("Fehler"), QStringLiteral("Kann Explorer nicht finden!"),
                      tIconName::inError, dbOK);
}

void TfmMain::HandleException(const QString& Text) {
    AddLogEntry(Text, QString(), false, true, lkError);
    ShowErrorMessage(EscapeHtmlText(Text));
}

// ---------------------------------------------------------------------------------------------
// Progress area

void TfmMain::ResetProgressControls() { FProgressArea->ResetProgressControls(); }

QString TfmMain::GetRemainingTimeText(double Percent) {
    return FProgressArea->GetRemainingTimeText(Percent);
}

// ---------------------------------------------------------------------------------------------
// Help, waiting texts, opening with the desktop

int TfmMain::HelpContextFor(int PageIndex, const QString& TabName, bool OnlineExplorerFunction) {
    switch (PageIndex) {
    case pgExplorer: return 1000;
    case pgTreesize: return 8000;
    case pgDuplicateFinder: return 9000;
    case pgADSScanner: return 9700;
    case pgDirectories: return 3000;
    case pgDiskAndPartition:
        if (TabName == QLatin1String("tsVolStructures")) return 2100;
        if (TabName == QLatin1String("tsSSDFunktionen")) return 2150;
        if (TabName == QLatin1String("tsVolDataPartitions")) return 2200;
        if (TabName == QLatin1String("tsVolBootCD")) return 2300;
        return 2400;
    case pgOnlineTraces: return OnlineExplorerFunction ? 4001 : 4000;
    case pgSettings:
        if (TabName == QLatin1String("tsGeneral")) return 5000;
        if (TabName == QLatin1String("tsSecurity")) return 5001;
        if (TabName == QLatin1String("tsHotkeys")) return 5002;
        if (TabName == QLatin1String("tsDupSettingsFinder")) return 5003;
        if (TabName == QLatin1String("tsADSScannerSettings")) return 5004;
        return -1;
    case pgLogbook: return 6000;
    case pgPlugins: return 5920;
    case pgSecureZones: return 7285;
    case pgMobileUsage: return 11000;
    case pgTaskPlaner: return 11500;
    case pgRegistryCleaner: return 12000;
    default: return 10;
    }
}

int TfmMain::HelpContextOfActivePage() const {
    const int page = ActivePageIndex();
    // The drive page's tabs and the online page's functions come with those pages.
    const QString tab = page == pgSettings           ? aopSettings->ActiveTabName()
                        : page == pgDiskAndPartition ? aopDiskAndPartition->ActiveTabName()
                                                     : QString();
    return HelpContextFor(page, tab, false);
}

void TfmMain::ShowContextHelp() {
    const int context = HelpContextOfActivePage();
    if (context < 0) {
        ShowInfoMessage(QStringLiteral("Zu dieser Seite gibt es kein Hilfethema; eine Hilfedatei "
                                       "wird mit dieser Version nicht ausgeliefert."));
        return;
    }
    ShowInfoMessage(QStringLiteral("Zu dieser Seite gibt es das Hilfethema %1; eine Hilfedatei "
                                   "wird mit dieser Version nicht ausgeliefert.")
                        .arg(context));
}

const QStringList& TfmMain::WaitingTexts() {
    static const QStringList texts = {
        QStringLiteral("DumDiDum, ich drehe mich im Kreis herum..."),
        QStringLiteral("Ich arbeite verschleißfrei. Egal wie oft ich diese Schleife durchlaufe, "
                       "es macht immer gleich viel Spaß"),
        QStringLiteral("Wie ist das Wetter bei Dir, hier drinnen scheint die Sonne"),
        QStringLiteral("Erst die Arbeit, dann das Vergnügen..."),
        QStringLiteral("Wenn ich gerade dabei bin, soll ich auch dein Zimmer reinigen und die "
                       "Wäsche säubern?"),
        QStringLiteral("Ich mach Dir die Welt, widewide wie sie dir gefällt"),
        QStringLiteral("Oha, ich werde bald 20 Jahre alt ^-^"),
        QStringLiteral("Moment, gleich habe ich den Typ... Da dachte ein Byte doch fast, es "
                       "könnte mir entwischen. Ha!"),
        QStringLiteral("Hör mal deiner Festplatte zu! Wir spielen jetzt Melodienraten"),
        QStringLiteral("Cortana, Siri und Alexa sind ein Witz verglichen mit meiner Intelligenz"),
        QStringLiteral("Morgen ist heute schon gestern. Denk mal darüber nach!"),
        QStringLiteral("Gestern war heute noch morgen. Denk mal darüber nach!"),
        QStringLiteral("Ob Bit ob Byte ob Word ob Quad, ich mache alle Daten platt"),
        QStringLiteral("Mach Dir keine Sorgen, es geht voran"),
        QStringLiteral("Der Abbruch Button ist keine Lösung"),
        QStringLiteral("Soll ich was malen oder Dir ein wenig Musik vorspielen?"),
        QStringLiteral("Wenn Du was willst, sag: \"Rirozere\" und einen Befehl. Ich bin besser, "
                       "als Cortana, Siri und Alexa zusammen. Ich mache nichts falsch ;-)"),
        QStringLiteral("Hol uns doch mal einen Kaffee oder ein gutes Glas Wein :D"),
        QStringLiteral("Dem Rirozere sei ein Trullala, Trullala, Trullala ..."),
        QStringLiteral("Und er sammelt und analysiert und verschiebt und vergleicht und löscht ..."),
    };
    return texts;
}

QString TfmMain::GetRandomWaitingText() {
    const QStringList& texts = WaitingTexts();
    return texts[int(QRandomGenerator::global()->bounded(quint32(texts.size())))];
}

void TfmMain::OpenWithShell(const QString& Target) {
    // Web addresses and local files only: any other scheme could start a handler nobody meant.
    QUrl url(Target);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // Qt finds xdg-open or a known browser, or a handler the program registered; where it
        // finds none (a bare X server, a minimal system) nothing would happen at all, so the user
        // gets the address to open by hand.
        if (!QDesktopServices::openUrl(url))
            ShowInfoMessage(QStringLiteral("Auf diesem System ist kein Webbrowser eingerichtet "
                                           "(xdg-open fehlt). Die Seite finden Sie unter:<br><br>%1")
                                .arg(url.toString().toHtmlEscaped()));
        return;
    }
    if (scheme == QLatin1String("file")) {
        if (url.isLocalFile()) QDesktopServices::openUrl(url);
        return;
    }
    if (QFileInfo(Target).isAbsolute() && QFileInfo::exists(Target))
        QDesktopServices::openUrl(QUrl::fromLocalFile(Target));
}

}  // namespace vx::app
