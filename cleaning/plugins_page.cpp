#include "cleaning/plugins_page.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>

#include "base/quillmark_global_vars.h"
#include "base/system_level.h"
#include "base/ui/contrast.h"
#include "cleaning/magic_cleaner.h"
#include "cleaning/plugin_editor.h"
#include "cleaning/plugin_file_open.h"
#include "cleaning/plugin_run.h"
#include "cleaning/plugin_tree_view.h"
#include "cleaning/tree_profile.h"
#include "cleaning/plugin_download_page.h"
#include "cleaning/user_assist_page.h"
#include "frame_api/settings_model.h"
#include "resources/quillmark_resource_strings.h"

namespace vx::app {

using namespace vx::cleaning;

namespace {

QIcon EntertainmentIcon() {
    // The style's play symbol is black and vanishes on a dark tree: a white triangle on a blue
    // disc reads on light and dark backgrounds alike.
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap picture(size, size);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x2D, 0x7D, 0xD2));
        painter.drawEllipse(QRectF(0.5, 0.5, size - 1.0, size - 1.0));
        const qreal unit = size / 16.0;
        painter.setBrush(Qt::white);
        painter.drawPolygon(QPolygonF({QPointF(6 * unit, 4 * unit), QPointF(12 * unit, 8 * unit),
                                       QPointF(6 * unit, 12 * unit)}));
        painter.end();
        icon.addPixmap(picture);
    }
    return icon;
}

constexpr int kBuiltInImages = 39;
constexpr int kDefaultQuestionId = 9;

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

// A label click toggles its check box, so the coloured caption acts as the box's own.
class ToggleOnClick : public QObject {
public:
    ToggleOnClick(QCheckBox* box, QObject* parent) : QObject(parent), box_(box) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && box_->isEnabled()) {
            box_->click();
            return true;
        }
        return false;
    }

private:
    QCheckBox* box_;
};

QPalette parentPalette(const QWidget* w) {
    return w->parentWidget() ? w->parentWidget()->palette() : QApplication::palette(w);
}

}  // namespace

TPluginsPage::TPluginsPage(IMainFrame& frame, IPluginsHost& host, TMagicCleaner& engine, QWidget* parent)
    : TMainPage(frame, pgPlugins, parent),
      host_(host),
      engine_(engine),
      tree_(new TPluginTree(this)),
      loader_(*tree_, engine) {
    PluginEditorPage = vx::base::WebPluginEditorPage;
    loader_.LoadIcon = [this](const QString& file) { return loadIcon(file); };
    loader_.ShowWaitInfo = [this](bool show, const QString& text) { ShowWaitInfo(show, text); };
    loader_.RecycleBins = [this] { return host_.UserRecycleBins(); };
    loader_.Windows10OrLater = vx::base::GetOSInfo().Enum >= vx::base::osWin10;
    buildControls();
    UserAssist = new TUserAssistList(frame, host_, lbUserAssist, lblPluginShortHelp, this);
    ReadUserAssist = [this] { UserAssist->btnUserAssistClick(); };
    Download = new TPluginDownload(frame, host_, [this] { return FPlugInPath; },
                                   [this] { RecreateDefaultPlugins(); }, this);
    SearchPluginsFromInternet = [this] { Download->btnSearchPluginsFromInternetClick(); };
    OpenPluginFile = [this](TPluginNode* node) {
        QString error;
        if (!vx::cleaning::OpenPluginFile(FPlugInPath, node, error) && !error.isEmpty())
            frame_.AddLogEntry(error, QString(), false, true, 2);
    };
}

TPluginsPage::~TPluginsPage() = default;

// ---------------------------------------------------------------------------------------------
// Controls

