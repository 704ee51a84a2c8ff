#include "cleaning/online_traces_page.h"

#include <QAction>
#include <QCheckBox>
#include <QCommandLinkButton>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

#include "base/system_level.h"
#include "cleaning/browser_profiles.h"
#include "cleaning/magic_cleaner.h"
#include "cleaning/plugin_tree_view.h"
#include "cleaning/thumbnail_cache.h"
#include "cleaning/tree_profile.h"
#include "frame_api/settings_model.h"
#include "platform/browser_folders.h"

namespace vx::app {

using namespace vx::cleaning;

namespace {

// The help text over empty space of the tree.
constexpr const char* kOnlineHelp =
    "Wählen Sie die Punkte aus, die gelöscht werden sollen. Um diese Daten automatisch beim Beenden "
    "des Browsers löschen zu lassen, sollten Sie die Funktion \"Daten automatisch löschen\" aktivieren!";

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint = QString()) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) b->setToolTip(hint);
    // "Tag" 1 marks the online page's buttons among the handlers both trees share.
    b->setProperty("tag", 1);
    return b;
}

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QCheckBox(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A browser's image: a round badge in the browser's colour with its initial.
QIcon browserImage(int Index) {
    struct Badge {
        int Index;
        QColor Colour;
        QChar Letter;
    };
    static const Badge badges[] = {{OnlineImageExplorer, QColor(0x1e, 0x6f, 0xc8), QLatin1Char('e')},
                                   {OnlineImageOpera, QColor(0xd0, 0x1c, 0x24), QLatin1Char('O')},
                                   {OnlineImageFirefox, QColor(0xe6, 0x60, 0x00), QLatin1Char('F')},
                                   {OnlineImageChrome, QColor(0x1a, 0x8f, 0x3a), QLatin1Char('C')},
                                   {OnlineImageEdge, QColor(0x0a, 0x7e, 0x8c), QLatin1Char('e')}};
    for (const Badge& badge : badges) {
        if (badge.Index != Index) continue;
        QPixmap picture(32, 32);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(badge.Colour);
        painter.drawEllipse(1, 1, 30, 30);
        QFont font = painter.font();
        font.setPixelSize(20);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(picture.rect(), Qt::AlignCenter, QString(badge.Letter));
        painter.end();
        return QIcon(picture);
    }
    return {};
}

QString browserName(TBrowser Browser) {
    switch (Browser) {
        case TBrowser::Firefox: return QStringLiteral("Firefox");
        case TBrowser::Chrome: return QStringLiteral("Google Chrome");
        case TBrowser::Opera: return QStringLiteral("Opera");
        default: return QStringLiteral("Edge/Explorer");
    }
}

}  // namespace

TOnlineTracesPage::TOnlineTracesPage(IMainFrame& frame, IPluginsHost& host, TMagicCleaner& engine, QWidget* parent)
    : TMainPage(frame, pgOnlineTraces, parent), host_(host), engine_(engine), tree_(new TPluginTree(this)) {
    Windows10 = vx::base::GetOSInfo().Enum == vx::base::osWin10;
    FirefoxProfiles = [] {
        QList<TFirefoxProfile> profiles;
        for (const TFirefoxProfileEntry& entry : ReadFirefoxProfileEntries()) profiles.append({entry.Name, entry.Folder});
        return profiles;
    };
    ProfileInUse = [](const QString& folder, QString& holder) { return BrowserProfileInUse(folder, &holder); };
    ChromeUserDataFolder = [] {
        return QString::fromStdString(vx::platform::browserFolderPath(vx::platform::BrowserFolder::ChromeUserData));
    };
    buildControls();
    BuildOnlineTree();
    UpdateThumbnailCacheButton();
}

TOnlineTracesPage::~TOnlineTracesPage() = default;

