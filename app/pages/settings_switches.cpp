// The plain switches of the options page that the running program reads while it works (the sound
// after a deletion, the free-space and SSD choices of the wipes, the restore-point question) and
// the update tab. Each switch reaches the settings the moment it is clicked: a wipe started right
// after uses the new choice, not the one of the last save.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/pages/settings_page.h"
#include "frame_api/settings_model.h"

namespace vx::app {

namespace {

QWidget* tabNamed(QTabWidget* tabs, const char* name) {
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->widget(i)->objectName() == QLatin1String(name)) return tabs->widget(i);
    return nullptr;
}

// Puts w into the tab's column above its closing stretch.
void addAboveStretch(QWidget* tab, QWidget* w) {
    auto* column = qobject_cast<QVBoxLayout*>(tab->layout());
    if (!column) column = new QVBoxLayout(tab);
    const int last = column->count() - 1;
    if (last >= 0 && column->itemAt(last)->spacerItem())
        column->insertWidget(last, w);
    else
        column->addWidget(w);
}

QCheckBox* switchBox(const QString& caption, const char* name, QWidget* parent) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    // Captions with markup show it as the labels beside the other options do.
    box->setText(QString(caption).remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
    return box;
}

}  // namespace

void TSettingsPage::buildSwitches() {
    QWidget* general = tabNamed(pcSettings, "tsGeneral");
    QWidget* security = tabNamed(pcSettings, "tsSecurity");
    QWidget* update = tabNamed(pcSettings, "tsUpdate");

    cbSound = switchBox(QStringLiteral("Sound nach Löschvorgang"), "cbSound", general);
    addAboveStretch(general, cbSound);
    connect(cbSound, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_) frame_.Settings().PlaySound = on;
    });

    cbDontTouchWindowsSearchService = switchBox(
        QStringLiteral("Such- und Indexierungsdienst beim Bereinigen der Online-Spuren nicht "
                       "antasten\n(<i>IE und Edge</i>)"),
        "cbDontTouchWindowsSearchService", general);
    addAboveStretch(general, cbDontTouchWindowsSearchService);
    connect(cbDontTouchWindowsSearchService, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_) frame_.Settings().WindowsSearchService = on;
    });

    cbUltrafastFreeSpace = switchBox(
        QStringLiteral("Ultraschnelle Freispeicherbereinigung (<i>nicht bei externen "
                       "Datenträgern verwenden</i>)"),
        "cbUltrafastFreeSpace", security);
    cbSSDRandomOverwrite = switchBox(
        QStringLiteral("<u>Einfaches</u> Überschreiben mit kryptografischen Zufallsdaten "
                       "(<i>empfohlen</i>)"),
        "cbSSDRandomOverwrite", security);
    cbSSDRandomOverwrite->setToolTip(QStringLiteral("Bei SSD Laufwerken"));
    cbOverwriteSystemcheckpoints =
        switchBox(QStringLiteral("Systemwiederherstellungspunkte ohne Nachfrage überschreiben"),
                  "cbOverwriteSystemcheckpoints", security);
    for (QCheckBox* box : {cbUltrafastFreeSpace, cbSSDRandomOverwrite, cbOverwriteSystemcheckpoints})
        addAboveStretch(security, box);
    connect(cbUltrafastFreeSpace, &QCheckBox::toggled, this, [this](bool on) {
        if (loading_) return;
        frame_.Settings().UltrafastFreespace = on;
        if (Hooks.MethodChoiceChanged) Hooks.MethodChoiceChanged();
    });
    connect(cbSSDRandomOverwrite, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_) frame_.Settings().SSDSingleCryptoRandom = on;
    });
    connect(cbOverwriteSystemcheckpoints, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_) frame_.Settings().CheckPoints = on;
    });

    auto* column = new QVBoxLayout(update);
    auto* group = new QGroupBox(QStringLiteral("Update"), update);
    group->setObjectName(QStringLiteral("pnlUpdate"));
    auto* inGroup = new QVBoxLayout(group);
    cbUpdatecheck = switchBox(QStringLiteral("Beim Start prüfen ob es ein Update gibt?"),
                              "cbUpdatecheck", group);
    cbUpdatecheck->setChecked(true);
    connect(cbUpdatecheck, &QCheckBox::toggled, this, [this](bool on) {
        if (!loading_) frame_.Settings().Updatecheck = on;
    });
    btnUpdate2 = new QPushButton(QStringLiteral("Jetzt Update suchen"), group);
    btnUpdate2->setObjectName(QStringLiteral("btnUpdate2"));
    btnUpdate2->setProperty("tag", 0);
    btnUpdate2->setToolTip(QStringLiteral("Prüft, ob eine neuere Version des Shredders verfügbar ist"));
    inGroup->addWidget(cbUpdatecheck);
    inGroup->addWidget(btnUpdate2, 0, Qt::AlignLeft);
    column->addWidget(group);
    column->addStretch(1);
}

void TSettingsPage::applySwitches(const TQuillmarkSettings& settings) {
    cbSound->setChecked(settings.PlaySound);
    cbDontTouchWindowsSearchService->setChecked(settings.WindowsSearchService);
    cbUltrafastFreeSpace->setChecked(settings.UltrafastFreespace);
    cbSSDRandomOverwrite->setChecked(settings.SSDSingleCryptoRandom);
    cbOverwriteSystemcheckpoints->setChecked(settings.CheckPoints);
    cbUpdatecheck->setChecked(settings.Updatecheck);
}

void TSettingsPage::collectSwitches(TQuillmarkSettings& settings) const {
    settings.PlaySound = cbSound->isChecked();
    settings.WindowsSearchService = cbDontTouchWindowsSearchService->isChecked();
    settings.UltrafastFreespace = cbUltrafastFreeSpace->isChecked();
    settings.SSDSingleCryptoRandom = cbSSDRandomOverwrite->isChecked();
    settings.CheckPoints = cbOverwriteSystemcheckpoints->isChecked();
    // The portable copy has no check of its own: its value stays what the copy read.
    if (cbUpdatecheck->property("tag").toInt() != 2) settings.Updatecheck = cbUpdatecheck->isChecked();
}

}  // namespace vx::app
