// Check boxes as they reach the screen in each shipped style: an unticked box of a list row and
// of a plain check box must stand out from its ground, or the user cannot see there is a choice.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QTableWidget>
#include <QVBoxLayout>

#include "base/ui/contrast.h"
#include "base/ui/style_manager.h"
#include "tests/support/sandbox.h"

using namespace vx::ui;

namespace {

// The strongest contrast against `ground` of any pixel in `area` of the shown widget.
double strongestAgainst(QWidget& widget, const QRect& area, const QColor& ground) {
    const QImage image = widget.grab(area).toImage();
    double best = 1.0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            best = std::max(best, ContrastRatio(image.pixelColor(x, y), ground));
    return best;
}

}  // namespace

TEST(CheckBoxFrame, AnUntickedBoxStandsOutInEveryShippedStyle) {
    ASSERT_EQ(LoadStylesFromThemesFolder(QStringLiteral(VX_THEMES_DIR)), 2);
    for (const QString& style : {QStringLiteral("Windows10 Dark"), QStringLiteral("Windows10 Clear Day")}) {
        SCOPED_TRACE(style.toStdString());
        ASSERT_TRUE(TStyleManager::TrySetStyle(style));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* grid = new QTableWidget(1, 1, &window);
        auto* item = new QTableWidgetItem;  // a row with a box and no text: only the box shows
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        grid->setItem(0, 0, item);
        auto* box = new QCheckBox(&window);
        layout->addWidget(grid);
        layout->addWidget(box);
        window.resize(300, 200);
        window.show();
        QApplication::processEvents();

        const QRect cell = grid->visualItemRect(item);
        EXPECT_GE(strongestAgainst(*grid->viewport(), cell, grid->palette().color(QPalette::Base)), 3.0)
            << "the list row's box is not to be seen";
        const QRect indicator = box->rect();
        EXPECT_GE(strongestAgainst(*box, indicator, box->palette().color(QPalette::Window)), 3.0)
            << "the check box is not to be seen";
    }
    TStyleManager::Reset();
}