void TPluginsPage::buildControls() {
    auto* layout = new QVBoxLayout(this);

    auto* toolbar = new QHBoxLayout;
    btnSelectAll = button(this, "btnSelectAll", QStringLiteral("Alle auswählen"));
    btnDeselect = button(this, "btnDeselect", QStringLiteral("Auswahl aufheben"));
    btnInvertSelection = button(this, "btnInvertSelection", QStringLiteral("Auswahl umkehren"));
    btnExpand = button(this, "btnExpand", QStringLiteral("Kollabieren"));
    btnCollaps = button(this, "btnCollaps", QStringLiteral("Alle ausklappen"));
    btnLoadPluginProfile = button(this, "btnLoadPluginProfile", QStringLiteral("Profil laden"));
    btnSavePluginProfile = button(this, "btnSavePluginProfile", QStringLiteral("Profil speichern"));
    for (QPushButton* b : {btnSelectAll, btnDeselect, btnInvertSelection, btnExpand, btnCollaps})
        toolbar->addWidget(b);
    toolbar->addStretch(1);
    toolbar->addWidget(btnLoadPluginProfile);
    toolbar->addWidget(btnSavePluginProfile);
    layout->addLayout(toolbar);

    auto* search = new QHBoxLayout;
    edtFastSearch = new QLineEdit(this);
    edtFastSearch->setObjectName(QStringLiteral("edtFastSearch"));
    edtFastSearch->setPlaceholderText(QStringLiteral("Plug-In Suche: <Suchbegriff>"));
    btnSearchPrevious = button(this, "btnSearchPrevious", QStringLiteral("<"));
    btnNextSearchHit = button(this, "btnNextSearchHit", QStringLiteral(">"));
    Button1 = button(this, "Button1", QStringLiteral("++"));
    Button2 = button(this, "Button2", QStringLiteral("--"));
    Button3 = button(this, "Button3", QStringLiteral("+"));
    btnSearchPrevious->setEnabled(false);
    btnNextSearchHit->setEnabled(false);
    search->addWidget(edtFastSearch, 1);
    for (QPushButton* b : {btnSearchPrevious, btnNextSearchHit, Button1, Button2, Button3}) search->addWidget(b);
    layout->addLayout(search);

    auto* split = new QSplitter(Qt::Horizontal, this);
    tvPlugins = new TPluginTreeView(split);
    tvPlugins->setObjectName(QStringLiteral("tvPlugins"));
    tvPlugins->setModel(tree_);
    tvPlugins->Delegate()->Images = [this](int index) { return PluginImage(index); };
    tvPlugins->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* side = new QWidget(split);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    lblPluginShortHelp = new QLabel(side);
    lblPluginShortHelp->setObjectName(QStringLiteral("lblPluginShortHelp"));
    lblPluginShortHelp->setTextFormat(Qt::RichText);
    lblPluginShortHelp->setWordWrap(true);
    lblPluginShortHelp->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    lblPluginShortHelp->setText(QString::fromUtf8(vx::res::sPluginsHelpPanel));
    btnUserAssist = button(side, "btnUserAssist", QStringLiteral("Welche Anwendungen verwenden Sie?"));
    lbUserAssist = new QListWidget(side);
    lbUserAssist->setObjectName(QStringLiteral("lbUserAssist"));
    sideColumn->addWidget(lblPluginShortHelp, 1);
    sideColumn->addWidget(btnUserAssist);
    sideColumn->addWidget(lbUserAssist, 1);
    split->addWidget(tvPlugins);
    split->addWidget(side);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);
    layout->addWidget(split, 1);

    lblPluginInfo = new QLabel(this);
    lblPluginInfo->setObjectName(QStringLiteral("lblPluginInfo"));
    layout->addWidget(lblPluginInfo);

    auto* bottom = new QHBoxLayout;
    cbSimulate = new QCheckBox(this);
    cbSimulate->setObjectName(QStringLiteral("cbSimulate"));
    lblSimulate = new QLabel(this);
    lblSimulate->setObjectName(QStringLiteral("lblSimulate"));
    lblSimulate->setTextFormat(Qt::RichText);
    // The warning red, as dark or light as the style's ground needs to read.
    vx::ui::SetReadableRichText(lblSimulate, QStringLiteral("Plug-Ins nur <FONT color=\"#ff8080\">simulieren</FONT>"));
    lblSimulate->setBuddy(cbSimulate);
    lblSimulate->installEventFilter(new ToggleOnClick(cbSimulate, lblSimulate));
    cbSimulate->setAccessibleName(QStringLiteral("Plug-Ins nur simulieren"));
    lblSetDefaultPlugins = button(this, "lblSetDefaultPlugins", QStringLiteral("Voreinstellung..."));
    lblSetDefaultPlugins->setFlat(true);
    btnReloadPlugins = button(this, "btnReloadPlugins", QStringLiteral("Plug-Ins neu initialisieren"));
    btnCallPluginEditor = button(this, "btnCallPluginEditor", QStringLiteral("Plug-In Editor"));
    btnCallPluginEditor->setToolTip(QStringLiteral("Editor muss im Installationspfad vorhanden sein"));
    btnSearchPluginsFromInternet =
        button(this, "btnSearchPluginsFromInternet", QStringLiteral("Suche neue Plug-Ins im Intenet"));
    btnExecutePlugins = button(this, "btnExecutePlugins", QStringLiteral("Ausgewählte Aktionen ausführen"));
    bottom->addWidget(cbSimulate);
    bottom->addWidget(lblSimulate);
    bottom->addWidget(lblSetDefaultPlugins);
    bottom->addStretch(1);
    for (QPushButton* b : {btnReloadPlugins, btnCallPluginEditor, btnSearchPluginsFromInternet, btnExecutePlugins})
        bottom->addWidget(b);
    layout->addLayout(bottom);

    // The wait panel lies over the tree while the plug-in folder is read.
    pnlwaitinfo = new QFrame(this);
    pnlwaitinfo->setObjectName(QStringLiteral("pnlwaitinfo"));
    pnlwaitinfo->setFrameShape(QFrame::Box);
    pnlwaitinfo->setAutoFillBackground(true);
    QPalette white = pnlwaitinfo->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    pnlwaitinfo->setPalette(white);
    auto* wait = new QVBoxLayout(pnlwaitinfo);
    lblhintPleasewait2 = new QLabel(pnlwaitinfo);
    lblhintPleasewait2->setObjectName(QStringLiteral("lblhintPleasewait2"));
    lblhintPleasewait2->setTextFormat(Qt::RichText);
    lblhintPleasewait2->setAlignment(Qt::AlignCenter);
    EsActivityBar1 = new QProgressBar(pnlwaitinfo);
    EsActivityBar1->setObjectName(QStringLiteral("EsActivityBar1"));
    EsActivityBar1->setTextVisible(false);
    EsActivityBar1->setRange(0, 1);
    wait->addWidget(lblhintPleasewait2);
    wait->addWidget(EsActivityBar1);
    pnlwaitinfo->resize(320, 110);
    pnlwaitinfo->hide();

    pmPlugins = new QMenu(this);
    pmPlugins->setObjectName(QStringLiteral("pmPlugins"));
    miAusfuehren = pmPlugins->addAction(QStringLiteral("Ausführen"));
    miAusfuehren->setObjectName(QStringLiteral("miAusfuehren"));
    miSimulieren = pmPlugins->addAction(QStringLiteral("Simulieren"));
    miSimulieren->setObjectName(QStringLiteral("miSimulieren"));
    Bearbeiten1 = pmPlugins->addAction(QStringLiteral("Bearbeiten..."));
    Bearbeiten1->setObjectName(QStringLiteral("Bearbeiten1"));

    pnlPluginSettings = new QWidget(this);
    pnlPluginSettings->setObjectName(QStringLiteral("pnlPluginSettings"));
    auto* settings = new QVBoxLayout(pnlPluginSettings);
    settings->setContentsMargins(0, 0, 0, 0);
    cbPluginSearchInScript = new QCheckBox(QStringLiteral("Bei Plugin-Suche auch im Script suchen"), pnlPluginSettings);
    cbPluginSearchInScript->setObjectName(QStringLiteral("cbPluginSearchInScript"));
    settings->addWidget(cbPluginSearchInScript);
    pnlPluginSettings->hide();

    connect(btnSelectAll, &QPushButton::clicked, this, &TPluginsPage::btnSelectClick);
    connect(btnDeselect, &QPushButton::clicked, this, &TPluginsPage::btnDeselectClick);
    connect(btnInvertSelection, &QPushButton::clicked, this, &TPluginsPage::btnInvertSelectionClick);
    connect(btnExpand, &QPushButton::clicked, this, &TPluginsPage::btnExpandClick);
    connect(btnCollaps, &QPushButton::clicked, this, &TPluginsPage::btnCollapsClick);
    connect(btnLoadPluginProfile, &QPushButton::clicked, this, &TPluginsPage::btnLoadPluginProfileClick);
    connect(btnSavePluginProfile, &QPushButton::clicked, this, &TPluginsPage::btnSavePluginProfileClick);
    connect(btnExecutePlugins, &QPushButton::clicked, this, &TPluginsPage::btnExecutePluginsClick);
    connect(lblSetDefaultPlugins, &QPushButton::clicked, this, &TPluginsPage::lblSetDefaultPluginsClick);
    connect(edtFastSearch, &QLineEdit::textChanged, this, &TPluginsPage::edtFastSearchChange);
    connect(btnNextSearchHit, &QPushButton::clicked, this, &TPluginsPage::btnNextSearchHitClick);
    connect(btnSearchPrevious, &QPushButton::clicked, this, &TPluginsPage::btnSearchPreviousClick);
    connect(Button1, &QPushButton::clicked, this, &TPluginsPage::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TPluginsPage::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TPluginsPage::Button3Click);
    connect(btnCallPluginEditor, &QPushButton::clicked, this, &TPluginsPage::btnCallPluginEditorClick);
    connect(btnReloadPlugins, &QPushButton::clicked, this, &TPluginsPage::btnReloadPluginsClick);
    connect(btnSearchPluginsFromInternet, &QPushButton::clicked, this,
            &TPluginsPage::btnSearchPluginsFromInternetClick);
    connect(btnUserAssist, &QPushButton::clicked, this, &TPluginsPage::btnUserAssistClick);
    connect(tvPlugins->selectionModel(), &QItemSelectionModel::currentChanged, this, &TPluginsPage::tvPluginsChange);
    connect(tvPlugins, &QTreeView::clicked, this, &TPluginsPage::tvPluginsClick);
    connect(tvPlugins, &QTreeView::doubleClicked, this, &TPluginsPage::tvPluginsDblClick);
    connect(tvPlugins, &TPluginTreeView::stateImagePressed, this, &TPluginsPage::tvPluginsMouseDown);
    connect(tvPlugins, &TPluginTreeView::hovered, this, &TPluginsPage::tvPluginsMouseMove);
    connect(tvPlugins, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (tvPlugins->indexAt(at).isValid()) pmPlugins->popup(tvPlugins->viewport()->mapToGlobal(at));
    });
    connect(miAusfuehren, &QAction::triggered, this, &TPluginsPage::miAusfuehrenClick);
    connect(miSimulieren, &QAction::triggered, this, &TPluginsPage::miSimulierenClick);
    connect(Bearbeiten1, &QAction::triggered, this, &TPluginsPage::Bearbeiten1Click);
}

