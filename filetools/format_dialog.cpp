#include "filetools/format_dialog.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::app {

using namespace vx::filetools;

TFormatDialog::TFormatDialog(const TFormatTarget& Target, TFormatSetup Setup, TLog Log,
                             QWidget* parent)
    : QDialog(parent), target_(Target), setup_(Setup), log_(std::move(Log)) {
    setObjectName(QStringLiteral("formatDlg"));
    setWindowTitle(QStringLiteral("Laufwerk formatieren"));
    device_ = ResolveFormatDevice(Target);
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    lblDevice = new QLabel(device_.isEmpty() ? Target.DriveRoot : device_, this);
    cbFileSystem = new QComboBox(this);
    const QStringList types = InstalledFormatTypes();
    cbFileSystem->addItems(types);
    cbFileSystem->setCurrentText(PresetFormatType(Target.FsType, types));
    edtLabel = new QLineEdit(Target.Label, this);
    form->addRow(QStringLiteral("Laufwerk:"), lblDevice);
    form->addRow(QStringLiteral("Dateisystem:"), cbFileSystem);
    form->addRow(QStringLiteral("Bezeichnung:"), edtLabel);
    v->addLayout(form);
    memOutput = new QPlainTextEdit(this);
    memOutput->setReadOnly(true);
    v->addWidget(memOutput, 1);
    auto* buttons = new QHBoxLayout;
    btnFormat = new QPushButton(QStringLiteral("Formatieren"), this);
    btnClose = new QPushButton(QStringLiteral("Schließen"), this);
    buttons->addStretch();
    buttons->addWidget(btnFormat);
    buttons->addWidget(btnClose);
    v->addLayout(buttons);
    btnFormat->setEnabled(!types.isEmpty() && !device_.isEmpty());
    if (types.isEmpty())
        memOutput->setPlainText(QStringLiteral("Kein Formatierprogramm (mkfs) installiert."));
    else if (device_.isEmpty())
        memOutput->setPlainText(QStringLiteral("Das gelöschte Laufwerk ist nicht mehr zu finden."));
    connect(btnFormat, &QPushButton::clicked, this, [this] { btnFormatClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    resize(560, 360);
}

int TFormatDialog::btnFormatClick() {
    const QString type = cbFileSystem->currentText();
    if (type.isEmpty() || device_.isEmpty()) return -2;
    btnFormat->setEnabled(false);
    btnClose->setEnabled(false);
    memOutput->clear();
    QString refusal;
    const int status = RunFormat(
        setup_, type, edtLabel->text().trimmed(), device_,
        [this](const QString& chunk) {
            memOutput->moveCursor(QTextCursor::End);
            memOutput->insertPlainText(chunk);
        },
        &refusal);
    btnClose->setEnabled(true);
    const QString what = QStringLiteral("Formatieren von %1 als %2").arg(device_, type);
    if (status == -2) {
        memOutput->appendPlainText(refusal);
        if (log_) log_(what + QStringLiteral(": abgelehnt"), refusal, 2);
        btnFormat->setEnabled(true);
    } else if (status == -1) {
        memOutput->appendPlainText(QStringLiteral("mkfs.%1 konnte nicht gestartet werden.").arg(type));
        if (log_) log_(what + QStringLiteral(": konnte nicht gestartet werden"), QString(), 2);
        btnFormat->setEnabled(true);
    } else {
        memOutput->appendPlainText(QStringLiteral("Exitstatus: %1").arg(status));
        if (log_)
            log_(QStringLiteral("%1: Exitstatus %2").arg(what).arg(status),
                 memOutput->toPlainText().trimmed(), status == 0 ? 0 : 2);
        btnFormat->setEnabled(status != 0);
    }
    return status;
}

}  // namespace vx::app
