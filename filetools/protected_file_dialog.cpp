#include "filetools/protected_file_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx::filetools {

TProtectedFileQuestion ProtectedFileQuestion(uint8_t Kind, const QString& FileName) {
    TProtectedFileQuestion q;
    q.Kind = Kind;
    q.FileName = FileName;
    const QString what = Kind == 1   ? QStringLiteral("die Systemdatei")
                         : Kind == 2 ? QStringLiteral("den Gerätetreiber")
                                     : QStringLiteral("die Datei");
    q.Instruction = QStringLiteral("Möchten Sie %1 %2 wirklich löschen?").arg(what, FileName);
    switch (Kind) {
    case 1: q.ExpandedText = QStringLiteral("Systemdateien werden vom Betriebssystem benötigt."); break;
    case 2:
        q.ExpandedText = QStringLiteral(
            "Treiber werden meist benötigt, um bestimmte Hardware in Ihrem System ansprechen zu können.");
        break;
    case 3:
        q.ExpandedText = QStringLiteral(
            "Die Datei liegt im s.g. Rooverzeichnis Ihres Systemlaufwerks. Hier befinden sich zumeist nur "
            "für den Betrieb des Systems sehr wichtige Dateien.");
        break;
    default:
        q.ExpandedText = QStringLiteral(
            "Die Datei liegt in einem Verzeichnis, in dem für Programme und das System wichtige "
            "Informationen abgelegt werden.");
    }
    return q;
}

int AskProtectedFileDialog(QWidget* Parent, const TProtectedFileQuestion& Question) {
    QDialog dlg(Parent);
    dlg.setObjectName(QStringLiteral("ProtectedFileDialog"));
    dlg.setWindowTitle(QStringLiteral("Vellumtrex Rirozere"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* head = new QHBoxLayout;
    auto* icon = new QLabel(&dlg);
    icon->setPixmap(dlg.style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* instruction = new QLabel(QStringLiteral("<b>%1</b>").arg(Question.Instruction.toHtmlEscaped()), &dlg);
    instruction->setWordWrap(true);
    head->addWidget(instruction, 1);
    layout->addLayout(head);
    auto* content = new QLabel(
        QStringLiteral("Manche Dateien sind \"lebenswichtig\" für Ihr Betriebssystem. Sie sollten solche Dateien "
                       "nur dann löschen, wenn Sie sich ganz sicher sind.!"),
        &dlg);
    content->setTextFormat(Qt::PlainText);
    content->setWordWrap(true);
    layout->addWidget(content);
    auto* more = new QToolButton(&dlg);
    more->setText(QStringLiteral("Weitere Informationen..."));
    more->setCheckable(true);
    layout->addWidget(more);
    auto* expanded = new QLabel(Question.ExpandedText, &dlg);
    expanded->setTextFormat(Qt::PlainText);
    expanded->setWordWrap(true);
    expanded->hide();
    layout->addWidget(expanded);
    QObject::connect(more, &QToolButton::toggled, expanded, &QWidget::setVisible);
    auto* buttons = new QDialogButtonBox(&dlg);
    const std::pair<const char*, int> choices[] = {
        {"JA", tdrYes}, {"Ja alle", tdrYesAll}, {"NEIN", tdrNo}, {"Nein alle", tdrNoAll}};
    for (const auto& [text, result] : choices) {
        QPushButton* b = buttons->addButton(QString::fromUtf8(text), QDialogButtonBox::ActionRole);
        QObject::connect(b, &QPushButton::clicked, &dlg, [&dlg, r = result] { dlg.done(r); });
    }
    layout->addWidget(buttons);
    const int result = dlg.exec();
    return result >= tdrYes && result <= tdrNoAll ? result : tdrNo;
}

}  // namespace vx::filetools
