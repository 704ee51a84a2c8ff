#include "app/pages/def_secure_zone.h"

#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "base/ui/theme_adaptor.h"

namespace vx::app {
namespace {

TfmDefSecureZone::AnswerHook& answerHook() {
    static TfmDefSecureZone::AnswerHook hook;
    return hook;
}

const char* const kInfoText =
    "Bitte beachten Sie, dass eine sichere Löschzone immer alle Unterverzeichnisse mit "
    "einbezieht. Wenn Sie zum Beispiel eine sichere Löschzone C:\\ mit einer Dateimaske * "
    "definieren, werden ALLE mit Betriebssystemmitteln auf Laufwerk C gelöschte Dateien <U>sicher "
    "gelöscht</U>. Mit einer Dateimaske *.doc werden Dateien mit der Endung doc beim Löschen mit "
    "Bordmitteln auf Laufwerk C sicher gelöscht. Dateien, die in den Papierkorb gelöscht werden, "
    "tastet Vellumtrex Rirozere (Sichere Löschzone) nicht an. Sie können derart gelöschte Dateien "
    "bei Bedarf mit den Funktionen des Papierkorbs wieder herstellen. Durch <U>Systemprozesse</U> "
    "gelöschte Dateien und Dateien größer <U>10 Megabyte</U> werden ebenfalls nicht angetastet.";

}  // namespace

TfmDefSecureZone::TfmDefSecureZone(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("fmDefSecureZone"));
    setWindowTitle(QStringLiteral("Sichere Löschzone festlegen"));
    resize(ClientWidth, ClientHeight);

    auto* grid = new QGridLayout;
    edtDescription = new QLineEdit(QStringLiteral("Sichere Löschzone"), this);
    edtDescription->setObjectName(QStringLiteral("edtDescription"));
    dedtDirectory = new QLineEdit(this);
    dedtDirectory->setObjectName(QStringLiteral("dedtDirectory"));
    btnBrowseDirectory = new QToolButton(this);
    btnBrowseDirectory->setText(QStringLiteral("..."));
    edtMask = new QLineEdit(QStringLiteral("*"), this);
    edtMask->setObjectName(QStringLiteral("edtMask"));
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(dedtDirectory);
    folderRow->addWidget(btnBrowseDirectory);
    grid->addWidget(new QLabel(QStringLiteral("Beschreibung:"), this), 0, 0);
    grid->addWidget(edtDescription, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Verzeichnis:"), this), 1, 0);
    grid->addLayout(folderRow, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Dateimaske:"), this), 2, 0);
    grid->addWidget(edtMask, 2, 1);

    auto* info = new QFrame(this);
    info->setObjectName(QStringLiteral("pnlInfo"));
    info->setFrameShape(QFrame::StyledPanel);
    auto* infoLayout = new QVBoxLayout(info);
    auto* infoHeader = new QLabel(QStringLiteral("INFO"), info);
    QFont bold = infoHeader->font();
    bold.setBold(true);
    infoHeader->setFont(bold);
    lblInfo = new QLabel(QString::fromUtf8(kInfoText), info);
    lblInfo->setTextFormat(Qt::RichText);
    lblInfo->setWordWrap(true);
    infoLayout->addWidget(infoHeader);
    infoLayout->addWidget(lblInfo, 1);

    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnCancel = new QPushButton(QStringLiteral("&Abbruch"), this);
    btnOK->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(info, 1);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
    connect(btnBrowseDirectory, &QToolButton::clicked, this, &TfmDefSecureZone::browseDirectory);
}

void TfmDefSecureZone::SetAnswerHook(AnswerHook hook) {
    answerHook() = std::move(hook);
}

int TfmDefSecureZone::exec() {
    if (answerHook()) {
        if (std::optional<int> answer = answerHook()(*this)) {
            setResult(*answer);
            return *answer;
        }
    }
    // Centred on the window that owns it.
    if (QWidget* owner = parentWidget()) {
        const QRect area = owner->window()->frameGeometry();
        move(area.center() - rect().center());
    }
    return QDialog::exec();
}

void TfmDefSecureZone::showEvent(QShowEvent* event) {
    vx::ui::TThemeAdaptor::AdaptFormToCurrentTheme(this);
    QDialog::showEvent(event);
}

void TfmDefSecureZone::browseDirectory() {
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("Verzeichnis auswählen"), dedtDirectory->text());
    if (!folder.isEmpty()) dedtDirectory->setText(folder);
}

}  // namespace vx::app
