#include "filetools/treesize_chart_view.h"

#include <QMouseEvent>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLegendMarker>

namespace vx::app {

TTreesizeChartView::TTreesizeChartView(QWidget* Parent) : QChartView(Parent) {
    setObjectName(QStringLiteral("Chart"));
    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    // At the side: a row below the bars cuts every label off once there are more than a few.
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setVisible(true);
    chart->setTitle(QString());
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setRubberBand(QChartView::NoRubberBand);
}

QBarSet* TTreesizeChartView::SetOf(int Index) const {
    return Index >= 0 && size_t(Index) < sets_.size() ? sets_[size_t(Index)] : nullptr;
}

void TTreesizeChartView::ClearEntries(const QString& Title) { ShowEntries(Title, {}); }

void TTreesizeChartView::ShowEntries(const QString& Title, std::vector<vx::filetools::TChartEntry> Entries) {
    QChart* c = chart();
    c->removeAllSeries();  // frees the series, its sets and their markers
    series_ = nullptr;
    sets_.clear();
    entries_ = std::move(Entries);
    if (entries_.size() > MaxEntries) entries_.resize(MaxEntries);
    c->setTitle(Title);
    if (entries_.empty()) return;
    series_ = new QBarSeries;
    series_->setObjectName(QStringLiteral("Series2"));
    for (const auto& e : entries_) {
        auto* set = new QBarSet(e.Label);
        *set << double(e.Size);
        sets_.push_back(set);
    }
    QList<QBarSet*> list(sets_.begin(), sets_.end());
    series_->append(list);
    c->addSeries(series_);
    connect(series_, &QBarSeries::clicked, this, [this](int, QBarSet* set) {
        const auto it = std::find(sets_.begin(), sets_.end(), set);
        if (it != sets_.end()) entryPressed(int(it - sets_.begin()), false);
    });
    const QList<QLegendMarker*> markers = c->legend()->markers(series_);
    for (QLegendMarker* m : markers) {
        connect(m, &QLegendMarker::clicked, this, [this, m] {
            const QList<QLegendMarker*> now = chart()->legend()->markers(series_);
            const qsizetype i = now.indexOf(m);
            if (i >= 0) entryPressed(int(i), true);
        });
    }
}

void TTreesizeChartView::entryPressed(int Index, bool Legend) {
    pressedEntry_ = Index;
    pressedLegend_ = Legend;
    // Signals raised outside a mouse press (tests, keyboard) count as a left click.
    if (pressedButton_ != Qt::RightButton) {
        pressedEntry_ = -1;
        emit EntryClicked(Index);
    }
}

void TTreesizeChartView::mousePressEvent(QMouseEvent* Event) {
    pressedButton_ = Event->button();
    pressedEntry_ = -1;
    QChartView::mousePressEvent(Event);  // the bar or legend item reports itself meanwhile
    if (Event->button() != Qt::RightButton) pressedButton_ = Qt::LeftButton;
}

void TTreesizeChartView::mouseReleaseEvent(QMouseEvent* Event) {
    QChartView::mouseReleaseEvent(Event);
    if (Event->button() != Qt::RightButton || pressedButton_ != Qt::RightButton) return;
    pressedButton_ = Qt::LeftButton;
    const QPoint global = Event->globalPosition().toPoint();
    const int index = pressedEntry_;
    pressedEntry_ = -1;
    if (index < 0)
        emit BackgroundRightClicked();
    else if (pressedLegend_)
        emit LegendMenuRequested(index, global);
    else
        emit EntryMenuRequested(index, global);
}

void TTreesizeChartView::contextMenuEvent(QContextMenuEvent* Event) {
    Event->accept();  // the menus come from the right-button release above
}

}  // namespace vx::app
