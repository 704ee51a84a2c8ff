#include "base/ui/language_form.h"

#include <QAbstractButton>
#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QToolBox>
#include <QTreeWidget>

#include <exception>

#include "base/language.h"
#include "base/string_list.h"
#include "base/text_utils.h"

namespace vx::base {

namespace {

LanguageMessageHandler& messageHandler() {
    static LanguageMessageHandler handler;
    return handler;
}

void showMessage(const QString& text) {
    if (messageHandler()) {
        messageHandler()(text);
        return;
    }
    QMessageBox::warning(nullptr, QString(), text);
}

// Widgets break lines at LF; a CR left in front would show as a stray character.
QString widgetText(const QString& text) {
    QString result = text;
    return result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QStringList commaTextItems(const QString& list) {
    TStringList items;
    items.SetCommaText(list);
    return items.ToQStringList();
}

// Radio-group items are the parts between commas, trimmed, so blanks inside an item stay.
QStringList radioItems(const QString& list) { return SplitAtChar(list, QLatin1Char(','))->ToQStringList(); }

// The tab widget or tool box a page widget belongs to, with the page's index there.
QTabWidget* owningTabWidget(QWidget* page, int* index) {
    QWidget* stack = page->parentWidget();
    if (!qobject_cast<QStackedWidget*>(stack)) return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    if (!tabs) return nullptr;
    *index = tabs->indexOf(page);
    return *index >= 0 ? tabs : nullptr;
}

QToolBox* owningToolBox(QWidget* page, int* index) {
    for (QWidget* parent = page->parentWidget(); parent; parent = parent->parentWidget()) {
        if (auto* box = qobject_cast<QToolBox*>(parent)) {
            *index = box->indexOf(page);
            return *index >= 0 ? box : nullptr;
        }
    }
    return nullptr;
}

void applyCaption(QObject* object, const QString& caption) {
    const QString text = widgetText(caption);
    if (auto* button = qobject_cast<QAbstractButton*>(object)) button->setText(text);
    if (auto* group = qobject_cast<QGroupBox*>(object)) group->setTitle(text);
    if (auto* action = qobject_cast<QAction*>(object)) action->setText(text);
    if (auto* menu = qobject_cast<QMenu*>(object)) menu->setTitle(text);
    if (auto* label = qobject_cast<QLabel*>(object)) {
        // A rich-text label is the HTML label: its references are decoded first.
        if (label->textFormat() == Qt::RichText) {
            label->clear();
            label->setText(DecodeHtmlEntities(caption));
        } else {
            label->setText(text);
        }
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(object)) memo->setPlainText(text);
    if (auto* memo = qobject_cast<QTextEdit*>(object)) memo->setPlainText(text);
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        int index = -1;
        if (QTabWidget* tabs = owningTabWidget(widget, &index)) tabs->setTabText(index, text);
        if (QToolBox* box = owningToolBox(widget, &index)) box->setItemText(index, text);
    }
}

void applyHint(QObject* object, const QString& hint) {
    const QString text = widgetText(hint);
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->setToolTip(text);
        action->setStatusTip(text);
        return;
    }
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) return;
    int index = -1;
    if (QTabWidget* tabs = owningTabWidget(widget, &index)) {
        tabs->setTabToolTip(index, text);
        return;
    }
    if (QToolBox* box = owningToolBox(widget, &index)) {
        box->setItemToolTip(index, text);
        return;
    }
    if (qobject_cast<QAbstractButton*>(object) || qobject_cast<QGroupBox*>(object) ||
        qobject_cast<QLabel*>(object) || qobject_cast<QMenu*>(object))
        widget->setToolTip(text);
}

// Gives the radio buttons of a group the items in order; missing buttons are added to the group's
// layout, buttons beyond the items are hidden (never deleted: code may hold them).
void applyRadioItems(const QList<QAbstractButton*>& buttons, QWidget* groupWidget,
                     QButtonGroup* buttonGroup, const QStringList& items) {
    for (int i = 0; i < buttons.size(); ++i) {
        if (i < items.size()) {
            buttons[i]->setText(items[i]);
            buttons[i]->setVisible(true);
        } else {
            buttons[i]->setVisible(false);
        }
    }
    if (!groupWidget) return;
    auto* box = qobject_cast<QBoxLayout*>(groupWidget->layout());
    auto* grid = qobject_cast<QGridLayout*>(groupWidget->layout());
    for (qsizetype i = buttons.size(); i < items.size(); ++i) {
        if (!box && !grid) break;
        auto* button = new QRadioButton(items[i], groupWidget);
        if (box)
            box->addWidget(button);
        else
            grid->addWidget(button, grid->rowCount(), 0);
        if (buttonGroup) buttonGroup->addButton(button);
    }
}

