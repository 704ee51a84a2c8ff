// The controls of the secure-zones page and how its lists show the zone model.
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/pages/secure_zones_page.h"
#include "base/ui/path_edit.h"

namespace vx::app {
namespace {

constexpr int kHtmlRole = Qt::UserRole + 1;
constexpr int kImageRole = Qt::UserRole + 2;

// The pictures of the zone list by image index.
QPixmap zoneImage(int index) {
    QStyle::StandardPixmap which = QStyle::SP_DirIcon;
    switch (index) {
        case 0:
        case 2:
        case 24:
        case 30:
        case 31:
            which = QStyle::SP_DriveNetIcon;
            break;
        case 26:
            which = QStyle::SP_DirOpenIcon;
            break;
        case 28:
            which = QStyle::SP_FileIcon;
            break;
        default:
            break;
    }
    return QApplication::style()->standardIcon(which).pixmap(16, 16);
}

// The zone list draws the line's HTML; its picture reference ("idx:N") names the image.
class ZoneLineDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        plain.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);
        QTextDocument doc;
        prepare(doc, index, option.rect.width());
        painter->save();
        painter->translate(option.rect.topLeft());
        QAbstractTextDocumentLayout::PaintContext context;
        if (option.state & QStyle::State_Selected)
            context.palette.setColor(QPalette::Text,
                                     option.palette.color(QPalette::HighlightedText));
        doc.documentLayout()->draw(painter, context);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QTextDocument doc;
        prepare(doc, index, option.rect.width() > 0 ? option.rect.width() : 400);
        return {int(doc.idealWidth()), int(doc.size().height())};
    }

  private:
    static void prepare(QTextDocument& doc, const QModelIndex& index, int width) {
        const int image = index.data(kImageRole).toInt();
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("idx:%1").arg(image)),
                        zoneImage(image));
        doc.setHtml(index.data(kHtmlRole).toString());
        doc.setTextWidth(width);
    }
};

QPushButton* button(QWidget* parent, const char* name, const QString& text, const QString& hint) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    if (!hint.isEmpty()) b->setToolTip(hint);
    return b;
}

// A check box whose caption is HTML: the box and a rich-text label beside it, in one row widget
// (the box's parent), so that whoever lends the box out lends its caption with it.
QCheckBox* htmlCheckBox(QWidget* parent, QVBoxLayout* into, const char* name, const QString& html) {
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    auto* box = new QCheckBox(holder);
    box->setObjectName(QString::fromLatin1(name));
    auto* caption = new QLabel(html, holder);
    caption->setTextFormat(Qt::RichText);
    caption->setBuddy(box);
    row->addWidget(box);
    row->addWidget(caption, 1);
    into->addWidget(holder);
    return box;
}

QListWidget* exceptionList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    return list;
}

}  // namespace

