#pragma once

#include <string>

#include "ui/common/CardBackground.h"
#include "ui/dashboard/HistoryCardModel.h"

class QComboBox;
class QLabel;

namespace tavelin {

class SegmentedControl;
class SeriesChart;

// The window's two forms: segments when the header has room, a pop-up menu when it has not. Both
// show the stored window (none checked when it is not one of the options) and only ask (chosen()).
class RangePicker final : public QWidget
{
    Q_OBJECT
public:
    explicit RangePicker(QWidget* parent = nullptr);
    void setRange(double seconds);
signals:
    void chosen(double seconds);

private:
    SegmentedControl* m_segments;
};

class CompactRangeMenu final : public QWidget
{
    Q_OBJECT
public:
    explicit CompactRangeMenu(QWidget* parent = nullptr);
    void setRange(double seconds);
    QComboBox* comboBox() const { return m_menu; }
signals:
    void chosen(double seconds);

private:
    QComboBox* m_menu;
};

// The dashboard's chart of the recent past: a header with the metric and the window, over one
// series chart set up for that metric. The card keeps its two choices (the binding stores them);
// render() takes what it reads of the controller on each reading.
class HistoryCard final : public CardBackground
{
    Q_OBJECT
public:
    explicit HistoryCard(QWidget* parent = nullptr);

    // The stored metric text (kept as stored until the user picks one) and window.
    void setChoices(std::string rawMetric, double range);
    void render(const HistoryInput& input);
    // The chart needs the controller; the binding gives it once.
    void setChart(SeriesChart* chart);

    HistoryMetric metric() const { return historyMetric(m_rawMetric); }
    double range() const { return m_range; }
    SeriesChart* chart() const { return m_chart; }
    bool showsCompactRange() const;

signals:
    void metricChosen(HistoryMetric metric);
    void rangeChosen(double seconds);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void fitHeader();

    QComboBox* m_metricMenu;
    RangePicker* m_rangePicker;
    CompactRangeMenu* m_rangeMenu;
    SeriesChart* m_chart = nullptr;
    std::string m_rawMetric = rawValue(HistoryMetric::temperatures);
    double m_range = defaultHistoryRange;
    HistoryInput m_input;
};

} // namespace tavelin
