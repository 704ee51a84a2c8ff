#include "app/pages/settings_page.h"

#include <QCheckBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/settings_model.h"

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
}

void TSettingsPage::CollectSettings(TQuillmarkSettings& settings) const {
    settings.ShortHelp = cbShortHelp->isChecked();
}

}  // namespace vx::app