void TOnlineTracesPage::resizeEvent(QResizeEvent* Event) {
    TMainPage::resizeEvent(Event);
    // On a narrow window the profile buttons take a row of their own, so no caption is cut.
    const QList<QPushButton*> all{btnSelect, SpeedButton2, SpeedButton3, btnReduce, SpeedButton6,
                                  btnLoadOnlineProfile, btnSaveOnlineProfile};
    int needed = toolbar_->spacing() * int(all.size());
    for (QPushButton* b : all) needed += b->sizeHint().width();
    const QMargins margins = layout()->contentsMargins();
    const bool wrap = width() - margins.left() - margins.right() < needed;
    if (wrap == profilesWrapped_) return;
    profilesWrapped_ = wrap;
    QBoxLayout* to = wrap ? profileRow_ : toolbar_;
    for (QPushButton* b : {btnLoadOnlineProfile, btnSaveOnlineProfile}) {
        (wrap ? toolbar_ : profileRow_)->removeWidget(b);
        to->addWidget(b);
        b->show();
    }
    profileBar_->setVisible(wrap);
}

// ---------------------------------------------------------------------------------------------
// Controls

void TOnlineTracesPage::buildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* toolbar = new QHBoxLayout;
    btnSelect = button(this, "btnSelect", QStringLiteral("Alle auswählen"));
    SpeedButton2 = button(this, "SpeedButton2", QStringLiteral("Auswahl aufheben"));
    SpeedButton3 = button(this, "SpeedButton3", QStringLiteral("Auswahl umkehren"));
    btnReduce = button(this, "btnReduce", QStringLiteral("Alle einklappen"));
    SpeedButton6 = button(this, "SpeedButton6", QStringLiteral("Alle ausklappen"));
    btnLoadOnlineProfile = button(this, "btnLoadOnlineProfile", QStringLiteral("Profil laden"));
    btnSaveOnlineProfile = button(this, "btnSaveOnlineProfile", QStringLiteral("Profil speichern"));
    for (QPushButton* b : {btnSelect, SpeedButton2, SpeedButton3, btnReduce, SpeedButton6}) toolbar->addWidget(b);
    toolbar->addStretch(1);
    toolbar->addWidget(btnLoadOnlineProfile);
    toolbar->addWidget(btnSaveOnlineProfile);
    layout->addLayout(toolbar);
    toolbar_ = toolbar;
    profileBar_ = new QWidget(this);
    profileRow_ = new QHBoxLayout(profileBar_);
    profileRow_->setContentsMargins(0, 0, 0, 0);
    profileRow_->addStretch(1);
    profileBar_->hide();
    layout->addWidget(profileBar_);

    auto* split = new QSplitter(Qt::Horizontal, this);
    // The panel of the tree: the setup wizard borrows it.
    pnltvOnlineTree = new QFrame(split);
    pnltvOnlineTree->setObjectName(QStringLiteral("pnltvOnlineTree"));
    auto* treeBox = new QVBoxLayout(pnltvOnlineTree);
    treeBox->setContentsMargins(0, 0, 0, 0);
    tvOnline = new TPluginTreeView(pnltvOnlineTree);
    tvOnline->setObjectName(QStringLiteral("tvOnline"));
    tvOnline->setModel(tree_);
    tvOnline->Delegate()->Images = [](int index) { return browserImage(index); };
    tvOnline->setContextMenuPolicy(Qt::CustomContextMenu);
    treeBox->addWidget(tvOnline);

    auto* side = new QWidget(split);
    auto* column = new QVBoxLayout(side);
    column->setContentsMargins(0, 0, 0, 0);
    lblOnlineShortHelp = new QLabel(side);
    lblOnlineShortHelp->setObjectName(QStringLiteral("lblOnlineShortHelp"));
    lblOnlineShortHelp->setTextFormat(Qt::RichText);
    lblOnlineShortHelp->setWordWrap(true);
    lblOnlineShortHelp->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lblOnlineShortHelp->setText(QString::fromUtf8(kOnlineHelp).toHtmlEscaped());
    column->addWidget(lblOnlineShortHelp, 1);

    auto* options = new QGroupBox(QStringLiteral("Optionen"), side);
    options->setObjectName(QStringLiteral("gbOnlineOptions"));
    auto* grid = new QVBoxLayout(options);
    // A check box shows no markup: the underlined word of the caption reads plain.
    cbAutoOnline = checkBox(options, "cbAutoOnline", QStringLiteral("Ausgewählte Browserdaten automatisch löschen"));
    grid->addWidget(cbAutoOnline);
    const auto withButton = [&](QCheckBox* box, QPushButton* more) {
        auto* row = new QHBoxLayout;
        row->addWidget(box, 1);
        row->addWidget(more);
        grid->addLayout(row);
    };
    cbSpecialDirs = checkBox(options, "cbSpecialDirs", QStringLiteral("Spezielle Verzeichnisse bereinigen"));
    btnFestlegen = button(options, "btnFestlegen", QStringLiteral("..."), QStringLiteral("Verzeichnisse festlegen"));
    withButton(cbSpecialDirs, btnFestlegen);
    cbexecuteplugins = checkBox(options, "cbexecuteplugins", QStringLiteral("Plug-Ins ausführen"));
    btnToPlugIns = button(options, "btnToPlugIns", QStringLiteral("..."), QStringLiteral("Plug-Ins festlegen"));
    withButton(cbexecuteplugins, btnToPlugIns);
    cbClearDNSCache = checkBox(options, "cbClearDNSCache", QStringLiteral("DNS Cache leeren"));
    grid->addWidget(cbClearDNSCache);
    for (QPushButton* more : {btnFestlegen, btnToPlugIns}) more->setMaximumWidth(more->sizeHint().height() * 2);
    column->addWidget(options);
    btnDeActivateThumbnailCache = new QCommandLinkButton(side);
    btnDeActivateThumbnailCache->setObjectName(QStringLiteral("btnDeActivateThumbnailCache"));
    column->addWidget(btnDeActivateThumbnailCache);

    SpeedButton7 = button(side, "SpeedButton7", QStringLiteral("Ausgewählte Aktionen ausführen"));
    column->addWidget(SpeedButton7);
    btnSimulateOnline = button(side, "btnSimulateOnline", QStringLiteral("Ausgewählte Aktionen simulieren"),
                               QStringLiteral("Zeigt im Logbuch jede Datei und die Zeilen jeder Tabelle, die "
                                              "gelöscht würden; nichts wird verändert"));
    column->addWidget(btnSimulateOnline);
    split->addWidget(pnltvOnlineTree);
    split->addWidget(side);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    pmOnline = new QMenu(this);
    pmOnline->setObjectName(QStringLiteral("pmOnline"));
    miOnlineAusfuehren = pmOnline->addAction(QStringLiteral("Ausführen"));
    miOnlineAusfuehren->setObjectName(QStringLiteral("miOnlineAusfuehren"));
    miOnlineSimulieren = pmOnline->addAction(QStringLiteral("Simulieren"));
    miOnlineSimulieren->setObjectName(QStringLiteral("miOnlineSimulieren"));

    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { btnDeselectClick(); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { btnInvertSelectionClick(); });
    connect(btnReduce, &QPushButton::clicked, this, [this] { btnReduceClick(); });
    connect(SpeedButton6, &QPushButton::clicked, this, [this] { btnExpandClick(); });
    connect(SpeedButton7, &QPushButton::clicked, this, [this] { SpeedButton7Click(); });
    connect(btnSimulateOnline, &QPushButton::clicked, this, [this] { btnSimulateOnlineClick(); });
    connect(btnLoadOnlineProfile, &QPushButton::clicked, this, [this] { btnLoadOnlineProfileClick(); });
    connect(btnSaveOnlineProfile, &QPushButton::clicked, this, [this] { btnSaveOnlineProfileClick(); });
    connect(btnFestlegen, &QPushButton::clicked, this, [this] { btnFestlegenClick(); });
    connect(btnToPlugIns, &QPushButton::clicked, this, [this] { btnToPlugInsClick(); });
    connect(cbAutoOnline, &QCheckBox::clicked, this, [this] { cbAutoOnlineClick(); });
    connect(tvOnline, &TPluginTreeView::stateImagePressed, this, [this](const QModelIndex& i) { tvOnlineMouseDown(i); });
    connect(tvOnline, &TPluginTreeView::hovered, this, [this](const QModelIndex& i) { tvOnlineMouseMove(i); });
    connect(tvOnline, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = tvOnline->indexAt(at);
        if (index.isValid()) tvOnline->setCurrentIndex(index);
        pmOnline->popup(tvOnline->viewport()->mapToGlobal(at));
    });
    connect(miOnlineAusfuehren, &QAction::triggered, this, [this] { miOnlineAusfuehrenClick(); });
    connect(miOnlineSimulieren, &QAction::triggered, this, [this] { miOnlineSimulierenClick(); });
    connect(btnDeActivateThumbnailCache, &QCommandLinkButton::clicked, this,
            [this] { btnDeActivateThumbnailCacheClick(); });
}

