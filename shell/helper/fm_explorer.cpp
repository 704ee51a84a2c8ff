#include "shell/helper/fm_explorer.h"

#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "base/check_privileges.h"
#include "base/directories.h"
#include "base/ui/contrast.h"
#include "base/ui/tavo_file_operation.h"
#include "base/ui/yes_no_dlg.h"
#include "base/ui/window_fit.h"

namespace vx::shell {
namespace {

vx::ui::tIconName iconOf(MessageIcon icon) {
    switch (icon) {
        case MessageIcon::Warning: return vx::ui::tIconName::inWarning;
        case MessageIcon::Info: return vx::ui::tIconName::inInfo;
        case MessageIcon::Error: return vx::ui::tIconName::inError;
        case MessageIcon::Question: return vx::ui::tIconName::inQuestion;
    }
    return vx::ui::tIconName::inNone;
}

QString messageHtml(const QString& text) {
    QString html = vx::ui::EscapeHtmlText(text);
    html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    html.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return html;
}

int runDialog(QWidget* owner, const QString& caption, const QString& text, MessageIcon icon,
              vx::ui::tButtons buttons) {
    vx::ui::TfmYesNoDlg dialog(owner);
    dialog.setWindowTitle(caption);
    dialog.ShowUserMessage(caption, messageHtml(text), iconOf(icon), buttons, false);
    return dialog.ShowModal();
}

}  // namespace

std::function<bool(QString&)> TfmExplorer::TargetChooserHook;
std::function<void(const QString&)> TfmExplorer::FailureListHook;

TfmExplorer::TfmExplorer(const QStringList& arguments, QWidget* parent)
    : QWidget(parent), arguments_(arguments) {
    setWindowTitle(QStringLiteral("Vellumtrex Rirozere"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setMinimumHeight(380);
    vx::ui::FitAndCentreInWorkArea(*this, QSize(449, 380));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Aktion:"), this));
    lblAktion = new QLabel(this);
    vx::ui::SetStatusColour(lblAktion, Qt::red);
    layout->addWidget(lblAktion);
    layout->addWidget(new QLabel(QStringLiteral("Fortschritt (Aktion):"), this));
    pb = new QProgressBar(this);
    pb->setRange(0, 100);
    pb->setValue(0);
    layout->addWidget(pb);
    layout->addWidget(new QLabel(QStringLiteral("Fortschritt (gesamt):"), this));
    pbOverall = new QProgressBar(this);
    pbOverall->setRange(0, 100);
    pbOverall->setValue(0);
    layout->addWidget(pbOverall);
    pbOverall2 = new QProgressBar(this);
    pbOverall2->setRange(0, 0);  // busy
    pbOverall2->setTextVisible(false);
    pbOverall2->setMaximumHeight(8);
    layout->addWidget(pbOverall2);
    layout->addWidget(new QLabel(QStringLiteral("Meldungen:"), this));
    stMiniLog = new QTextBrowser(this);
    stMiniLog->setStyleSheet(QStringLiteral("background: black; color: white;"));
    layout->addWidget(stMiniLog, 1);
    btnAbbruch = new QPushButton(QStringLiteral("Abbruch"), this);
    layout->addWidget(btnAbbruch, 0, Qt::AlignRight);
    connect(btnAbbruch, &QPushButton::clicked, this, &TfmExplorer::btnAbbruchClick);

    QString userData;
    try {
        userData = vx::base::GetAppDataSubFolder(QCoreApplication::applicationFilePath(),
                                                 QStringLiteral("VXQuillmark"));
    } catch (const vx::base::EUserDataFolderError& e) {
        run_ = std::make_unique<ClickwardenRun>(*this, QString(), vx::base::IsUserAdmin());
        ShowMessage(QStringLiteral("Fehler"), e.text(), MessageIcon::Error);
        return;
    }
    run_ = std::make_unique<ClickwardenRun>(*this, userData, vx::base::IsUserAdmin());
    bstarte = true;
}

TfmExplorer::~TfmExplorer() = default;

void TfmExplorer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (posted_) return;
    posted_ = true;
    QTimer::singleShot(0, this, &TfmExplorer::WmAfterShow);
}

void TfmExplorer::closeEvent(QCloseEvent* event) {
    // Closing the window during the run is a cancel; the run ends the program when it is done.
    if (running_) {
        btnAbbruchClick();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TfmExplorer::WmAfterShow() {
    if (!bstarte || running_) {
        if (!running_) close();
        return;
    }
    running_ = true;
    run_->Run(arguments_);
    running_ = false;
    bstarte = false;
    close();
}

void TfmExplorer::btnAbbruchClick() {
    if (run_) run_->Cancel();
}

bool TfmExplorer::ConfirmDelete(const QString& text) {
    return runDialog(this, QStringLiteral("Vellumtrex Rirozere"), text, MessageIcon::Warning,
                     vx::ui::dbYesNo) == vx::ui::mrYes;
}

bool TfmExplorer::ChooseMoveTarget(QString& folder) {
    if (TargetChooserHook) return TargetChooserHook(folder);
    folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Wohin sollen die Daten verschoben werden?"), QDir::homePath());
    return !folder.isEmpty();
}

void TfmExplorer::ShowMessage(const QString& caption, const QString& text, MessageIcon icon) {
    runDialog(this, caption, text, icon, vx::ui::dbOK);
}

bool TfmExplorer::AskYesNo(const QString& caption, const QString& text, MessageIcon icon) {
    return runDialog(this, caption, text, icon, vx::ui::dbYesNo) == vx::ui::mrYes;
}

bool TfmExplorer::CopyFiles(const QStringList& sources, const QStringList& targets,
                            const QString& progressTitle) {
    vx::ui::TTavoFileOperation fileop(this);
    fileop.FileOperation = vx::ui::TTavoOperation::foCopy;
    fileop.SourceFiles = sources;
    fileop.Destination = targets;
    // No ofNoConfirmation: a file already at the target is replaced only on the user's word.
    fileop.OpFlags = vx::ui::ofMultipleDests | vx::ui::ofNoConfirmNewDir | vx::ui::ofSimpleProgress;
    fileop.ProgressTitle = progressTitle;
    const bool ok = fileop.Execute();
    for (const QString& error : fileop.LastErrors)
        run_->AddMiniLog(QStringLiteral("Fehler"), error, QColor(0xfc, 0x67, 0x67));
    return ok;
}

void TfmExplorer::ShowFailureList(const QString& path) {
    if (FailureListHook) {
        FailureListHook(path);
        return;
    }
    // Elevated, no editor of the desktop is started as administrator: our own viewer shows it.
    if (::geteuid() != 0 && QDesktopServices::openUrl(QUrl::fromLocalFile(path))) return;
    QFile file(path);
    QString text;
    if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
    QDialog viewer(this);
    viewer.setWindowTitle(QStringLiteral("Vellumtrex Rirozere"));
    auto* layout = new QVBoxLayout(&viewer);
    auto* edit = new QPlainTextEdit(text, &viewer);
    edit->setReadOnly(true);
    layout->addWidget(edit);
    auto* ok = new QPushButton(QStringLiteral("OK"), &viewer);
    connect(ok, &QPushButton::clicked, &viewer, &QDialog::accept);
    layout->addWidget(ok, 0, Qt::AlignRight);
    viewer.resize(600, 400);
    viewer.exec();
}

void TfmExplorer::SetAction(const QString& text) { lblAktion->setText(text); }

void TfmExplorer::SetProgress(int file, int overall) {
    if (pb->value() != file) pb->setValue(file);
    if (pbOverall->value() != overall) pbOverall->setValue(overall);
}

void TfmExplorer::LogChanged() { stMiniLog->setHtml(run_->MiniLog.join(QString())); }

void TfmExplorer::PumpMessages() { QCoreApplication::processEvents(); }

void TfmExplorer::PlaySignal() { QApplication::beep(); }

void TfmExplorer::CloseWindow() { hide(); }

}  // namespace vx::shell