void TPluginsPage::buildImages() {
    if (!pilPlugins_.empty()) return;
    // Built-in images by index; the ones the tree names get their own pictures.
    const QStyle* s = style();
    pilPlugins_.assign(kBuiltInImages, s->standardIcon(QStyle::SP_FileIcon));
    pilPlugins_[3] = s->standardIcon(QStyle::SP_ComputerIcon);
    pilPlugins_[RecycleBinImage] = s->standardIcon(QStyle::SP_TrashIcon);
    pilPlugins_[5] = s->standardIcon(QStyle::SP_DialogOpenButton);
    pilPlugins_[6] = s->standardIcon(QStyle::SP_DriveNetIcon);
    pilPlugins_[7] = EntertainmentIcon();
    pilPlugins_[22] = s->standardIcon(QStyle::SP_FileDialogDetailedView);
    pilPlugins_[23] = s->standardIcon(QStyle::SP_MessageBoxWarning);
    pilPlugins_[25] = s->standardIcon(QStyle::SP_DesktopIcon);
    pilPlugins_[33] = s->standardIcon(QStyle::SP_DirIcon);
    // A plug-in that needs administrator rights the program does not have.
    const QIcon shield = s->standardIcon(QStyle::SP_VistaShield);
    pilPlugins_[AdminOnlyImage] = shield.isNull() ? s->standardIcon(QStyle::SP_MessageBoxWarning) : shield;
}