// ---------------------------------------------------------------------------------------------
// The thumbnail switch

void TOnlineTracesPage::UpdateThumbnailCacheButton() {
    const bool blocked = ThumbnailCacheBlocked();
    btnDeActivateThumbnailCache->setText(blocked ? QStringLiteral("Aktiviere Miniaturansichten")
                                                 : QStringLiteral("Deaktiviere Miniaturansichten"));
    btnDeActivateThumbnailCache->setDescription(
        blocked ? QStringLiteral("Rirozere blockiert Miniaturansichten")
                : QStringLiteral("Zurzeit speichert der Desktop Miniaturansichten"));
    btnDeActivateThumbnailCache->setToolTip(ThumbnailCacheFolder().toHtmlEscaped());
    btnDeActivateThumbnailCache->setProperty("tag", blocked ? 1 : 0);
}

void TOnlineTracesPage::btnDeActivateThumbnailCacheClick() {
    const bool blocked = btnDeActivateThumbnailCache->property("tag").toInt() == 1;
    const QString question =
        QStringLiteral("Sind Sie sicher, dass Sie das Speichern von Miniaturansichten für Ihr "
                       "Benutzerkonto <b>%1</b> möchten?")
            .arg(blocked ? QStringLiteral("AKTIVIEREN") : QStringLiteral("DEAKTIVIEREN"));
    if (frame_.AskWarningQuestion(question) == vx::ui::mrYes) {
        try {
            SetThumbnailCacheBlocked(!blocked);
            if (ThumbnailCacheBlocked() == blocked)
                throw std::runtime_error("Die Einstellung für Miniaturansichten konnte nicht gespeichert werden.");
            // Thumbnailers find the folder's rights at their next picture: no restart is needed.
            const QString folder = ThumbnailCacheFolder().toHtmlEscaped();
            frame_.ShowInfoMessage(
                blocked ? QStringLiteral("Der Desktop kann in %1 wieder Miniaturansichten speichern.").arg(folder)
                        : QStringLiteral("Der Desktop kann in %1 keine neuen Miniaturansichten mehr speichern. "
                                         "Bereits gespeicherte bleiben dort, bis Sie das Speichern wieder "
                                         "erlauben und sie mit dem Plug-in <b>Miniaturansichten</b> "
                                         "entfernen.")
                              .arg(folder));
        } catch (const std::exception& error) {
            frame_.ShowErrorMessage(QString::fromUtf8(error.what()).toHtmlEscaped());
        }
    }
    UpdateThumbnailCacheButton();
}

