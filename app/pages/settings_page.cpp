#include "app/pages/settings_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "app/frame/global_hotkeys.h"
#include "app/logon_entries.h"
#include "frame_api/settings_model.h"
#include "base/file_deletion.h"
#include "base/ui/screen_scale.h"
#include "base/ui/style_manager.h"

namespace vx::app {

namespace {

const QString kPortableInfo = QStringLiteral("Diese Funktion ist in der Portable Version nicht verfügbar");

}  // namespace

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
        {"tsSecurity", "Sicherheit"},
        {"tsHotkeys", "Hotkeys"},
        {"tsDupSettingsFinder", "Duplikat Finder"},
        {"tsADSScannerSettings", "Versteckte Daten"},
        {"tsRegScan", "Systemfehler"},
        {"tsRegScanQuarantine", "Quarantäne"},
        {"tsRoomMaker", "Platzschaffer"},
        {"tsUpdate", "Update"},
    };
    for (const auto& t : tabs) {
        auto* tab = new QWidget(pcSettings);
        tab->setObjectName(QString::fromLatin1(t.name));
        tab->setProperty("tag", 0);
        pcSettings->addTab(tab, QString::fromUtf8(t.caption));
    }
    buildGeneralTab(pcSettings->widget(0));
    buildSecurityTab(pcSettings->widget(1));
    buildHotkeysTab(pcSettings->widget(2));
    buildSwitches();
    connect(pcSettings, &QTabWidget::currentChanged, this, [this] { pcSettingsChange(); });
    hotkeys_ = new TGlobalHotkeys([this](int id) { ExecuteHotkey(id); }, this);
}

TSettingsPage::~TSettingsPage() = default;

void TSettingsPage::buildGeneralTab(QWidget* general) {
    auto* generalLayout = new QVBoxLayout(general);
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    cbShortHelp = new QCheckBox(QStringLiteral("Kurzhilfe anzeigen"), general);
    named(cbShortHelp, "cbShortHelp");
    cbShortHelp->setChecked(true);
    generalLayout->addWidget(cbShortHelp);

    cbKontextMenue = new QCheckBox(QStringLiteral("In den Dateimanager integrieren"), general);
    named(cbKontextMenue, "cbKontextMenue");
    connect(cbKontextMenue, &QCheckBox::clicked, this, [this] { cbKontextMenueClick(); });
    generalLayout->addWidget(cbKontextMenue);
    btnRunAsWindowsTask =
        new QPushButton(QStringLiteral("Rirozere automatisch bei der Anmeldung starten"), general);
    named(btnRunAsWindowsTask, "btnRunAsWindowsTask");
    connect(btnRunAsWindowsTask, &QPushButton::clicked, this, [this] { btnRunAsWindowsTaskClick(); });
    btnRunJobtenderAsWindowsTask =
        new QPushButton(TaskStarterLogonCaption(false), general);
    named(btnRunJobtenderAsWindowsTask, "btnRunJobtenderAsWindowsTask");
    connect(btnRunJobtenderAsWindowsTask, &QPushButton::clicked, this,
            [this] { btnRunJobtenderAsWindowsTaskClick(); });
    generalLayout->addWidget(btnRunAsWindowsTask);
    generalLayout->addWidget(btnRunJobtenderAsWindowsTask);

    auto* logGroup = new QGroupBox(QStringLiteral("Protokoll"), general);
    auto* logLayout = new QVBoxLayout(logGroup);
    cbLogbuch = new QCheckBox(QStringLiteral("Logbuch führen"), logGroup);
    named(cbLogbuch, "cbLogbuch");
    cbLogbuch->setChecked(true);
    cbLogDatei = new QCheckBox(QStringLiteral("Logdatei schreiben"), logGroup);
    named(cbLogDatei, "cbLogDatei");
    lblShowDirectoryLogfile = new QPushButton(QStringLiteral("Speicherort anzeigen..."), logGroup);
    named(lblShowDirectoryLogfile, "lblShowDirectoryLogfile");
    lblShowDirectoryLogfile->setFlat(true);
    lblShowDirectoryLogfile->setCursor(Qt::PointingHandCursor);
    logLayout->addWidget(cbLogbuch);
    logLayout->addWidget(cbLogDatei);
    logLayout->addWidget(lblShowDirectoryLogfile);
    generalLayout->addWidget(logGroup);

    cbShowCaptions = new QCheckBox(QStringLiteral("Kategorie-Bezeichnungen anzeigen"), general);
    named(cbShowCaptions, "cbShowCaptions");
    cbShowCaptions->setChecked(true);
    connect(cbShowCaptions, &QCheckBox::clicked, this, [this] { cbShowCaptionsClick(); });
    generalLayout->addWidget(cbShowCaptions);

    auto* styleRow = new QHBoxLayout;
    styleRow->addWidget(new QLabel(QStringLiteral("Theme wählen:"), general));
    cbBoxSkins = new QComboBox(general);
    named(cbBoxSkins, "cbBoxSkins");
    connect(cbBoxSkins, &QComboBox::activated, this, [this] { cbBoxSkinsChange(); });
    styleRow->addWidget(cbBoxSkins, 1);
    generalLayout->addLayout(styleRow);

    auto* backupRow = new QHBoxLayout;
    edtUserDef = new QLineEdit(general);
    named(edtUserDef, "edtUserDef");
    edtUserDef->setReadOnly(true);
    AdvGlowButton4 = new QPushButton(QStringLiteral("..."), general);
    named(AdvGlowButton4, "AdvGlowButton4");
    connect(AdvGlowButton4, &QPushButton::clicked, this, [this] { AdvGlowButton4Click(); });
    backupRow->addWidget(edtUserDef, 1);
    backupRow->addWidget(AdvGlowButton4);
    generalLayout->addLayout(backupRow);

    btnResetMessageIDArray =
        new QPushButton(QStringLiteral("Ausgeblendete Nachrichten reaktivieren"), general);
    named(btnResetMessageIDArray, "btnResetMessageIDArray");
    btnResetMessageIDArray->setEnabled(false);
    connect(btnResetMessageIDArray, &QPushButton::clicked, this,
            &TSettingsPage::btnResetMessageIDArrayClick);
    generalLayout->addWidget(btnResetMessageIDArray);
    generalLayout->addStretch(1);
    UpdateWindowsTaskButtons(true, true);
}

