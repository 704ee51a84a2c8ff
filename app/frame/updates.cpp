#include "app/frame/updates.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QProgressDialog>
#include <QUrl>

#include <cmath>

#include "app/fm_main.h"
#include "app/frame/upgrade_info.h"
#include "frame_api/main_frame.h"
#include "base/simple_timer.h"
#include "base/ui/yes_no_dlg.h"
#include "base/web_copy.h"
#include "platform/ipc_mutex.h"
#include "platform/process.h"

#ifndef VX_FILE_VERSION
#define VX_FILE_VERSION "8.0.0.0"
#endif

namespace vx::app {

using vx::base::TWebCopy;

namespace {

const char kNoticeHtml[] =
    "<B><FONT color=\"#FF0000\">WICHTIG:</FONT>  <A href=\"update\"><B>Es ist eine neuere Version "
    "(%1) verfügbar</B></A>";

// [new] newurl of the major-version information.
QString newUrlOf(const QByteArray& text) {
    bool inSection = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(QLatin1String("[new]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const int eq = line.indexOf(QLatin1Char('='));
        if (inSection && eq > 0 &&
            line.left(eq).trimmed().compare(QLatin1String("newurl"), Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

// A flag held for the length of a scope and cleared however it ends.
struct Hold {
    bool& flag;
    explicit Hold(bool& f) : flag(f) { flag = true; }
    ~Hold() { flag = false; }
};

}  // namespace

TUpdates::TUpdates(IMainFrame& Frame, TFrameState State, QObject* parent)
    : QObject(parent), frame_(Frame), state_(State) {
    RunningVersion = QStringLiteral(VX_FILE_VERSION);
    Now = [] { return vx::base::Now(); };
    lblNewversion = new QLabel;
    lblNewversion->setObjectName(QStringLiteral("lblNewversion"));
    lblNewversion->setTextFormat(Qt::RichText);
    lblNewversion->setText(QStringLiteral(
        "<b><font color=\"#FF0000\">WICHTIG:</font> <a href=\"update\">Neue Version "
        "verfügbar...</a></b>"));
    lblNewversion->hide();
    label_ = lblNewversion;
    connect(lblNewversion, &QLabel::linkActivated, this, &TUpdates::lblNewVersionAnchorClick);
}

TUpdates::~TUpdates() {
    if (label_ && !label_->parent()) delete label_;
}

void TUpdates::StartSimpleNewVersionTimer() {
    tmrSimpleNewVersion =
        vx::base::TTavoSimpleTimer::CreateEx(1000, [this](vx::base::TTavoSimpleTimer*) {
            OnNewVersionTimer();
        });
    tmrSimpleNewVersion->SetEnabled(true);
}

void TUpdates::Stop() {
    if (tmrSimpleNewVersion) tmrSimpleNewVersion->SetEnabled(false);
}

void TUpdates::OnNewVersionTimer() {
    if (FTimerBusy) return;
    Hold busy(FTimerBusy);
    if (!state_.WizardActive && FSecondsSinceCall >= 10) {
        Stop();
        FSecondsSinceCall = 0;
        if (IsUpdateAvailable()) lblNewversion->show();
    } else if (!state_.IsBusy) {
        ++FSecondsSinceCall;
    }
}

QByteArray TUpdates::fetch(const QString& Url, bool* Ok) {
    TWebCopy copy;
    copy.ConnectTimeoutMs = ConnectTimeoutMs;
    copy.TransferTimeoutMs = TransferTimeoutMs;
    copy.UserAgent = QStringLiteral("Vellumtrex Rirozere 8");
    connect(&copy, &TWebCopy::progress, this, &TUpdates::transferProgress);
    const TWebCopy::Result result = copy.Get(QUrl(Url, QUrl::StrictMode));
    *Ok = result.Ok;
    FLastError = result.Error;
    if (!result.Ok) qWarning("Download of %s failed: %s", qPrintable(Url), qPrintable(result.Error));
    return result.Data;
}

bool TUpdates::IsUpdateAvailable() {
    FOffered.reset();
    bool ok = false;
    const QByteArray control = fetch(FUpdateUrl, &ok);
    if (!ok) return false;
    const std::optional<TUpdateInfo> info = ParseUpdateControlFile(control);
    if (!info) {
        FLastError = QStringLiteral("Die Update-Steuerdatei ist ungültig");
        return false;
    }
    if (!IsNewerVersion(info->Version, RunningVersion)) return false;
    FOffered = info;
    WebUpdateStatus(QStringLiteral("Neue Version:%1").arg(info->Version), 5);
    return true;
}

void TUpdates::WebUpdateStatus(const QString& StatusText, int StatusCode) {
    if (StatusCode != 5) return;
    const int colon = StatusText.indexOf(QLatin1Char(':'));
    const QString version = colon < 0 ? StatusText : StatusText.mid(colon + 1);
    lblNewversion->setText(
        QString::fromUtf8(kNoticeHtml).arg(vx::ui::EscapeHtmlText(version)));
}

void TUpdates::lblNewVersionAnchorClick(const QString& Link) {
    if (state_.WizardActive) {
        frame_.ShowMessageDialog(QStringLiteral("Information"),
                                 QStringLiteral("Beenden Sie bitte zuerst den Einrichtungsassistenten"),
                                 vx::ui::tIconName::inInfo, vx::ui::dbOK);
        return;
    }
    if (Link != QLatin1String("update")) return;
    if (frame_.IsAdmin()) {
        CheckForUpdates(false);
        return;
    }
    if (frame_.AskQuestion(QStringLiteral(
            "Um diese Funktionen ausführen zu können, benötigt Vellumtrex Rirozere "
            "<b>Administratorrechte</b>!'<br><br>Soll Vellumtrex Rirozere mit "
            "Administratorrechten neu gestartet werden?")) == vx::ui::mrYes)
        frame_.RestartElevatedFor(QStringLiteral("upd"));
}

void TUpdates::btnUpdate2Click(int SenderTag) {
    if (SenderTag == 2) {
        frame_.ShowInfoOnce(QStringLiteral("Diese Funktion ist in der Portable Version nicht verfügbar"),
                            0);
        return;
    }
    try {
        CheckForUpdates(true);
    } catch (const std::exception& error) {
        qWarning("Update check failed: %s", error.what());
    }
}

void TUpdates::CheckForUpdates(bool ReportIfNone) {
    if (state_.IsBusy) return;
    Hold busy(state_.IsBusy);
    const bool available = IsUpdateAvailable();
    if (available && frame_.IsAdmin()) {
        if (frame_.AskQuestion(QStringLiteral("Es ist eine <b>neue Version</b> verfügbar!<br><br>"
                                              "Möchten Sie diese laden?")) == vx::ui::mrYes)
            installOffered();
    } else if (available) {
        frame_.ShowInfoMessage(
            QStringLiteral("Es ist eine neuere Version von Vellumtrex Rirozere (%1) verfügbar.<br><br>"
                           "Um sie zu installieren, benötigt Vellumtrex Rirozere "
                           "<b>Administratorrechte</b>. Starten Sie das Programm bitte als "
                           "Administrator oder installieren Sie die neueste Version von Hand aus "
                           "dem Download-Bereich des Herstellers.")
                .arg(vx::ui::EscapeHtmlText(FOffered->Version)));
    } else if (ReportIfNone && FLastError.isEmpty()) {
        frame_.ShowInfoMessage(
            QStringLiteral("Ihre Version von Vellumtrex Rirozere ist auf dem neusten Stand"));
    } else if (ReportIfNone) {
        // Not knowing is not being up to date.
        frame_.ShowErrorMessage(QStringLiteral("Die Suche nach einer neuen Version ist "
                                               "fehlgeschlagen:<br>%1")
                                    .arg(vx::ui::EscapeHtmlText(FLastError)));
    }
}

void TUpdates::installOffered() {
    if (!FOffered) return;
    QProgressDialog progress(QStringLiteral("Die neue Version wird geladen..."),
                             QStringLiteral("Abbrechen"), 0, 100);
    progress.setWindowTitle(QStringLiteral("Vellumtrex Update Wizard"));
    progress.setMinimumDuration(0);
    auto onProgress = connect(this, &TUpdates::transferProgress, &progress,
                              [&progress](qint64 got, qint64 total) {
                                  if (total > 0) progress.setValue(int(got * 100 / total));
                              });
    bool ok = false;
    const QString offered = FOffered->Version;
    TWebCopy copy;
    copy.ConnectTimeoutMs = ConnectTimeoutMs;
    copy.TransferTimeoutMs = TransferTimeoutMs;
    connect(&copy, &TWebCopy::progress, this, &TUpdates::transferProgress);
    connect(&progress, &QProgressDialog::canceled, &copy, &TWebCopy::Cancel);
    const TWebCopy::Result archive = copy.Get(FOffered->Archive);
    QByteArray signature;
    if (archive.Ok) signature = fetch(FOffered->Signature.toString(), &ok);
    disconnect(onProgress);
    progress.close();
    if (!archive.Ok || !ok) {
        FLastInstall = {false, archive.Ok ? FLastError : archive.Error, 0};
    } else {
        FLastInstall = InstallUpdateArchive(archive.Data, signature, ProgramFolder, TempFolder);
    }
    if (!FLastInstall.Ok) {
        frame_.AddLogEntry(QStringLiteral("Aktualisierung auf %1 nicht installiert: %2")
                               .arg(offered, FLastInstall.Error),
                           QString(), false, true, 2);
        frame_.ShowErrorMessage(QStringLiteral("Die neue Version wurde nicht installiert.<br>%1")
                                    .arg(vx::ui::EscapeHtmlText(FLastInstall.Error)));
        return;
    }
    frame_.AddLogEntry(QStringLiteral("Aktualisierung auf %1 installiert").arg(offered));
    frame_.ShowInfoMessage(QStringLiteral("Die neue Version ist installiert. Vellumtrex Rirozere "
                                          "startet jetzt neu."));
    if (OnRestart) OnRestart();
}

void TUpdates::CheckForNewMainVersion() {
    if (state_.DoNeverShowNewMainVersion || state_.IsBusy) return;
    Hold busy(state_.IsBusy);
    const vx::base::TDateTime now = Now();
    if (std::trunc(std::fabs(now - state_.LastCheckedIfNewMainVersion)) <= 13) return;
    bool ok = false;
    const QByteArray info = fetch(FUpgradeUrl, &ok);
    const QString newUrl = ok ? newUrlOf(info) : QString();
    if (!newUrl.isEmpty()) {
        const QByteArray page = fetch(newUrl, &ok);
        if (ok) {
            TfmUpgradeInfo window;
            window.LoadHtml(QString::fromUtf8(page));
            window.ShowModal();
            state_.DoNeverShowNewMainVersion = window.cbDoNeverShow->isChecked();
        }
    }
    // Also when nothing came: the next attempt is 14 days away.
    state_.LastCheckedIfNewMainVersion = now;
}

// ---------------------------------------------------------------------------------------------
// The frame's part

void TfmMain::StartUpdateChecks() {
    if (!FInitialized || FbWeAreUSB) return;
    FUpdates->FUpdateUrl = FUpdateUrl;
    FUpdates->FUpgradeUrl = FUpgradeUrl;
    FUpdates->ProgramFolder = FFolders.ProgramFolder;
    FUpdates->TempFolder = QDir::tempPath();
    FUpdates->OnRestart = [this] {
        // The new program takes over the single-instance mutex, so this one lets go first.
        DeInitialize();
        FMutex.reset();
        std::string error;
        if (!vx::platform::startProgram(QFile::encodeName(programFile_).toStdString(), {},
                                        vx::platform::ShowState::Normal, {}, &error)
                 .isValid())
            qWarning("Restart after the update failed: %s", error.c_str());
        QCoreApplication::exit(0);
    };
    if (auto* button = findChild<QPushButton*>(QStringLiteral("btnUpdate2")))
        connect(button, &QPushButton::clicked, FUpdates,
                [this, button] { FUpdates->btnUpdate2Click(button->property("tag").toInt()); });
    if (FSettings.Updatecheck) FUpdates->StartSimpleNewVersionTimer();
    FUpdates->CheckForNewMainVersion();
}

}  // namespace vx::app