// ---------------------------------------------------------------------------------------------
// The tree

void TOnlineTracesPage::rebuildTree() {
    vx::cleaning::BuildOnlineTree(*tree_, Windows10, withOpera_, withExplorer_);
    vx::cleaning::AddFirefoxProfilesToOnlineTree(*tree_, firefox_);
    if (withChrome_) vx::cleaning::AddChromeToOnlineTree(*tree_);
    tvOnline->expandAll();
}

void TOnlineTracesPage::BuildOnlineTree() {
    withOpera_ = true;
    withChrome_ = false;
    withExplorer_ = false;
    firefox_.clear();
    rebuildTree();
}

bool TOnlineTracesPage::DetectWebCache() {
    const bool found = WebCacheFound && WebCacheFound();
    if (found != withExplorer_) {
        withExplorer_ = found;
        // Its root comes first; the tree is still as the start built it, with nothing selected.
        rebuildTree();
    }
    return found;
}

QString TOnlineTracesPage::GetOperaMainPath() const { return GetOperaMainFolder(); }

void TOnlineTracesPage::ApplyOperaFolder(const QString& OperaFolder) {
    if (OperaFolder.isEmpty()) {
        FOperaMainPath.clear();
        if (!withOpera_) return;
        withOpera_ = false;
    } else {
        FOperaMainPath = OperaFolder.endsWith(QLatin1Char('/')) ? OperaFolder : OperaFolder + QLatin1Char('/');
        if (withOpera_) return;
        withOpera_ = true;
    }
    // The tree is still as the start built it: no selection is lost.
    rebuildTree();
}