void TSecureZonesPage::buildLayout() {
    auto* layout = new QVBoxLayout(this);
    lblTitle = new QLabel(QStringLiteral("Sichere Löschzonen"), this);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    lblTitle->setFont(titleFont);
    layout->addWidget(lblTitle);

    auto* buttons = new QHBoxLayout;
    btnSuggestSecureZones = button(this, "btnSuggestSecureZones", QStringLiteral("Vorschlagen"),
                                   QStringLiteral("Sucht nach geeigneten Sicheren Löschzonen"));
    btnAddZone = button(this, "btnAddZone", QStringLiteral("Neu"),
                        QStringLiteral("Neue Sichere Löschzone erstellen"));
    btnDeleteZone = button(this, "btnDeleteZone", QStringLiteral("Löschen"),
                           QStringLiteral("Ausgewählte Sichere Löschzone löschen"));
    btnEditZone = button(this, "btnEditZone", QStringLiteral("Bearbeiten"),
                         QStringLiteral("Ausgewählte Sichere Löschzone bearbeiten"));
    btnStartWipezone = button(this, "btnStartWipezone", QStringLiteral("Überwachen"),
                              QStringLiteral("Startet die Überwachung der Sicheren Löschzonen"));
    for (QPushButton* b :
         {btnSuggestSecureZones, btnAddZone, btnDeleteZone, btnEditZone, btnStartWipezone})
        buttons->addWidget(b);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    hlbSecureZone = new QListWidget(this);
    hlbSecureZone->setObjectName(QStringLiteral("hlbSecureZone"));
    hlbSecureZone->setItemDelegate(new ZoneLineDelegate(hlbSecureZone));
    layout->addWidget(hlbSecureZone, 2);

    cbAutorunWipezone = htmlCheckBox(
        this, layout, "cbAutorunWipezone",
        QStringLiteral(
            "<b>Sichere Löschzonen bei <A href=\"info\">der Anmeldung</a> überwachen</b>"));
    cbSecureZoneMinimize =
        htmlCheckBox(this, layout, "cbSecureZoneMinimize",
                     QStringLiteral("Sichere Löschzonen nach <b>Initialisierung</b> minimieren"));
    cbSecureZoneShowBalloon =
        htmlCheckBox(this, layout, "cbSecureZoneShowBalloon",
                     QStringLiteral("Nach Minimieren <b>Systemnachricht</b> anzeigen"));

    auto* heading = new QLabel(QStringLiteral("<b>Ausnahmen</b>"), this);
    layout->addWidget(heading);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Diese Anwendungen nicht antasten"), this), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("Diese Dateien nicht antasten"), this), 0, 1);
    lbDontTouchThisApps = exceptionList(this, "lbDontTouchThisApps");
    lbDontTouchThisFiles = exceptionList(this, "lbDontTouchThisFiles");
    grid->addWidget(lbDontTouchThisApps, 1, 0);
    grid->addWidget(lbDontTouchThisFiles, 1, 1);
    elblSecureZoneIgnoreThisApp = new QLabel(this);
    elblSecureZoneIgnoreThisApp->setObjectName(QStringLiteral("elblSecureZoneIgnoreThisApp"));
    elbSecureZoneIgnoreThisFile = new QLabel(this);
    elbSecureZoneIgnoreThisFile->setObjectName(QStringLiteral("elbSecureZoneIgnoreThisFile"));
    grid->addWidget(elblSecureZoneIgnoreThisApp, 2, 0);
    grid->addWidget(elbSecureZoneIgnoreThisFile, 2, 1);

    auto* appRow = new QHBoxLayout;
    jpeSecureZoneIgnoreThisApp = new QLineEdit(this);
    jpeSecureZoneIgnoreThisApp->setObjectName(QStringLiteral("jpeSecureZoneIgnoreThisApp"));
    btnBrowseIgnoreThisApp = new QToolButton(this);
    btnBrowseIgnoreThisApp->setText(QStringLiteral("..."));
    appRow->addWidget(jpeSecureZoneIgnoreThisApp, 1);
    appRow->addWidget(btnBrowseIgnoreThisApp);
    grid->addLayout(appRow, 3, 0);
    edtPartitialAppName = new QLineEdit(this);
    edtPartitialAppName->setObjectName(QStringLiteral("edtPartitialAppName"));
    edtPartitialAppName->setPlaceholderText(
        QStringLiteral("alternativ: Teil des Anwendungsnamens"));
    grid->addWidget(edtPartitialAppName, 4, 0);
    AdvGlowButton2 =
        button(this, "AdvGlowButton2", QStringLiteral("Anwendung in Liste übernehmen"), {});
    grid->addWidget(AdvGlowButton2, 5, 0);
    edtSecureZoneIgnoreMask = new QLineEdit(this);
    edtSecureZoneIgnoreMask->setObjectName(QStringLiteral("edtSecureZoneIgnoreMask"));
    edtSecureZoneIgnoreMask->setPlaceholderText(QStringLiteral("Dateiname oder Maske"));
    edtSecureZoneIgnoreMask->setToolTip(QStringLiteral(
        "Geben Sie den kompletten Dateinamen inklusive Pfad an oder eine Dateimaske"));
    grid->addWidget(edtSecureZoneIgnoreMask, 3, 1);
    AdvGlowButton3 = button(this, "AdvGlowButton3",
                            QStringLiteral("Datei bzw. Dateimaske in Liste übernehmen"), {});
    grid->addWidget(AdvGlowButton3, 4, 1);
    layout->addLayout(grid, 1);

    connect(btnSuggestSecureZones, &QPushButton::clicked, this,
            [this] { btnSuggestSecureZonesClick(); });
    connect(btnAddZone, &QPushButton::clicked, this, [this] { btnAddZoneClick(); });
    connect(btnDeleteZone, &QPushButton::clicked, this, [this] { btnDeleteZoneClick(); });
    connect(btnEditZone, &QPushButton::clicked, this, [this] { btnEditZoneClick(); });
    connect(hlbSecureZone, &QListWidget::itemDoubleClicked, this,
            [this] { hlbSecureZoneDblClick(); });
    connect(btnStartWipezone, &QPushButton::clicked, this, [this] { btnStartWipezoneClick(); });
    connect(AdvGlowButton2, &QPushButton::clicked, this, [this] { AdvGlowButton2Click(); });
    connect(AdvGlowButton3, &QPushButton::clicked, this, [this] { AdvGlowButton3Click(); });
    connect(edtPartitialAppName, &QLineEdit::returnPressed, this,
            [this] { edtPartitialAppNameKeyUp(Qt::Key_Return); });
    connect(edtSecureZoneIgnoreMask, &QLineEdit::returnPressed, this,
            [this] { edtSecureZoneIgnoreMaskKeyUp(Qt::Key_Return); });
    connect(lbDontTouchThisApps, &QListWidget::currentRowChanged, this,
            [this] { lbDontTouchThisAppsClick(); });
    connect(lbDontTouchThisFiles, &QListWidget::currentRowChanged, this,
            [this] { lbDontTouchThisFilesClick(); });
    connect(btnBrowseIgnoreThisApp, &QToolButton::clicked, this, [this] { browseApplication(); });
    for (QListWidget* list : {lbDontTouchThisApps, lbDontTouchThisFiles}) {
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint& at) {
            QMenu menu(this);
            QAction* remove = menu.addAction(QStringLiteral("Löschen"));
            remove->setObjectName(QStringLiteral("mnu1"));
            if (menu.exec(list->viewport()->mapToGlobal(at)) == remove) mnu1Click(list);
        });
    }
}