QIcon TPluginsPage::PluginImage(int Index) const {
    return Index >= 0 && Index < int(pilPlugins_.size()) ? pilPlugins_[size_t(Index)] : QIcon();
}

int TPluginsPage::loadIcon(const QString& File) {
    QPixmap picture;
    if (!picture.load(File) || picture.isNull()) return -1;
    buildImages();
    pilPlugins_.emplace_back(picture);
    return int(pilPlugins_.size()) - 1;
}

// ---------------------------------------------------------------------------------------------
// The tree

void TPluginsPage::InitStartState() {
    // The frame has found its folders by now; a page being built knows none of them yet.
    const TProgramFolders& folders = frame_.Folders();
    if (!folders.ProgramFolder.isEmpty()) FPlugInPath = folders.ProgramFolder + QStringLiteral("Plugins/");
    if (!folders.UserDataFolder.isEmpty()) FDataFolder = folders.UserDataFolder;
    if (QFileInfo(PluginEditorProgram(folders.ProgramFolder)).isFile())
        btnCallPluginEditor->setToolTip(QStringLiteral("Plug-In Editor starten"));
}

void TPluginsPage::resizeEvent(QResizeEvent* event) {
    TMainPage::resizeEvent(event);
    placeWaitPanel();
}

void TPluginsPage::EnsurePluginsLoaded() {
    if (!loaded_) LoadPlugins();
}

