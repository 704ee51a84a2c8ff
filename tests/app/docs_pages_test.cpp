// Every page of the main window, and every tab inside a page, is described in the manual's page
// file under the title the window shows: a page a user finds in the window but not in the manual
// is one nobody explained.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTabBar>

#include "app/frame/office_pager.h"
#include "frame_api/page_table.h"
#include "tests/app/frame_fixture.h"

namespace {

QString manualPages() {
    QFile file(qEnvironmentVariable("VX_SOURCE_DIR") + QStringLiteral("/docs/pages.md"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The titles of the manual's sections ("## Home", "### The space maker").
QStringList headings(const QString& manual) {
    QStringList found;
    static const QRegularExpression heading(QStringLiteral("^#+\\s+(.*\\S)\\s*$"),
                                            QRegularExpression::MultilineOption);
    for (auto it = heading.globalMatch(manual); it.hasNext();) found << it.next().captured(1);
    return found;
}

QString shownTitle(const QString& text) { return vx::app::StripAccelerator(text).trimmed(); }

using ManualPages = FrameTest;

TEST_F(ManualPages, EveryPageAndEveryTabOfTheWindowHasItsPlaceInTheManual) {
    const QString manual = manualPages();
    ASSERT_FALSE(manual.isEmpty()) << "docs/pages.md is read from VX_SOURCE_DIR";
    const QStringList sections = headings(manual);

    auto frame = start({QStringLiteral("-HIDE")});
    ASSERT_TRUE(frame->FInitialized);
    // As a user would: every page opened once, so that what a page builds when first shown is there.
    frame->show();
    for (int page = 0; page < vx::app::PageCount; ++page) {
        frame->GotoPage(page, true, false);
        QCoreApplication::processEvents();
    }

    // The pages: a section of their own each, under the caption of the page's tab (which may
    // carry a badge beside it), also a page whose tab is hidden.
    const QTabBar* pager = frame->aopMain_noTheming->tabBar();
    ASSERT_EQ(pager->count(), vx::app::PageCount);
    for (int i = 0; i < pager->count(); ++i) {
        const QString title = shownTitle(QString::fromUtf8(vx::app::PageTable()[size_t(i)].Caption));
        EXPECT_TRUE(sections.contains(title)) << "no section \"## " << title.toStdString() << "\"";
    }

    // The tabs inside the pages: named in quotes where the page is described.
    int tabs = 0;
    for (const QTabBar* bar : frame->findChildren<QTabBar*>()) {
        if (bar == pager) continue;
        for (int i = 0; i < bar->count(); ++i, ++tabs) {
            const QString title = shownTitle(bar->tabText(i));
            EXPECT_TRUE(manual.contains(QLatin1Char('"') + title + QLatin1Char('"')))
                << "the tab \"" << title.toStdString() << "\" is not named in docs/pages.md";
        }
    }
    EXPECT_GE(tabs, 9) << "the tabs of the options page at least";
}

}  // namespace