void TOnlineTracesPage::AddFirefoxProfilesToOnlineTree() {
    const QList<TFirefoxProfile> profiles = FirefoxProfiles ? FirefoxProfiles() : QList<TFirefoxProfile>();
    if (profiles.isEmpty()) return;
    firefox_ += profiles;
    vx::cleaning::AddFirefoxProfilesToOnlineTree(*tree_, profiles);
    tvOnline->expandAll();
}

bool TOnlineTracesPage::DetectGoogleChrome() {
    const QString folder = ChromeUserDataFolder ? ChromeUserDataFolder() : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        FGoogleChromeCurrentUserBasePath.clear();
        return false;
    }
    FGoogleChromeCurrentUserBasePath = folder;
    if (!withChrome_) {
        withChrome_ = true;
        vx::cleaning::AddChromeToOnlineTree(*tree_);
        tvOnline->expandAll();
    }
    return true;
}

QString TOnlineTracesPage::GetFirefoxProfileFolder(const TPluginNode* Node) const {
    const TPluginNode* root = Node;
    while (root && root->Parent) root = root->Parent;
    const QString name = FirefoxProfileNameOf(root);
    if (name.isEmpty()) return {};
    // Two profiles of one name: the roots follow the list's order.
    int nth = 0;
    for (int i = 0; i < tree_->RootCount() && tree_->Root(i) != root; ++i)
        if (FirefoxProfileNameOf(tree_->Root(i)) == name) ++nth;
    for (const TFirefoxProfile& profile : firefox_)
        if (profile.first == name && nth-- == 0) return profile.second;
    return {};
}

// ---------------------------------------------------------------------------------------------
// Profiles

void TOnlineTracesPage::ApplyOnlineProfile() {
    if (FCurrentOnlineProfile.isEmpty() || !QFileInfo(FCurrentOnlineProfile).isFile()) return;
    try {
        LoadTreeProfile(*tree_, FCurrentOnlineProfile);
    } catch (const std::exception& error) {
        frame_.AddLogEntry(QStringLiteral("Online-Profil %1 nicht lesbar: %2")
                               .arg(FCurrentOnlineProfile, QString::fromLocal8Bit(error.what())),
                           QString(), false, true, LogKindError);
    }
}

bool TOnlineTracesPage::SaveTreeProfile(const QString& FileName, const QString& ProfileName) {
    try {
        vx::cleaning::SaveTreeProfile(*tree_, FileName, ProfileName);
        return true;
    } catch (const std::exception& error) {
        frame_.AddLogEntry(QStringLiteral("Online-Profil %1 konnte nicht geschrieben werden: %2")
                               .arg(FileName, QString::fromLocal8Bit(error.what())),
                           QString(), false, true, LogKindError);
        return false;
    }
}