void TPluginsPage::LoadPlugins() { rebuild(false); }

void TPluginsPage::RecreateDefaultPlugins() { rebuild(true); }

void TPluginsPage::rebuild(bool FromFolder) {
    // The tree a run walks stays until the run ends; the rebuild follows it.
    if (running_ > 0) {
        reloadAfterRun_ = true;
        recreateAfterRun_ |= FromFolder;
        return;
    }
    buildImages();
    loader_.FPlugInPath = FPlugInPath;
    loader_.IsAdmin = frame_.IsAdmin();
    loader_.ActivePluginsFile = QDir(FDataFolder).filePath(QStringLiteral("ActivePlugins.lst"));
    loaded_ = true;
    if (FromFolder)
        loader_.RecreateDefaultPlugins(FCurrentPluginProfile);
    else
        loader_.LoadPlugins(FCurrentPluginProfile);
    for (const QString& error : loader_.LoadErrors) frame_.AddLogEntry(error, QString(), false, true, 2);
    if (!loader_.ListWriteError.isEmpty())
        frame_.AddLogEntry(QStringLiteral("ActivePlugins.lst konnte nicht geschrieben werden: %1")
                               .arg(loader_.ListWriteError),
                           QString(), false, true, 1);
    UpdatePluginInfoLabel();
}

void TPluginsPage::ClearPluginTree() {
    if (running_ == 0) tree_->ClearPluginTree();
}

void TPluginsPage::SetUserDefinedPath(const QString& Folder) {
    ClearPluginTree();
    engine_.SetUserDefinedPath(Folder);
    if (loaded_) LoadPlugins();
}

void TPluginsPage::placeWaitPanel() {
    if (!pnlwaitinfo) return;
    pnlwaitinfo->move((width() - pnlwaitinfo->width()) / 2, (height() - pnlwaitinfo->height()) / 2);
}

void TPluginsPage::ShowWaitInfo(bool Show, const QString& HtmlText) {
    if (Show) {
        placeWaitPanel();
        lblhintPleasewait2->setText(HtmlText);
        EsActivityBar1->setRange(0, 0);
        pnlwaitinfo->show();
        pnlwaitinfo->raise();
        QCoreApplication::processEvents();
    } else {
        lblhintPleasewait2->clear();
        EsActivityBar1->setRange(0, 1);
        pnlwaitinfo->hide();
        pnlwaitinfo->lower();
    }
}

void TPluginsPage::UpdatePluginInfoLabel() {
    int checked = 0;
    const int count = tree_->CountTreeNodes(1, checked);
    lblPluginInfo->setText(QStringLiteral("%1 Plug-Ins - Profil:%2 - Auswahl: %3")
                               .arg(count)
                               .arg(QFileInfo(FCurrentPluginProfile).fileName())
                               .arg(checked));
}

// ---------------------------------------------------------------------------------------------
// Settings and the selection at exit

QString TPluginsPage::StatusFile() const { return QDir(FDataFolder).filePath(QStringLiteral("PluginStatus.plg")); }

void TPluginsPage::ApplySettings(const TQuillmarkSettings& settings) {
    FCurrentPluginProfile = settings.PluginStatusFile;
}

void TPluginsPage::CollectSettings(TQuillmarkSettings& settings) const {
    if (exitStateWritten_) settings.PluginStatusFile = StatusFile();
}