void TSecureZonesPage::refreshZoneList(int Select) {
    hlbSecureZone->clear();
    for (const TZoneEntry& zone : FZones.Zones()) {
        auto* item = new QListWidgetItem(hlbSecureZone);
        item->setData(kHtmlRole, TZoneList::DisplayLine(zone));
        item->setData(kImageRole, zone.Idx);
        // Plain text for accessibility and search; the HTML only draws it.
        item->setText(zone.Description + QLatin1Char('\n') + zone.Zone);
    }
    if (Select >= 0 && Select < hlbSecureZone->count()) hlbSecureZone->setCurrentRow(Select);
}

void TSecureZonesPage::refreshExceptionLists() {
    const QSignalBlocker appsBlocked(lbDontTouchThisApps);
    const QSignalBlocker filesBlocked(lbDontTouchThisFiles);
    lbDontTouchThisApps->clear();
    lbDontTouchThisApps->addItems(FZones.AppExceptions().Items);
    lbDontTouchThisFiles->clear();
    lbDontTouchThisFiles->addItems(FZones.FileExceptions().Items);
}

void TSecureZonesPage::showPathLabel(QLabel* Label, const QString& Text) {
    vx::ui::ShowPathInLabel(Label, Text);
}

void TSecureZonesPage::browseApplication() {
    const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Anwendung auswählen"),
                                                      jpeSecureZoneIgnoreThisApp->text(),
                                                      QStringLiteral("Anwendungen (*)"));
    if (!file.isEmpty()) jpeSecureZoneIgnoreThisApp->setText(file);
}

}  // namespace vx::app