bool TOnlineTracesPage::SaveExitState(const QString& DataFolder) {
    if (FCurrentOnlineProfile.isEmpty()) {
        if (DataFolder.isEmpty()) return false;
        FCurrentOnlineProfile = QDir(DataFolder).filePath(QStringLiteral("OnlineStatus.plg"));
    }
    return SaveTreeProfile(FCurrentOnlineProfile, QStringLiteral("CONST1"));
}

TOnlineTracesPage::TProfileSnapshot TOnlineTracesPage::UseProfileForRun(const QString& ProfileFile) {
    TProfileSnapshot snapshot;
    if (ProfileFile.isEmpty() || !QFileInfo(ProfileFile).isFile()) return snapshot;
    snapshot.Swapped = true;
    snapshot.Profile = FCurrentOnlineProfile;
    snapshot.States = tree_->States();
    FCurrentOnlineProfile = ProfileFile;
    ApplyOnlineProfile();
    return snapshot;
}

void TOnlineTracesPage::RestoreAfterRun(const TProfileSnapshot& Snapshot) {
    if (!Snapshot.Swapped) return;
    // The selection of before comes back from memory: its file may be gone or changed, and the
    // run's profile must never become the file the exit writes into.
    FCurrentOnlineProfile = Snapshot.Profile;
    tree_->SetStates(Snapshot.States);
}

QString TOnlineTracesPage::profileDialog(bool Save) {
    if (ProfileFileDialog) return ProfileFileDialog(Save);
    QFileDialog dialog(this, Save ? QStringLiteral("Online-Profil speichern") : QStringLiteral("Online Profil laden"));
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!Save) dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("opr"));
    dialog.setNameFilters({QStringLiteral("Online-Profil *.opr (*.opr)"), QStringLiteral("Alle Dateien (*.*)")});
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) return dialog.selectedFiles().constFirst();
    return {};
}

void TOnlineTracesPage::btnLoadOnlineProfileClick() {
    const QString file = profileDialog(false);
    if (file.isEmpty()) return;
    FCurrentOnlineProfile = file;
    ApplyOnlineProfile();
    SwitchOnlineWatcher(cbAutoOnline->isChecked());
}

void TOnlineTracesPage::btnSaveOnlineProfileClick() {
    const QString file = profileDialog(true);
    if (file.isEmpty()) return;
    FCurrentOnlineProfile = file;
    try {
        vx::cleaning::SaveTreeProfile(*tree_, file, QStringLiteral("CONST1"));
    } catch (const std::exception& error) {
        frame_.ShowErrorMessage(QStringLiteral("Das Online-Profil konnte nicht gespeichert werden.<br>%1")
                                    .arg(QString::fromLocal8Bit(error.what()).toHtmlEscaped()));
    }
}

// ---------------------------------------------------------------------------------------------
// Settings

void TOnlineTracesPage::ApplySettings(const TQuillmarkSettings& settings) {
    cbSpecialDirs->setChecked(settings.WatchDirs);
    cbexecuteplugins->setChecked(settings.ExecutePlugins);
    cbClearDNSCache->setChecked(settings.DNSCache);
    cbAutoOnline->setChecked(settings.AutoOnlineWatch);
    FCurrentOnlineProfile = settings.OnlineStatusFile;
}

void TOnlineTracesPage::CollectSettings(TQuillmarkSettings& settings) const {
    settings.WatchDirs = cbSpecialDirs->isChecked();
    settings.ExecutePlugins = cbexecuteplugins->isChecked();
    settings.DNSCache = cbClearDNSCache->isChecked();
    settings.AutoOnlineWatch = cbAutoOnline->isChecked();
    if (!FCurrentOnlineProfile.isEmpty()) settings.OnlineStatusFile = FCurrentOnlineProfile;
}

// ---------------------------------------------------------------------------------------------
// Selection, help and the watchers

void TOnlineTracesPage::SwitchOnlineWatcher(bool On) {
    if (WatcherSwitch) WatcherSwitch(On);
}

