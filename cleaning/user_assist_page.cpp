#include "cleaning/user_assist_page.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

#include "cleaning/user_assist.h"
#include "frame_api/main_frame.h"
#include "frame_api/plugins_host.h"

namespace vx::app {

namespace {

constexpr int kUserAssistMessageId = 23;

// Alternating rows in the list's own colours whatever the style; the selected row as the even ones.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const bool selected = option.state & QStyle::State_Selected;
        const QColor fill = (index.row() % 2 == 0 || selected) ? QColor(0xDA, 0xEA, 0xFD)
                                                                : QColor(0xFF, 0xFF, 0xE1);
        painter->fillRect(option.rect, fill);
        painter->setPen(Qt::black);
        painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop,
                          index.data(Qt::DisplayRole).toString());
    }
};

}  // namespace

TUserAssistList::TUserAssistList(IMainFrame& Frame, IPluginsHost& Host, QListWidget* List,
                                 QLabel* ShortHelp, QObject* Parent)
    : QObject(Parent), lbUserAssist(List), frame_(Frame), host_(Host), shortHelp_(ShortHelp) {
    RecentlyUsedFile = vx::cleaning::RecentlyUsedFile();
    Pause = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    sbUserAssist = new QLineEdit(List->parentWidget());
    sbUserAssist->setObjectName(QStringLiteral("sbUserAssist"));
    sbUserAssist->setClearButtonEnabled(true);
    sbUserAssist->setPlaceholderText(QStringLiteral("Anwendungen filtern: <Suchbegriff>"));
    if (auto* column = qobject_cast<QBoxLayout*>(List->parentWidget()->layout()))
        column->insertWidget(column->indexOf(List), sbUserAssist);
    lbUserAssist->setItemDelegate(new RowDelegate(lbUserAssist));
    pmUserAssist = new QMenu(lbUserAssist);
    ListeinZwischenablagekopieren1 =
        pmUserAssist->addAction(QStringLiteral("Liste in Zwischenablage kopieren"));
    lbUserAssist->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lbUserAssist, &QListWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { pmUserAssist->popup(lbUserAssist->mapToGlobal(at)); });
    connect(ListeinZwischenablagekopieren1, &QAction::triggered, this,
            &TUserAssistList::ListeinZwischenablagekopieren1Click);
    connect(sbUserAssist, &QLineEdit::returnPressed, this, &TUserAssistList::sbUserAssistInvokeSearch);
    connect(lbUserAssist, &QListWidget::itemClicked, this, &TUserAssistList::lbUserAssistClick);
    connect(lbUserAssist, &QListWidget::itemDoubleClicked, this, &TUserAssistList::lbUserAssistDblClick);
}

void TUserAssistList::btnUserAssistClick() {
    if (frame_.IsBusy()) return;
    host_.SetBusy(true);
    host_.CancelFlag() = false;
    host_.BeginActionProgress(false);
    host_.BeginEndAction(true, false, QStringLiteral("User Assist Daten entschlüsseln"));
    host_.SetCurrentActionInfo(QStringLiteral("Lese verschlüsselte Daten aus"));
    QApplication::processEvents();
    Pause(200);

    QStringList names = vx::cleaning::ReadUserAssistNames(Os);
    std::reverse(names.begin(), names.end());
    FUserAssistData = names;
    read_ = true;
    const QString found =
        QStringLiteral("Registrierung enthält %1 verschlüsselte Einträge").arg(names.size());
    host_.SetCurrentActionInfo(found);
    frame_.AddLogEntry(found, QString(), false, false, 0);
    Pause(200);
    host_.SetCurrentActionInfo(QStringLiteral("Analysiere und entschlüssle"));
    vx::cleaning::DecodeUserAssistData(FUserAssistData, [this](int, const QString& entry, int shown) {
        host_.SetCurrentActionInfo(QStringLiteral("Analysiere und entschlüssle %1 ").arg(entry));
        host_.SetProgressPositions(shown, shown);
        host_.ShowProgressPercent(shown);
        QApplication::processEvents();
        if (!host_.CancelFlag()) return true;
        frame_.AddLogEntry(QStringLiteral("Abbruch durch Nutzer"), QString(), false, false, 0);
        return false;
    });
    // Nothing on this system writes the keys; the desktop's list names the programs that opened
    // the recently used files.
    FUserAssistData << vx::cleaning::ReadRecentApplications(RecentlyUsedFile);
    FilterUserAssistList(sbUserAssist->text());

    host_.SetCurrentActionInfo(QString());
    host_.CancelFlag() = false;
    host_.SetBusy(false);
    host_.BeginEndAction(false, false, QStringLiteral("User Assist Daten entschlüsseln"));
    host_.EndActionProgress(false);
    if (lbUserAssist->count() > 0)
        frame_.ShowInfoOnce(QStringLiteral("Das Plugin \"User Assist Daten\" in der Rubrik "
                                           "<b>System</b> löscht diese Daten"),
                            kUserAssistMessageId, true, 10);
}

void TUserAssistList::FilterUserAssistList(const QString& Filter) {
    if (!read_) {
        btnUserAssistClick();
        return;
    }
    lbUserAssist->clear();
    lbUserAssist->addItems(vx::cleaning::FilterUserAssist(FUserAssistData, Filter));
}

void TUserAssistList::sbUserAssistInvokeSearch() { FilterUserAssistList(sbUserAssist->text()); }

void TUserAssistList::lbUserAssistClick() {
    if (QListWidgetItem* item = lbUserAssist->currentItem())
        shortHelp_->setText(QStringLiteral("<b>") + item->text().toHtmlEscaped() +
                            QStringLiteral("</b>"));
}

void TUserAssistList::lbUserAssistDblClick() {
    if (QListWidgetItem* item = lbUserAssist->currentItem()) frame_.ShowInfoMessage(item->text());
}

void TUserAssistList::ListeinZwischenablagekopieren1Click() {
    QStringList lines;
    for (int i = 0; i < lbUserAssist->count(); ++i) lines << lbUserAssist->item(i)->text();
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
}

}  // namespace vx::app
