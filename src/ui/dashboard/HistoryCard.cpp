/*
 * Builds the history card: a header with a metric menu and a window control in two forms, above a
 * chart handed in later through setChart(). User picks, setChoices() and render() each change the
 * card's own fields and then run apply(), which pushes them to the menu, both window controls and
 * the chart. A pick is emitted as a signal only after apply(), so listeners find the card up to
 * date. Resizing takes a separate path through fitHeader(), which only switches which window
 * control is visible.
 */
#include "ui/dashboard/HistoryCard.h"

#include <algorithm>

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>

#include "ui/chart/SeriesChart.h"
#include "ui/common/SegmentedControl.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

void smallControl(QWidget* widget)
{
    widget->setFont(theme::font(theme::TextStyle::caption));
    widget->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

} // namespace

RangePicker::RangePicker(QWidget* parent)
    : QWidget(parent)
    , m_segments(new SegmentedControl(QStringLiteral("range"), this))
{
    setObjectName("rangePicker");
    setAccessibleName(historyText::rangeTitle);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_segments);
    m_segments->setTextStyle(theme::TextStyle::caption);
    QStringList titles;
    for (const RangeOption& option : rangeOptions)
        titles << option.label;
    m_segments->setSegments(titles);
    // The segment index is used directly as an index into rangeOptions, so the titles must be
    // added in that order and without gaps.
    connect(m_segments, &SegmentedControl::chosen, this,
            [this](int index) { emit chosen(rangeOptions[static_cast<std::size_t>(index)].seconds); });
}

void RangePicker::setRange(double seconds)
{
    // A stored window the options lack selects none.
    const auto found = std::find_if(rangeOptions.begin(), rangeOptions.end(),
                                    [seconds](const RangeOption& option) { return option.seconds == seconds; });
    // The distance from the start is the segment index: 900 is the third option and selects 2,
    // while 450 matches nothing and clears the selection.
    m_segments->setSelected(found == rangeOptions.end()
                                ? std::nullopt
                                : std::optional<int>(static_cast<int>(found - rangeOptions.begin())));
}

CompactRangeMenu::CompactRangeMenu(QWidget* parent)
    : QWidget(parent)
    , m_menu(new QComboBox(this))
{
    setObjectName("compactRangeMenu");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_menu->setAccessibleName(historyText::rangeTitle);
    smallControl(m_menu);
    for (const RangeOption& option : rangeOptions)
        m_menu->addItem(option.label, option.seconds);
    row->addWidget(m_menu);
    // activated comes from user picks only, so a setRange() call does not come back as chosen().
    connect(m_menu, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            emit chosen(rangeOptions[static_cast<std::size_t>(index)].seconds);
    });
}

void CompactRangeMenu::setRange(double seconds)
{
    const QSignalBlocker blocker(m_menu);
    // findData() gives -1 for a window that is not offered, and index -1 leaves the menu with no
    // current item.
    m_menu->setCurrentIndex(m_menu->findData(seconds));
}

HistoryCard::HistoryCard(QWidget* parent)
    : CardBackground(12, parent)
    , m_metricMenu(new QComboBox(this))
    , m_rangePicker(new RangePicker(this))
    , m_rangeMenu(new CompactRangeMenu(this))
{
    setObjectName("historyCard");
    contentLayout()->setSpacing(10);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(makeSymbolLabel("chart.xyaxis.line", Tint::primary, 16, this));
    header->addWidget(makeStyledLabel("historyTitle", historyText::title, theme::TextStyle::headline, Tint::primary,
                                      this, QFont::DemiBold));
    header->addStretch();
    m_metricMenu->setObjectName("historyMetricPicker");
    m_metricMenu->setAccessibleName(historyText::metricTitle);
    smallControl(m_metricMenu);
    for (const HistoryMetric metric : allHistoryMetrics)
        m_metricMenu->addItem(rawValue(metric));
    header->addWidget(m_metricMenu);
    header->addWidget(m_rangePicker);
    header->addWidget(m_rangeMenu);
    contentLayout()->addLayout(header);

    connect(m_metricMenu, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        const HistoryMetric metric = allHistoryMetrics[static_cast<std::size_t>(index)];
        // Picking replaces the stored text with the metric's current one; until then an older text
        // stays in m_rawMetric and is only interpreted by metric().
        m_rawMetric = rawValue(metric);
        apply();
        emit metricChosen(metric);
    });
    // Both window controls share this handler, so a pick in one also moves the hidden one through
    // apply() and they agree when the header switches form.
    const auto chooseRange = [this](double seconds) {
        m_range = seconds;
        apply();
        emit rangeChosen(seconds);
    };
    connect(m_rangePicker, &RangePicker::chosen, this, chooseRange);
    connect(m_rangeMenu, &CompactRangeMenu::chosen, this, chooseRange);
    m_rangeMenu->hide();
    apply();
}

void HistoryCard::setChart(SeriesChart* chart)
{
    m_chart = chart;
    chart->setParent(this);
    contentLayout()->addWidget(chart);
    apply();
}

void HistoryCard::setChoices(std::string rawMetric, double range)
{
    m_rawMetric = std::move(rawMetric);
    m_range = range;
    apply();
}

void HistoryCard::render(const HistoryInput& input)
{
    m_input = input;
    apply();
}

bool HistoryCard::showsCompactRange() const
{
    // isHidden() reports the explicit choice made by fitHeader(), so the answer holds even while
    // the card itself is not on screen.
    return !m_rangeMenu->isHidden();
}

void HistoryCard::apply()
{
    {
        const QSignalBlocker blocker(m_metricMenu);
        // The enum value serves as the menu index, which holds because the enum, allHistoryMetrics
        // and the menu items share one order.
        m_metricMenu->setCurrentIndex(static_cast<int>(metric()));
    }
    m_rangePicker->setRange(m_range);
    m_rangeMenu->setRange(m_range);
    // The constructor already calls apply(), before there is a chart; setChart() calls it again to
    // configure the new one.
    if (m_chart)
        m_chart->setConfig(historyChartConfig(metric(), m_range, m_input));
}

void HistoryCard::resizeEvent(QResizeEvent* event)
{
    CardBackground::resizeEvent(event);
    fitHeader();
}

void HistoryCard::fitHeader()
{
    // The wide header when the segments fit beside the title and the metric menu, else the menu.
    const int title =
        16 + 8 +
        QFontMetrics(theme::font(theme::TextStyle::headline, QFont::DemiBold)).horizontalAdvance(historyText::title);
    // The segments' size hint counts even while they are hidden, so the result depends on the
    // width alone and does not flip back and forth. With a title text of 50, a menu of 110 and
    // segments of 230, the sum is 74 + 16 + 110 + 8 + 230 = 438, so 437 is compact and 438 is
    // wide.
    const int wide = title + 8 + 8 + m_metricMenu->sizeHint().width() + 8 + m_rangePicker->sizeHint().width();
    const bool compact = contentsRect().width() - 2 * padding() < wide;
    m_rangePicker->setVisible(!compact);
    m_rangeMenu->setVisible(compact);
}

} // namespace tavelin