void TOnlineTracesPage::btnSelectClick() {
    tree_->SetAllTreeNodesState(true);
    SwitchOnlineWatcher(cbAutoOnline->isChecked());
}

void TOnlineTracesPage::btnDeselectClick() {
    tree_->SetAllTreeNodesState(false);
    SwitchOnlineWatcher(cbAutoOnline->isChecked());
}

void TOnlineTracesPage::btnInvertSelectionClick() {
    tree_->InvertTreeSelection();
    SwitchOnlineWatcher(cbAutoOnline->isChecked());
}

void TOnlineTracesPage::btnReduceClick() { tvOnline->collapseAll(); }

void TOnlineTracesPage::btnExpandClick() { tvOnline->expandAll(); }

void TOnlineTracesPage::btnFestlegenClick() { frame_.GotoPage(pgDirectories, true, false); }

void TOnlineTracesPage::btnToPlugInsClick() { frame_.GotoPage(pgPlugins, true, false); }

void TOnlineTracesPage::cbAutoOnlineClick() { SwitchOnlineWatcher(cbAutoOnline->isChecked()); }

void TOnlineTracesPage::tvOnlineMouseDown(const QModelIndex& Index) {
    TPluginNode* node = tree_->NodeOf(Index);
    if (!node) return;
    // No online id is a category id, so a click never brings a category's message.
    tree_->ClickState(node);
    SwitchOnlineWatcher(cbAutoOnline->isChecked());
}

void TOnlineTracesPage::tvOnlineMouseMove(const QModelIndex& Index) {
    const TPluginNode* node = tree_->NodeOf(Index);
    lblOnlineShortHelp->setText(node ? QStringLiteral("<b>") + node->Caption.toHtmlEscaped() + QStringLiteral("</b>")
                                     : QString::fromUtf8(kOnlineHelp).toHtmlEscaped());
}

bool TOnlineTracesPage::IsExplorerSelected() const { return vx::cleaning::IsExplorerSelected(*tree_, Windows10); }
bool TOnlineTracesPage::IsEdgeSelected() const { return vx::cleaning::IsEdgeSelected(*tree_); }
bool TOnlineTracesPage::IsFirefoxSelected() const { return vx::cleaning::IsFirefoxSelected(*tree_); }
bool TOnlineTracesPage::IsChromeSelected() const { return vx::cleaning::IsChromeSelected(*tree_); }
bool TOnlineTracesPage::IsOperaSelected() const { return vx::cleaning::IsOperaSelected(*tree_); }

// ---------------------------------------------------------------------------------------------
// Runs

TPluginRunContext TOnlineTracesPage::runContext() {
    runHooks_ = Hooks;
    runHooks_.FirefoxProfileFolder = [this](const TPluginNode* root) { return GetFirefoxProfileFolder(root); };
    runHooks_.ChromeBasePath = FGoogleChromeCurrentUserBasePath;
    runHooks_.OperaMainPath = FOperaMainPath;
    runHooks_.BrowserFree = [this](TBrowser browser, const QString& folder, const TPluginNode* item) {
        return browserFree(browser, folder, item);
    };
    TPluginRunContext run{*tree_,
                          engine_,
                          host_,
                          [this](const QString& text, int image, int kind) {
                              frame_.AddLogEntryEx(text, image, QString(), false, false, kind);
                          },
                          frame_.IsAdmin(),
                          FCurrentOnlineProfile,
                          {}};
    run.Online = &runHooks_;
    return run;
}