bool TPluginsPage::SaveExitState() {
    if (!loaded_ || FDataFolder.isEmpty()) return false;
    // A loaded profile changes only through "Profil speichern"; the selection of the moment
    // goes to the status file, which the next start applies.
    SaveTreeProfile(*tree_, StatusFile(), QStringLiteral("CONST1"));
    exitStateWritten_ = true;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Selection

void TPluginsPage::btnSelectClick() {
    EnsurePluginsLoaded();
    tree_->SetAllTreeNodesState(true);
    UpdatePluginInfoLabel();
}

void TPluginsPage::btnDeselectClick() {
    EnsurePluginsLoaded();
    tree_->SetAllTreeNodesState(false);
    UpdatePluginInfoLabel();
}

void TPluginsPage::btnInvertSelectionClick() {
    EnsurePluginsLoaded();
    tree_->InvertTreeSelection();
    UpdatePluginInfoLabel();
}

void TPluginsPage::btnExpandClick() { tvPlugins->collapseAll(); }

void TPluginsPage::btnCollapsClick() { tvPlugins->expandAll(); }

void TPluginsPage::lblSetDefaultPluginsClick() {
    if (frame_.AskQuestionOnce(QStringLiteral("Sind Sie sicher, dass Sie die Plug-In Auswahl auf die "
                                              "Voreinstellung setzen möchten?"),
                               kDefaultQuestionId, vx::ui::mrNo, true, 20, vx::ui::mrNo) != vx::ui::mrYes)
        return;
    EnsurePluginsLoaded();
    tree_->ApplyDefaultPluginSelection();
    tree_->UpdatePluginGroupStates();
    UpdatePluginInfoLabel();
}

void TPluginsPage::Button1Click() {
    tree_->SelectPluginsByText(edtFastSearch->text(), true, true);
    UpdatePluginInfoLabel();
}

void TPluginsPage::Button2Click() {
    tree_->SelectPluginsByText(edtFastSearch->text(), false, true);
    UpdatePluginInfoLabel();
}

void TPluginsPage::Button3Click() {
    tree_->SelectPluginsByText(edtFastSearch->text(), true, false);
    UpdatePluginInfoLabel();
}

TPluginNode* TPluginsPage::selectedNode() const { return tree_->NodeOf(tvPlugins->currentIndex()); }

void TPluginsPage::tvPluginsMouseDown(const QModelIndex& Index) {
    TPluginNode* node = tree_->NodeOf(Index);
    if (!node) return;
    const QString message = tree_->ClickState(node);
    if (!message.isEmpty()) frame_.ShowInfoMessage(message);
}

void TPluginsPage::showHelpOf(const TPluginNode* Node) {
    if (!Node) {
        lblPluginShortHelp->setText(QString::fromUtf8(vx::res::sPluginsHelpPanel));
    } else if (!Node->Parent) {
        lblPluginShortHelp->setText(QStringLiteral("<b>") + Node->Caption.toHtmlEscaped() + QStringLiteral("</b>"));
    } else if (Node->Action()) {
        lblPluginShortHelp->setText(Node->Action()->Hilfe + QStringLiteral("<br><br>"));
    }
}

void TPluginsPage::tvPluginsChange() { showHelpOf(selectedNode()); }

void TPluginsPage::tvPluginsMouseMove(const QModelIndex& Index) { showHelpOf(tree_->NodeOf(Index)); }

void TPluginsPage::tvPluginsClick() { UpdatePluginInfoLabel(); }

void TPluginsPage::tvPluginsDblClick() {
    if (OpenPluginFile) OpenPluginFile(selectedNode());
}

void TPluginsPage::Bearbeiten1Click() {
    if (OpenPluginFile) OpenPluginFile(selectedNode());
}

// ---------------------------------------------------------------------------------------------
// Search

bool TPluginsPage::SearchPluginTree(bool FromStart, bool FocusTree, bool Forward) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    EnsurePluginsLoaded();
    TPluginNode* found = vx::cleaning::SearchPluginTree(*tree_, FSearch, selectedNode(), FromStart, Forward,
                                                        cbPluginSearchInScript->isChecked());
    if (!found) return false;
    const QModelIndex at = tree_->IndexOf(found);
    tvPlugins->setCurrentIndex(at);
    tvPlugins->scrollTo(at);
    if (FocusTree && window()->isVisible()) tvPlugins->setFocus();
    return true;
}