void TSettingsPage::SelectTab(const QString& Name) {
    for (int i = 0; i < pcSettings->count(); ++i)
        if (pcSettings->widget(i)->objectName() == Name) pcSettings->setCurrentIndex(i);
}

QString TSettingsPage::ActiveTabName() const {
    QWidget* w = pcSettings->currentWidget();
    return w ? w->objectName() : QString();
}

void TSettingsPage::AdoptTab(const QString& Name, QWidget* Panel) {
    if (!Panel) return;
    for (int i = 0; i < pcSettings->count(); ++i) {
        QWidget* tab = pcSettings->widget(i);
        if (tab->objectName() != Name) continue;
        auto* layout = tab->layout() ? tab->layout() : new QVBoxLayout(tab);
        layout->addWidget(Panel);
        Panel->show();
        return;
    }
}

bool TSettingsPage::refusedInPortable(QWidget* Sender) {
    if (!Sender || Sender->property("tag").toInt() != 2) return false;
    frame_.ShowInfoOnce(kPortableInfo, 0);
    return true;
}

void TSettingsPage::ApplyPortableRestrictions() {
    for (QWidget* w : std::initializer_list<QWidget*>{cbKontextMenue, btnRunAsWindowsTask,
                                                      btnRunJobtenderAsWindowsTask, cbOverwriteNT,
                                                      cbUpdatecheck, btnUpdate2}) {
        w->setProperty("tag", 2);
        w->setEnabled(false);
    }
    cbUpdatecheck->setChecked(false);
    btnUpdate2->hide();
}

