#include "filetools/ads_viewer_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/streams.h"

namespace vx::filetools {

TfmADSViewer::TfmADSViewer(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Alternate Data Stream Viewer"));
    resize(611, 490);
    auto* layout = new QVBoxLayout(this);
    Viewer = new QPlainTextEdit(this);
    Viewer->setObjectName(QStringLiteral("Viewer"));
    Viewer->setReadOnly(true);
    Viewer->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    Viewer->setPlaceholderText(QStringLiteral("Keine Datei geladen"));
    Viewer->hide();
    layout->addWidget(Viewer, 1);
    layout->addWidget(new QLabel(QStringLiteral("Ansicht"), this));

    auto* bottom = new QHBoxLayout;
    auto* modes = new QGroupBox(QStringLiteral("Anzeigeformat:"), this);
    auto* modesLayout = new QVBoxLayout(modes);
    int mode = 0;
    for (auto [button, text] : {std::pair{&chkModeText, "Text"}, std::pair{&chkModeBinary, "Binär"},
                                std::pair{&chkModeHex, "Hex"}, std::pair{&chkModeUnicode, "Unicode"},
                                std::pair{&chkModeUHex, "Unicode/Hex"}}) {
        *button = new QRadioButton(QString::fromUtf8(text), modes);
        modesLayout->addWidget(*button);
        connect(*button, &QRadioButton::clicked, this, [this, mode] {
            if (!FLoad) SetMode(StreamViewMode(mode));
        });
        ++mode;
    }
    chkModeText->setChecked(true);
    auto* show = new QGroupBox(QStringLiteral("Anzeigen mit:"), this);
    auto* showLayout = new QVBoxLayout(show);
    chkWordWrap = new QCheckBox(QStringLiteral("Zeilenumbruch"), show);
    chkOEM = new QCheckBox(QStringLiteral("OEM Schriftart"), show);
    chkNonPrint = new QCheckBox(QStringLiteral("nicht druckbaren Zeichen"), show);
    for (QCheckBox* box : {chkWordWrap, chkOEM, chkNonPrint}) {
        showLayout->addWidget(box);
        connect(box, &QCheckBox::toggled, this, [this] {
            if (!FLoad) render();
        });
    }
    bottom->addWidget(modes);
    bottom->addWidget(show);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    bottom->addStretch(1);
    bottom->addWidget(ok, 0, Qt::AlignBottom);
    layout->addLayout(bottom);
    enableModeControls(false);
}

bool TfmADSViewer::LoadFileW(const QString& AFileName, const QString& AstreamName) {
    enableModeControls(false);
    loaded_ = false;
    if (QFileInfo(AFileName).exists() && AstreamName.startsWith(QLatin1Char(':'))) {
        std::string value;
        if (vx::platform::readNamedStream(AFileName.toStdString(), AstreamName.mid(1).toStdString(),
                                          value)) {
            data_ = QByteArray::fromStdString(value);
            loaded_ = true;
        }
    }
    Viewer->setVisible(loaded_);
    enableModeControls(loaded_);
    if (loaded_) render();
    return loaded_;
}

void TfmADSViewer::SetMode(StreamViewMode Mode) {
    mode_ = Mode;
    enableModeControls(loaded_);
    render();
}

QString TfmADSViewer::ShownText() const { return Viewer->toPlainText(); }

void TfmADSViewer::enableModeControls(bool Enabled) {
    FLoad = true;
    QRadioButton* buttons[] = {chkModeText, chkModeBinary, chkModeHex, chkModeUnicode, chkModeUHex};
    buttons[int(mode_)]->setChecked(true);
    for (QRadioButton* b : buttons) b->setEnabled(Enabled);
    chkNonPrint->setEnabled(Enabled);
    const bool textLike = mode_ == StreamViewMode::Text || mode_ == StreamViewMode::Unicode;
    chkWordWrap->setEnabled(Enabled && textLike);
    chkOEM->setEnabled(Enabled && mode_ != StreamViewMode::Unicode &&
                       mode_ != StreamViewMode::UnicodeHex);
    FLoad = false;
}

void TfmADSViewer::render() {
    if (!loaded_) return;
    StreamViewOptions options;
    options.Oem = chkOEM->isChecked() && chkOEM->isEnabled();
    options.NonPrint = chkNonPrint->isChecked();
    Viewer->setLineWrapMode(chkWordWrap->isChecked() && chkWordWrap->isEnabled()
                                ? QPlainTextEdit::WidgetWidth
                                : QPlainTextEdit::NoWrap);
    Viewer->setPlainText(FormatStreamView(data_, mode_, options));
}

}  // namespace vx::filetools
