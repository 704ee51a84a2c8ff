#pragma once
// The drive-usage chart: one bar set per entry (own colour, its label in the legend beside the
// bars), largest first. It reports clicks by entry index: a click with any button but the right
// one on a bar or a legend entry, a right click on a legend entry or on a bar, and a right click
// on the background.
#include <QtCharts/QChartView>

#include <vector>

#include "filetools/usage_chart_entries.h"

class QBarSeries;
class QBarSet;

namespace vx::app {

class TTreesizeChartView : public QChartView {
    Q_OBJECT
public:
    explicit TTreesizeChartView(QWidget* Parent = nullptr);

    // At most this many entries are drawn (the largest); the rest would be unreadable slivers.
    static constexpr size_t MaxEntries = 30;

    void ShowEntries(const QString& Title, std::vector<vx::filetools::TChartEntry> Entries);
    void ClearEntries(const QString& Title);
    const std::vector<vx::filetools::TChartEntry>& Entries() const { return entries_; }
    QBarSeries* Series2() const { return series_; }
    // The bar set of entry Index (tests click it through its series).
    QBarSet* SetOf(int Index) const;

signals:
    void EntryClicked(int Index);
    void LegendMenuRequested(int Index, const QPoint& GlobalPos);
    void EntryMenuRequested(int Index, const QPoint& GlobalPos);
    void BackgroundRightClicked();

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;

private:
    void entryPressed(int Index, bool Legend);

    std::vector<vx::filetools::TChartEntry> entries_;
    QBarSeries* series_ = nullptr;
    std::vector<QBarSet*> sets_;
    Qt::MouseButton pressedButton_ = Qt::LeftButton;
    int pressedEntry_ = -1;
    bool pressedLegend_ = false;
};

}  // namespace vx::app
