#pragma once
// Drives an ignore list of a settings tab as a user does: typing into its field and pressing its
// add button, clicking a line, and "Löschen" from the list's own menu.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/pages/settings_page.h"

namespace vxtest {

// Puts a page's options panel on its settings tab, shows that tab and returns it (null when the
// tab is missing).
inline QWidget* showAdoptedTab(vx::app::TSettingsPage& Settings, const char* Tab, QWidget* Panel) {
    Settings.AdoptTab(QLatin1String(Tab), Panel);
    Settings.SelectTab(QLatin1String(Tab));
    Settings.show();
    return Settings.findChild<QWidget*>(QLatin1String(Tab));
}

// Types Text into the field named Field below Root and presses the button named Button.
inline void addThroughField(QWidget* Root, const char* Field, const char* Button, const QString& Text) {
    auto* edit = Root->findChild<QLineEdit*>(QLatin1String(Field));
    auto* button = Root->findChild<QToolButton*>(QLatin1String(Button));
    ASSERT_TRUE(edit && button) << Field << " / " << Button;
    edit->clear();
    QTest::keyClicks(edit, Text);
    QTest::mouseClick(button, Qt::LeftButton);
}

inline void clickLine(QListWidget* List, int Row) {
    const QRect at = List->visualItemRect(List->item(Row));
    QTest::mouseClick(List->viewport(), Qt::LeftButton, {}, at.center());
}

// Right-clicks the line and picks "Löschen" in the menu that comes up.
inline void deleteThroughMenu(QListWidget* List, int Row) {
    clickLine(List, Row);
    bool picked = false;
    QTimer::singleShot(0, [&picked] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                if (action->text() == QStringLiteral("Löschen")) {
                    picked = true;
                    action->trigger();
                }
            menu->close();
        }
    });
    const QPoint at = List->visualItemRect(List->item(Row)).center();
    emit List->customContextMenuRequested(at);
    EXPECT_TRUE(picked) << "the list has no menu with \"Löschen\"";
}

}  // namespace vxtest
