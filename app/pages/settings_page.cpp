#include "app/pages/settings_page.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/settings_model.h"

#include <algorithm>

namespace vx::app {

TSettingsPage::TSettingsPage(IMainFrame& frame, QWidget* parent)
    : TMainPage(frame, pgSettings, parent) {
    auto* layout = new QVBoxLayout(this);
    pcSettings = new QTabWidget(this);
    pcSettings->setObjectName(QStringLiteral("pcSettings"));
    layout->addWidget(pcSettings);
    const struct {
        const char* name;
        const char* caption;
    } tabs[] = {
        {"tsGeneral", "Allgemein"},
        {"tsRegScan", "Systemfehler"},
        {"tsDupSettingsFinder", "Duplikat Finder"},
        {"tsADSScannerSettings", "Versteckte Daten"},
        {"tsRegScanQuarantine", "Quarantäne"},
    };
    for (const auto& t : tabs) {
        auto* tab = new QWidget(pcSettings);
        tab->setObjectName(QString::fromLatin1(t.name));
        tab->setProperty("tag", 0);
        pcSettings->addTab(tab, QString::fromUtf8(t.caption));
    }
    QWidget* general = pcSettings->widget(0);
    auto* generalLayout = new QVBoxLayout(general);
    cbShortHelp = new QCheckBox(QStringLiteral("Kurzhilfe anzeigen"), general);
    cbShortHelp->setObjectName(QStringLiteral("cbShortHelp"));
    cbShortHelp->setChecked(true);
    generalLayout->addWidget(cbShortHelp);
    auto* logGroup = new QGroupBox(QStringLiteral("Protokoll"), general);
    auto* logLayout = new QVBoxLayout(logGroup);
    cbLogbuch = new QCheckBox(QStringLiteral("Logbuch führen"), logGroup);
    cbLogbuch->setObjectName(QStringLiteral("cbLogbuch"));
    cbLogbuch->setChecked(true);
    cbLogDatei = new QCheckBox(QStringLiteral("Logdatei schreiben"), logGroup);
    cbLogDatei->setObjectName(QStringLiteral("cbLogDatei"));
    lblShowDirectoryLogfile = new QPushButton(QStringLiteral("Speicherort anzeigen..."), logGroup);
    lblShowDirectoryLogfile->setObjectName(QStringLiteral("lblShowDirectoryLogfile"));
    lblShowDirectoryLogfile->setFlat(true);
    lblShowDirectoryLogfile->setCursor(Qt::PointingHandCursor);
    logLayout->addWidget(cbLogbuch);
    logLayout->addWidget(cbLogDatei);
    logLayout->addWidget(lblShowDirectoryLogfile);
    generalLayout->addWidget(logGroup);
    btnResetMessageIDArray =
        new QPushButton(QStringLiteral("Ausgeblendete Nachrichten reaktivieren"), general);
    btnResetMessageIDArray->setObjectName(QStringLiteral("btnResetMessageIDArray"));
    btnResetMessageIDArray->setEnabled(false);
    connect(btnResetMessageIDArray, &QPushButton::clicked, this,
            &TSettingsPage::btnResetMessageIDArrayClick);
    generalLayout->addWidget(btnResetMessageIDArray);
    generalLayout->addStretch(1);
}

void TSettingsPage::SelectTab(const QString& Name) {
    for (int i = 0; i < pcSettings->count(); ++i)
        if (pcSettings->widget(i)->objectName() == Name) pcSettings->setCurrentIndex(i);
}

QString TSettingsPage::ActiveTabName() const {
    QWidget* w = pcSettings->currentWidget();
    return w ? w->objectName() : QString();
}

void TSettingsPage::ApplySettings(const TQuillmarkSettings& settings) {
    cbShortHelp->setChecked(settings.ShortHelp);
    cbLogbuch->setChecked(settings.Log);
    cbLogDatei->setChecked(settings.LogFile);
    btnResetMessageIDArray->setEnabled(std::find(settings.MessageIDArray.begin(),
                                                 settings.MessageIDArray.end(),
                                                 false) != settings.MessageIDArray.end());
}

void TSettingsPage::CollectSettings(TQuillmarkSettings& settings) const {
    settings.ShortHelp = cbShortHelp->isChecked();
    settings.Log = cbLogbuch->isChecked();
    settings.LogFile = cbLogDatei->isChecked();
}

void TSettingsPage::btnResetMessageIDArrayClick() {
    frame_.Settings().MessageIDArray.fill(true);
    btnResetMessageIDArray->setEnabled(false);
}

}  // namespace vx::app