QList<QAbstractButton*> directRadioButtons(QWidget* group) {
    QList<QAbstractButton*> buttons;
    for (QRadioButton* button : group->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        buttons.append(button);
    return buttons;
}

void applyList(QObject* object, const QString& list) {
    if (auto* combo = qobject_cast<QComboBox*>(object)) {
        const int previous = combo->currentIndex();
        const QStringList items = commaTextItems(list);
        combo->clear();
        combo->addItems(items);
        combo->setCurrentIndex(previous >= 0 && previous < items.size() ? previous : -1);
        return;
    }
    if (auto* group = qobject_cast<QGroupBox*>(object)) {
        const QList<QAbstractButton*> buttons = directRadioButtons(group);
        QButtonGroup* buttonGroup = buttons.isEmpty() ? nullptr : buttons.first()->group();
        applyRadioItems(buttons, group, buttonGroup, radioItems(list));
        return;
    }
    if (auto* buttonGroup = qobject_cast<QButtonGroup*>(object)) {
        const QList<QAbstractButton*> buttons = buttonGroup->buttons();
        QWidget* parent = buttons.isEmpty() ? nullptr : buttons.first()->parentWidget();
        applyRadioItems(buttons, parent, buttonGroup, radioItems(list));
        return;
    }
    // Column titles of list views and grids.
    if (auto* tree = qobject_cast<QTreeWidget*>(object)) {
        tree->setHeaderLabels(commaTextItems(list));
        return;
    }
    if (auto* table = qobject_cast<QTableWidget*>(object)) {
        const QStringList titles = commaTextItems(list);
        if (table->columnCount() < titles.size()) table->setColumnCount(int(titles.size()));
        table->setHorizontalHeaderLabels(titles);
    }
}

void translateObject(const LanguageDocument& document, QObject* object) {
    const QString name = object->objectName();
    const QString caption = GetLangText(&document, name, QStringLiteral("Caption"));
    const QString hint = GetLangText(&document, name, QStringLiteral("Hint"));
    const QString list = GetLangText(&document, name, QStringLiteral("List"));
    if (!caption.isEmpty()) applyCaption(object, caption);
    if (!hint.isEmpty()) applyHint(object, hint);
    if (!list.isEmpty()) applyList(object, list);
}

}  // namespace

LanguageMessageHandler SetLanguageMessageHandler(LanguageMessageHandler handler) {
    LanguageMessageHandler previous = std::move(messageHandler());
    messageHandler() = std::move(handler);
    return previous;
}

void TranslateForm(const QString& languagePath, LanguageDocument* document, QWidget* form) {
    if (!document || !form || !QFileInfo(languagePath).isFile()) return;
    QString error;
    if (!document->loadFromFile(languagePath, &error)) {
        showMessage(error);
        return;
    }

    const QString formCaption = GetLangText(document, form->objectName(), QStringLiteral("Caption"));
    if (!formCaption.isEmpty()) form->setWindowTitle(widgetText(formCaption));

    // Translating one object may delete or add inner objects of another (a combo box's items, a
    // header's sections), so every object is checked for life before its turn.
    QList<QPointer<QObject>> objects;
    for (QObject* object : form->findChildren<QObject*>()) objects.append(object);
    for (const QPointer<QObject>& object : objects) {
        if (!object) continue;
        const QString name = object->objectName();
        // Objects without a name, and the parts Qt builds inside its own widgets, have no entry.
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_"))) continue;
        try {
            translateObject(*document, object.data());
        } catch (const std::exception&) {
            showMessage(QStringLiteral("Language ERROR: %1 %2")
                            .arg(name, QLatin1String(object->metaObject()->className())));
        }
    }
}

}  // namespace vx::base
