#include "app/pages/task_planer_page.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::app {
namespace {

int tagOf(const QWidget* sender) {
    return sender ? sender->property("tag").toInt() : 0;
}

QPushButton* commandButton(QWidget* parent, QVBoxLayout* layout, const char* name,
                           const QString& caption, const QString& note) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setProperty("tag", 0);
    auto* label = new QLabel(note, parent);
    label->setWordWrap(true);
    layout->addWidget(button);
    layout->addWidget(label);
    return button;
}

}  // namespace

TTaskPlanerPage::TTaskPlanerPage(IMainFrame& frame, QWidget* parent)
    : TMainPage(frame, pgTaskPlaner, parent), FCompanions(frame) {
    auto* layout = new QVBoxLayout(this);
    btnTaskPlaner = commandButton(
        this, layout, "btnTaskPlaner", QStringLiteral("Aufgabe planen"),
        QStringLiteral(
            "Planen Sie zeitgesteuerte Aufgaben oder erstellen Sie 1-Klick Löschaufgaben"));
    btnZeitueberwachung = commandButton(
        this, layout, "btnZeitueberwachung", QStringLiteral("Zeitüberwachung starten"),
        QStringLiteral("Die Zeitüberwachung sorgt dafür, dass die zeitgesteuerten Aufgaben "
                       "abgearbeitet werden"));
    layout->addStretch(1);
    connect(btnTaskPlaner, &QPushButton::clicked, this,
            [this] { btnTaskPlanerClick(btnTaskPlaner); });
    connect(btnZeitueberwachung, &QPushButton::clicked, this,
            [this] { btnZeitueberwachungClick(btnZeitueberwachung); });
}

void TTaskPlanerPage::InitStartState() {
    const int tag = frame_.IsPortable() ? 2 : 0;
    btnTaskPlaner->setProperty("tag", tag);
    btnZeitueberwachung->setProperty("tag", tag);
}

void TTaskPlanerPage::btnTaskPlanerClick(QWidget* Sender) {
    if (FCompanions.PassesPortableGuard(tagOf(Sender))) FCompanions.StartScheduler();
}

void TTaskPlanerPage::btnZeitueberwachungClick(QWidget* Sender) {
    if (FCompanions.PassesPortableGuard(tagOf(Sender))) FCompanions.StartJobtender();
}

}  // namespace vx::app