void TSettingsPage::btnResetMessageIDArrayClick() {
    const int answer = frame_.AskQuestion(QStringLiteral(
        "Möchten Sie auch die Sortierung der Funktionen auf der Home Seite zurücksetzen?"));
    if (answer == vx::ui::mrYes && !Hooks.CategoryFile.isEmpty() &&
        QFileInfo::exists(Hooks.CategoryFile)) {
        // One pass without overwriting, renamed first: the arrangement holds nothing secret.
        vx::base::WipeFile(Hooks.CategoryFile, 1, false, {}, true);
        if (Hooks.InitializeCategoryButtons) Hooks.InitializeCategoryButtons();
    }
    TQuillmarkSettings& settings = frame_.Settings();
    settings.MessageIDArray.fill(true);
    std::fill(settings.CategoryInfoShowArray.begin(), settings.CategoryInfoShowArray.end(), true);
    settings.InfoLabelVisible = true;
    btnResetMessageIDArray->setEnabled(false);
}

void TSettingsPage::cbShowCaptionsClick() {
    if (Hooks.ShowPageCaptions) Hooks.ShowPageCaptions(cbShowCaptions->isChecked());
}

void TSettingsPage::FillStyleList() {
    QStringList names = vx::ui::TStyleManager::StyleNames();
    std::sort(names.begin(), names.end());
    cbBoxSkins->clear();
    for (const QString& name : names)
        if (!name.isEmpty()) cbBoxSkins->addItem(name);
}

void TSettingsPage::cbBoxSkinsChange() {
    if (Hooks.SetActiveStyle && cbBoxSkins->currentIndex() >= 0)
        Hooks.SetActiveStyle(cbBoxSkins->currentText());
}

void TSettingsPage::AdvGlowButton4Click() {
    QFileDialog dialog(this, QStringLiteral("Pfad für Sicherungsplugins"), QDir::currentPath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Übernehmen"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    const QString folder = dialog.selectedFiles().constFirst();
    if (!QFileInfo(folder).isDir()) return;
    edtUserDef->setText(folder);
    frame_.Settings().UserDef = folder;
    if (Hooks.UserDefinedPluginPath) Hooks.UserDefinedPluginPath(folder);
}

void TSettingsPage::pcSettingsChange() {
    if (ActiveTabName() != QLatin1String("tsRegScanQuarantine") || !Hooks.ShowQuarantineView) return;
    Hooks.ShowQuarantineView();
}

void TSettingsPage::DoHighDPIAdaption() {
    // Hints wrap at a width that grows with the screen's scale.
    setProperty("hintWidth", vx::base::ScaleToScreen(200));
}

void TSettingsPage::ApplySettings(const TQuillmarkSettings& settings) {
    loading_ = true;
    cbShortHelp->setChecked(settings.ShortHelp);
    cbLogbuch->setChecked(settings.Log);
    cbLogDatei->setChecked(settings.LogFile);
    cbShowCaptions->setChecked(settings.ToolbarCaptionsVisible);
    edtUserDef->setText(settings.UserDef);
    const bool anySwitchedOff =
        std::find(settings.MessageIDArray.begin(), settings.MessageIDArray.end(), false) !=
            settings.MessageIDArray.end() ||
        std::find(settings.CategoryInfoShowArray.begin(), settings.CategoryInfoShowArray.end(),
                  false) != settings.CategoryInfoShowArray.end() ||
        !settings.InfoLabelVisible ||
        (!Hooks.CategoryFile.isEmpty() && QFileInfo::exists(Hooks.CategoryFile));
    btnResetMessageIDArray->setEnabled(anySwitchedOff);
    applySecuritySettings(settings);
    applyHotkeySettings(settings);
    applySwitches(settings);
    loading_ = false;
    cbKontextMenue->setChecked(IsShellExtensionRegistered());
    cbOverwriteNT->setChecked(ReadClearPageFileAtShutdown());
    RegisterHotkeys();
}

void TSettingsPage::CollectSettings(TQuillmarkSettings& settings) const {
    settings.ShortHelp = cbShortHelp->isChecked();
    settings.Log = cbLogbuch->isChecked();
    settings.LogFile = cbLogDatei->isChecked();
    settings.Kontext = cbKontextMenue->isChecked();
    settings.PageFile = cbOverwriteNT->isChecked();
    collectSecuritySettings(settings);
    collectHotkeySettings(settings);
    collectSwitches(settings);
}

}  // namespace vx::app