bool TOnlineTracesPage::browserFree(TBrowser Browser, const QString& ProfileFolder, const TPluginNode* Item) {
    if (!ProfileInUse) return true;
    const QString key = QString::number(int(Browser)) + QLatin1Char('|') + ProfileFolder;
    auto known = inUse_.find(key);
    if (known == inUse_.end()) {
        TInUse state;
        state.Free = !ProfileInUse(ProfileFolder, state.Holder);
        // The user may close the browser now; a task never waits for anyone.
        while (!state.Free && InteractiveRun) {
            const int answer = frame_.ShowMessageDialog(
                QStringLiteral("Browser geöffnet"),
                QStringLiteral("%1 ist noch geöffnet (Prozess %2) und verwendet die Daten, die gelöscht werden "
                               "sollen.<br>Bitte schließen Sie den Browser und klicken Sie auf <b>OK</b>. Mit "
                               "<b>Abbruch</b> werden seine Punkte übersprungen.")
                    .arg(browserName(Browser), state.Holder.toHtmlEscaped()),
                vx::ui::tIconName::inWarning, vx::ui::dbOK | vx::ui::dbCancel);
            if (answer != vx::ui::mrOk) break;
            state.Free = !ProfileInUse(ProfileFolder, state.Holder);
        }
        known = inUse_.insert(key, state);
    }
    if (known->Free) return true;
    frame_.AddLogEntryEx(QStringLiteral("%1 - %2: übersprungen, der Browser ist noch geöffnet (Prozess %3)")
                             .arg(Item->Parent ? Item->Parent->Caption : browserName(Browser), Item->Caption,
                                  known->Holder),
                         Item->ImageIndex, QString(), false, false, LogKindError);
    return false;
}

bool TOnlineTracesPage::ExecuteOnlineTree(int BrowserSet, bool bSimulate, const TPluginNode* Root) {
    inUse_.clear();
    TPluginRunContext run = runContext();
    const bool completed = vx::cleaning::ExecuteOnlineTree(run, BrowserSet, bSimulate, Root);
    LastItemsRun = run.ItemsRun;
    return completed;
}

void TOnlineTracesPage::ExecuteCleaningItem(TPluginNode* Node, bool bSimulate, int BrowserSet) {
    inUse_.clear();
    TPluginRunContext run = runContext();
    vx::cleaning::ExecuteCleaningItem(run, Node, bSimulate, BrowserSet);
}

TPluginNode* TOnlineTracesPage::selectedNode() const { return tree_->NodeOf(tvOnline->currentIndex()); }

void TOnlineTracesPage::runItem(const QString& ActionName, bool bSimulate) {
    host_.SetBusy(true);
    host_.CancelFlag() = false;
    host_.BeginEndAction(true, true, ActionName);
    host_.BeginActionProgress(false);
    struct End {
        TOnlineTracesPage& page;
        const QString& name;
        ~End() {
            page.InteractiveRun = false;
            page.host_.SetBusy(false);
            page.host_.CancelFlag() = false;
            page.host_.BeginEndAction(false, true, name);
            page.host_.EndActionProgress(false);
        }
    } end{*this, ActionName};
    InteractiveRun = true;
    if (TPluginNode* node = selectedNode()) ExecuteCleaningItem(node, bSimulate, 1);
}

void TOnlineTracesPage::miOnlineAusfuehrenClick() {
    if (frame_.IsBusy()) return;
    if (RunNode) {
        if (TPluginNode* node = selectedNode()) RunNode(node, false);
        return;
    }
    runItem(QStringLiteral("Online-Spuren"), false);
}

void TOnlineTracesPage::miOnlineSimulierenClick() {
    if (frame_.IsBusy()) return;
    if (RunNode) {
        if (TPluginNode* node = selectedNode()) RunNode(node, true);
    } else {
        runItem(QStringLiteral("Simulation"), true);
    }
    host_.ShowLogbookFrom(pgOnlineTraces);
}

void TOnlineTracesPage::btnSimulateOnlineClick() {
    if (frame_.IsBusy() || !SimulateOnlineTracesNow) return;
    SimulateOnlineTracesNow();
    host_.ShowLogbookFrom(pgOnlineTraces);
}

void TOnlineTracesPage::SpeedButton7Click() {
    if (CleanOnlineTracesNow)
        CleanOnlineTracesNow();
    else
        frame_.AddLogEntry(QStringLiteral("Online Spuren beseitigen ist in dieser Version noch nicht verfügbar."),
                           QString(), false, true, LogKindError);
}

}  // namespace vx::app
