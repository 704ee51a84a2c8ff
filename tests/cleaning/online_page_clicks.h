#pragma once
// The mouse on the online-traces page's tree, as a user works it: a node's box ticked, and the
// popup opened on a node with one of its entries picked.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTest>

#include "cleaning/online_traces_page.h"
#include "cleaning/plugin_tree.h"
#include "cleaning/plugin_tree_view.h"

namespace vxtest {

// The node's index by its captions ("Root\\Item"), scrolled into view; invalid when none.
inline QModelIndex OnlineIndexOf(vx::app::TOnlineTracesPage& page, const QString& path) {
    const QStringList parts = path.split(QLatin1Char('\\'));
    vx::cleaning::TPluginNode* node = page.Tree().ChildByCaption(nullptr, parts[0]);
    for (int i = 1; node && i < parts.size(); ++i) node = page.Tree().ChildByCaption(node, parts[i]);
    const QModelIndex at = node ? page.Tree().IndexOf(node) : QModelIndex();
    EXPECT_TRUE(at.isValid()) << path.toStdString();
    if (at.isValid()) page.tvOnline->scrollTo(at);
    return at;
}

inline void ClickOnlineState(vx::app::TOnlineTracesPage& page, const QString& path) {
    const QRect box = page.tvOnline->StateImageRect(OnlineIndexOf(page, path));
    ASSERT_FALSE(box.isEmpty()) << path.toStdString();
    QTest::mouseClick(page.tvOnline->viewport(), Qt::LeftButton, {}, box.center());
}

// Right-clicks the node and picks the popup's entry with the mouse.
inline void PickOnlinePopupEntry(vx::app::TOnlineTracesPage& page, const QString& path, QAction* entry) {
    const QPoint at = page.tvOnline->visualRect(OnlineIndexOf(page, path)).center();
    QTest::mouseClick(page.tvOnline->viewport(), Qt::LeftButton, {}, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, page.tvOnline->viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(page.tvOnline->viewport(), &event);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.pmOnline->isVisible(); }));
    QTest::mouseClick(page.pmOnline, Qt::LeftButton, {}, page.pmOnline->actionGeometry(entry).center());
    QCoreApplication::processEvents();
}

}  // namespace vxtest