void TPluginsPage::edtFastSearchChange() {
    FSearch.Text = edtFastSearch->text();
    FSearch.TextRAW = FSearch.Text;
    FSearch.CaseSensitive = false;
    FSearch.WholeWord = false;
    FSearch.Wild = true;
    FSearch.DialogBasedSearch = true;
    const bool found = SearchPluginTree(true, false, true);
    btnNextSearchHit->setEnabled(found);
    btnSearchPrevious->setEnabled(found);
    // Green for a hit, red for none, the style's own text colour for an empty edit; the colours
    // stay readable on the style's ground.
    if (FSearch.Text.isEmpty()) {
        edtFastSearch->setPalette(QPalette());
        return;
    }
    QPalette palette = parentPalette(edtFastSearch);
    palette.setColor(QPalette::Text,
                     vx::ui::ReadableOn(found ? QColor(0, 128, 0) : QColor(192, 0, 0), palette.color(QPalette::Base)));
    edtFastSearch->setPalette(palette);
}

void TPluginsPage::btnNextSearchHitClick() {
    const bool found = SearchPluginTree(false, false, true);
    btnNextSearchHit->setEnabled(found);
    btnSearchPrevious->setEnabled(found);
}

void TPluginsPage::btnSearchPreviousClick() {
    const bool found = SearchPluginTree(false, false, false);
    btnNextSearchHit->setEnabled(found);
    btnSearchPrevious->setEnabled(found);
}

// ---------------------------------------------------------------------------------------------
// Profiles

void TPluginsPage::btnLoadPluginProfileClick() {
    QString file;
    if (ProfileFileDialog) {
        file = ProfileFileDialog(false);
    } else {
        QFileDialog dialog(this, QStringLiteral("Plugin Profil laden"));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setDefaultSuffix(QStringLiteral("ppr"));
        dialog.setNameFilters({QStringLiteral("Plugin-Profil *.ppr (*.ppr)"), QStringLiteral("Alle Dateien (*.*)")});
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            file = dialog.selectedFiles().constFirst();
    }
    if (!file.isEmpty()) {
        FCurrentPluginProfile = file;
        RecreateDefaultPlugins();
    }
    UpdatePluginInfoLabel();
}

