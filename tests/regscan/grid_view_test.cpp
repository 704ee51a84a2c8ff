// The grids' cell sizes come from the font's metrics, not from a rich-text document per cell;
// they must still give every cell the room the drawn document needs, so that no line is cut.
// Also the summary's count as a repair takes findings away: only the number changes.
#include <gtest/gtest.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QRegularExpression>
#include <QTextDocument>

#include <atomic>

#include "regscan/repair_run.h"
#include "regscan/scan_grid_view.h"
#include "regscan/scan_session.h"
#include "tests/regscan/regscan_support.h"

using namespace vx::regscan;

namespace {

// The size of the document the grid draws for a cell.
QSizeF drawnSize(const QString& markup, const QFont& font, int imageSize) {
    QTextDocument doc;
    doc.setDefaultFont(font);
    static const QRegularExpression image(QStringLiteral("idx:(\\d+)"), QRegularExpression::CaseInsensitiveOption);
    for (auto it = image.globalMatch(markup); it.hasNext();) {
        const auto m = it.next();
        doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("idx:") + m.captured(1)),
                        ScanImage(m.captured(1).toInt(), imageSize));
    }
    QString html = markup;
    html.replace(QRegularExpression(QStringLiteral("src=\"idx:"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("src=\"idx:"));
    html.replace(QRegularExpression(QStringLiteral("<\\s*ind[^>]*>"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("&nbsp;"));
    doc.setHtml(html);
    return {doc.idealWidth(), doc.size().height()};
}

}  // namespace

TEST(GridView, CellSizesFromTheFontGiveTheDrawnTextItsRoom) {
    const char* const cells[] = {
        // a finding: category, severity
        "<img src=\"idx:3\"><b>Programmpfade</b>",
        "<b>Hoch </b> <img src=\"idx:24\"> ",
        "HKEY_CURRENT_USER\\Software\\Vellumtrex &amp; Partner\\Run --- \"C:\\Programme\\Weg\\weg.exe\"",
        "/home/anna/.local/share/applications/vx-removed.desktop",
        // the summary: caption, count below a break, severity
        "<b></b><img src=\"IDX:2\" ><b>Gemeinsame Bibliotheken</b>",
        "<br><p align=\"center\"><b><Font color=\"#af312e\">31412</Font></b></p>",
        "<P align=\"center\"><b> Auf diesem System nicht anwendbar </b><img src=\"IDX:25\" ></p>",
        // the category grid's indented caption
        "<ind x=\"10\"><img src=\"idx:3\" align=\"middle\"><IND x=\"45\"><b>Schriftarten</b>",
        "",
    };
    QFont big = QApplication::font();
    big.setPointSize(16);
    for (const QFont& font : {QApplication::font(), big})
        for (int imageSize : {16, 32})
            for (const char* cell : cells) {
                const QString markup = QString::fromUtf8(cell);
                const QSize measured = MarkupTextSize(markup, font, imageSize);
                const QSizeF drawn = drawnSize(markup, font, imageSize);
                const std::string what = std::string(cell) + " at " + std::to_string(font.pointSize()) + "pt, " +
                                         std::to_string(imageSize) + "px";
                EXPECT_GE(measured.height(), int(drawn.height())) << what;
                EXPECT_LE(measured.height(), drawn.height() + 6) << what;
                EXPECT_GE(measured.width(), int(drawn.width()) - 2) << what;
                EXPECT_LE(measured.width(), drawn.width() * 1.1 + 8) << what;
            }
}

// Every finding repaired counts its category down in the summary; the count's colour, whose
// digits a count may share, stays as it was.
TEST(GridView, TheSummaryCountsDownWithoutTouchingItsColour) {
    regscantest::NullDisplay display;
    std::atomic<bool> terminated{false};
    TScanTexts texts;
    TScanSession session(texts, display, terminated);
    TRegBackup backup;
    TRepairRun repair(session, backup, {});
    const int row = session.SetSummaryRow(texts.Caption(catApplicationPath) + QStringLiteral(" = 313"),
                                          catApplicationPath, session.gridSummary.GetFreeGridRow(0), 2, 313);
    session.SetOverallErrors(313);
    for (int i = 0; i < 2; ++i) repair.DecrementCategoryErrorCount(catApplicationPath);
    const QString cell = session.gridSummary.Cell(1, row);
    EXPECT_TRUE(cell.contains(QStringLiteral("\"#af312e\">311</Font>"))) << cell.toStdString();
    EXPECT_EQ(session.gridSummary.Object(1, row).toInt(), 311);
}