void TPluginsPage::btnSavePluginProfileClick() {
    QString file;
    if (ProfileFileDialog) {
        file = ProfileFileDialog(true);
    } else {
        QFileDialog dialog(this, QStringLiteral("Plugin-Profil speichern"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("ppr"));
        dialog.setNameFilters({QStringLiteral("Plugin-Profil *.ppr (*.ppr)"), QStringLiteral("Alle Dateien (*.*)")});
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            file = dialog.selectedFiles().constFirst();
    }
    if (file.isEmpty()) return;
    EnsurePluginsLoaded();
    FCurrentPluginProfile = file;
    try {
        SaveTreeProfile(*tree_, file, QStringLiteral("CONST1"));
    } catch (const std::exception& error) {
        frame_.ShowErrorMessage(QStringLiteral("Das Plugin-Profil konnte nicht gespeichert werden.<br>%1")
                                    .arg(QString::fromLocal8Bit(error.what()).toHtmlEscaped()));
    }
    UpdatePluginInfoLabel();
}

// ---------------------------------------------------------------------------------------------
// Runs

// While a run walks the tree, the tree stays; a rebuild asked for meanwhile follows the run.
struct TPluginsPage::RunGuard {
    explicit RunGuard(TPluginsPage& p) : page(p) { ++page.running_; }
    ~RunGuard() {
        if (--page.running_ > 0 || !page.reloadAfterRun_) return;
        const bool fromFolder = page.recreateAfterRun_;
        page.reloadAfterRun_ = page.recreateAfterRun_ = false;
        page.rebuild(fromFolder);
    }
    TPluginsPage& page;
};

TPluginRunContext TPluginsPage::runContext() {
    return TPluginRunContext{*tree_, engine_, host_,
                             [this](const QString& text, int image, int kind) {
                                 frame_.AddLogEntryEx(text, image, QString(), false, false, kind);
                             },
                             frame_.IsAdmin(), FCurrentPluginProfile, [this] { UpdatePluginInfoLabel(); }};
}

bool TPluginsPage::ExecutePluginTree(bool bSimulate, const QString& ProfileFile) {
    EnsurePluginsLoaded();
    RunGuard guard(*this);
    TPluginRunContext run = runContext();
    return vx::cleaning::ExecutePluginTree(run, bSimulate, ProfileFile);
}

void TPluginsPage::ExecuteCleaningItem(TPluginNode* Node, bool bSimulate, int BrowserSet) {
    RunGuard guard(*this);
    TPluginRunContext run = runContext();
    vx::cleaning::ExecuteCleaningItem(run, Node, bSimulate, BrowserSet);
}

void TPluginsPage::runAction(const QString& ActionName, const std::function<void()>& Body) {
    host_.SetBusy(true);
    host_.CancelFlag() = false;
    host_.BeginActionProgress(false);
    host_.BeginEndAction(true, true, ActionName);
    struct End {
        TPluginsPage& page;
        const QString& name;
        ~End() {
            page.host_.CancelFlag() = false;
            page.host_.BeginEndAction(false, true, name);
            page.host_.EndActionProgress(false);
            page.host_.SetBusy(false);
        }
    } end{*this, ActionName};
    Body();
}

void TPluginsPage::btnExecutePluginsClick() {
    if (frame_.IsBusy()) return;
    const bool simulate = cbSimulate->isChecked();
    runAction(QStringLiteral("Plugins"), [&] { ExecutePluginTree(simulate, QString()); });
    if (simulate) host_.ShowLogbookFrom(pgPlugins);
}

void TPluginsPage::miAusfuehrenClick() {
    TPluginNode* node = selectedNode();
    if (!node || frame_.IsBusy()) return;
    const bool simulate = cbSimulate->isChecked();
    runAction(QStringLiteral("Plugin"), [&] {
        if (node->Caption == QString::fromUtf8(vx::res::sShutdownSystem)) {
            host_.SetBusy(false);
            QString reason;
            if (!host_.ShutdownSystem(reason))
                frame_.AddLogEntry(QStringLiteral("Der Rechner konnte nicht heruntergefahren werden: %1").arg(reason),
                                   QString(), false, true, 2);
            return;
        }
        ExecuteCleaningItem(node, simulate, 1);
    });
}

void TPluginsPage::miSimulierenClick() {
    TPluginNode* node = selectedNode();
    // A simulation waits for no running action: it is refused while one runs.
    if (!node || frame_.IsBusy()) return;
    runAction(QStringLiteral("Simulation"), [&] {
        if (node->Caption == QString::fromUtf8(vx::res::sShutdownSystem))
            frame_.AddLogEntryEx(node->Caption, LogImagePlugin, QString(), false, false, 0);
        else
            ExecuteCleaningItem(node, true, 1);
    });
    host_.ShowLogbookFrom(pgPlugins);
}

// ---------------------------------------------------------------------------------------------
// Folder, editor and the features still to come

void TPluginsPage::btnReloadPluginsClick() {
    if (frame_.IsBusy()) return;
    RecreateDefaultPlugins();
}

bool TPluginsPage::StartPluginEditor() {
    const QString program = PluginEditorProgram(frame_.Folders().ProgramFolder);
    QString why;
    if (QFileInfo(program).isFile()) {
        if (vx::cleaning::StartPluginEditor(program, why)) return true;
        frame_.AddLogEntry(QStringLiteral("Der Plug-In Editor konnte nicht gestartet werden: %1").arg(why),
                           QString(), false, true, 2);
        return false;
    }
    if (IsEditorWebPage(PluginEditorPage))
        frame_.OpenWithShell(PluginEditorPage);
    else
        frame_.AddLogEntry(QStringLiteral("Die Seite des Plug-In Editors wird nur über https geöffnet: %1")
                               .arg(PluginEditorPage),
                           QString(), false, true, 2);
    return false;
}

void TPluginsPage::btnCallPluginEditorClick() { StartPluginEditor(); }

void TPluginsPage::notAvailable(const QString& Feature) {
    frame_.AddLogEntry(QStringLiteral("%1 ist in dieser Version noch nicht verfügbar.").arg(Feature), QString(),
                       false, true, 2);
}

void TPluginsPage::btnSearchPluginsFromInternetClick() {
    if (SearchPluginsFromInternet)
        SearchPluginsFromInternet();
    else
        notAvailable(QStringLiteral("Die Suche nach neuen Plug-Ins"));
}

void TPluginsPage::btnUserAssistClick() {
    if (ReadUserAssist)
        ReadUserAssist();
    else
        notAvailable(QStringLiteral("Die Liste der verwendeten Anwendungen"));
}

}  // namespace vx::app
