/*
 * Widgets that make up a detail view, each filled through render() from a plain model.
 * DetailSection puts one of them under a title and picks which by the type its content variant
 * holds; the others can stand alone. Most keep the last model to skip equal ones or to tell what
 * has changed, and reuse their child widgets where the model's shape allows. The painted bars hold
 * a pointer to their owner's model, so the owner changes that model in place and then asks for a
 * repaint.
 */
#include "ui/detail/DetailBlocks.h"

#include "ui/common/ProcessRow.h"
#include "ui/common/ProcessRowModel.h"

#include <algorithm>
#include <cmath>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/common/CardBackground.h"
#include "ui/sensors/TemperatureBar.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

constexpr int legendRowSpacing = 4;
constexpr int sensorListScrollHeight = 220;

QColor blockColor(const BlockTint& tint, const QPalette& palette)
{
    return theme::tintColor(tint.tint, palette, tint.opacity);
}

// A value other views may copy: selectable with the mouse, never rich text.
QLabel* selectableValue(const char* objectName, QWidget* parent)
{
    QLabel* label = makePlainLabel(objectName, parent);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Remembers the last style on the label itself, as a property such as "2/1/63", and restyles only
// when that key changes. A label without the property differs from the key, so its first call gets
// through. Style such a label only through here: a direct styleText() would leave the key out of
// date, and a later call could be skipped wrongly.
void setStyleIfChanged(QLabel* label, theme::TextStyle style, Tint tint, QFont::Weight weight)
{
    const QVariant key = QString("%1/%2/%3").arg(int(style)).arg(int(tint)).arg(int(weight));
    if (label->property("blockStyle") == key)
        return;
    label->setProperty("blockStyle", key);
    styleText(label, style, tint, weight);
}

QString upper(const std::string& text)
{
    return QString::fromStdString(text).toUpper();
}

} // namespace

// --- StatsRow -----------------------------------------------------------------------------------

StatsRow::StatsRow(QWidget* parent)
    : QWidget(parent)
    , m_caption(
          makeStyledLabel("statsCaption", QString(), theme::TextStyle::caption, Tint::secondary, this, QFont::Medium))
{
    setObjectName("statsRow");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(6);
    m_caption->hide();
    outer->addWidget(m_caption);
    auto* surface = new InsetSurface(0, 10, this);
    outer->addWidget(surface);
    auto* cells = new QWidget(surface);
    surface->contentLayout()->addWidget(cells);
    auto* row = new QHBoxLayout(cells);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(0);
    for (std::size_t i = 0; i < statsLabels.size(); ++i) {
        // Dividers go before each cell but the first, so n cells get n - 1 of them. They have no
        // stretch, while the cells share the width with a stretch of 1 each.
        if (i > 0) {
            QWidget* divider = makeDivider(cells, Qt::Vertical);
            divider->setFixedHeight(24);
            row->addWidget(divider, 0, Qt::AlignVCenter);
        }
        auto* cell = new QVBoxLayout;
        cell->setSpacing(2);
        cell->addWidget(
            makeStyledLabel("statsLabel", statsLabels[i], theme::TextStyle::caption2, Tint::secondary, cells), 0,
            Qt::AlignHCenter);
        QLabel* value = selectableValue("statsValue", cells);
        styleText(value, theme::TextStyle::body, Tint::primary, QFont::DemiBold);
        value->setText(detailText::noValue);
        cell->addWidget(value, 0, Qt::AlignHCenter);
        row->addLayout(cell, 1);
        // Kept in the order of statsLabels, which is how render() and value() find a cell.
        m_values.push_back(value);
    }
}

// The model needs a figure for each entry of statsLabels, in the same order, as it is read by the
// cell's index. Without a caption the label is hidden and its text cleared.
void StatsRow::render(const StatsRowModel& model, const std::optional<std::string>& caption)
{
    m_caption->setVisible(caption.has_value());
    setTextIfChanged(m_caption, QString::fromStdString(caption.value_or("")));
    for (std::size_t i = 0; i < m_values.size(); ++i)
        setTextIfChanged(m_values[i], QString::fromStdString(model[i]));
}

QString StatsRow::value(int cell) const
{
    return m_values.at(static_cast<std::size_t>(cell))->text();
}

// --- InfoGrid -----------------------------------------------------------------------------------

InfoGrid::InfoGrid(QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    setObjectName("infoGrid");
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setHorizontalSpacing(12);
    m_grid->setVerticalSpacing(5);
    // The value column takes the spare width, so labels keep their own width and values sit at the
    // right edge.
    m_grid->setColumnStretch(1, 1);
}

// Works in two steps: rows are rebuilt only when the labels differ, then the values are written
// into whatever rows there are. A reading that changes only figures therefore keeps its widgets.
void InfoGrid::render(const InfoGridModel& model)
{
    // The check for rows lets a model through while none have been built, even if it equals the
    // stored one.
    if (model == m_model && !m_rows.empty())
        return;
    // The sizes are compared first because std::equal walks m_model only as far as the new model
    // reaches. A changed order of the same labels counts as a difference too.
    const bool sameLabels = model.size() == m_model.size() &&
                            std::equal(model.begin(), model.end(), m_model.begin(),
                                       [](const InfoLine& a, const InfoLine& b) { return a.label == b.label; });
    if (!sameLabels) {
        // Deleting a widget also takes it out of its layout, so the grid cells are free again and
        // the new rows can start from 0.
        for (auto& [label, value] : m_rows) {
            delete label;
            delete value;
        }
        m_rows.clear();
        int row = 0;
        for (const InfoLine& line : model) {
            QLabel* label = makeStyledLabel("infoLabel", QString::fromStdString(line.label), theme::TextStyle::callout,
                                            Tint::secondary, this);
            QLabel* value = selectableValue("infoValue", this);
            value->setWordWrap(true);
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_grid->addWidget(label, row, 0, Qt::AlignLeft | Qt::AlignTop);
            m_grid->addWidget(value, row, 1);
            m_rows.emplace_back(label, value);
            ++row;
        }
    }
    for (std::size_t i = 0; i < model.size(); ++i) {
        QLabel* value = m_rows[i].second;
        const InfoLine& line = model[i];
        // An emphasis supplies the tint and makes the value semibold; without one it returns to
        // the primary tint and normal weight, which matters because the label is reused.
        setStyleIfChanged(value, theme::TextStyle::callout, line.emphasis.value_or(Tint::primary),
                          line.emphasis ? QFont::DemiBold : QFont::Normal);
        value->setProperty("emphasised", line.emphasis.has_value());
        setTextIfChanged(value, QString::fromStdString(line.value));
    }
    // Stored last, since the label comparison above still needs the previous model.
    m_model = model;
}

// --- FlowLegend ---------------------------------------------------------------------------------

FlowLegend::FlowLegend(QWidget* parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items but not the widgets inside them; those belong to the parent widget.
FlowLegend::~FlowLegend()
{
    for (QLayoutItem* item : m_items)
        delete item;
}

void FlowLegend::addItem(QLayoutItem* item)
{
    m_items.push_back(item);
}

int FlowLegend::count() const
{
    return static_cast<int>(m_items.size());
}

// Null past either end is what Qt relies on when it walks a layout's items until none is left.
QLayoutItem* FlowLegend::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[static_cast<std::size_t>(index)] : nullptr;
}

// Ownership of the item passes to the caller. Qt also comes through here when a child widget is
// deleted, which is how SegmentBar can drop an entry without leaving its item behind in m_items.
QLayoutItem* FlowLegend::takeAt(int index)
{
    if (index < 0 || index >= count())
        return nullptr;
    QLayoutItem* item = m_items[static_cast<std::size_t>(index)];
    m_items.erase(m_items.begin() + index);
    invalidate();
    return item;
}

QSize FlowLegend::sizeHint() const
{
    return minimumSize();
}

QSize FlowLegend::minimumSize() const
{
    // The height follows the width (heightForWidth); alone, the legend needs one item's height.
    int height = 0;
    // The tallest item decides, so that a single row of any of them fits; an empty legend has
    // height 0.
    for (QLayoutItem* item : m_items)
        height = std::max(height, item->sizeHint().height());
    return {static_cast<int>(legendMinimumColumn), height};
}

int FlowLegend::heightForWidth(int width) const
{
    // A dry run: it measures the rows for this width without moving an item.
    return arrange(QRect(0, 0, width, 0), false);
}

void FlowLegend::setGeometry(const QRect& rect)
{
    // The base class records the rectangle that geometry() reports; the items are placed
    // separately by arrange().
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// Measures and places with the same steps, so the height promised by heightForWidth() is the one
// setGeometry() uses. Items fill rows from left to right, and the result is the height from the
// top of the rectangle. Only with apply set are items moved and m_columns updated. legendColumns()
// has to give at least 1, as the count is used as a divisor.
int FlowLegend::arrange(const QRect& rect, bool apply) const
{
    const int columns = legendColumns(rect.width());
    if (apply)
        m_columns = columns;
    // What remains after the gaps, split evenly: a width of 300 with 3 columns and a spacing of 10
    // would give 280 / 3 = 93.33. The lower limit stops a very narrow rectangle from producing a
    // negative width.
    const double columnWidth =
        std::max(0.0, (rect.width() - (columns - 1) * legendColumnSpacing) / static_cast<double>(columns));
    int y = rect.y();
    int rowHeight = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const int column = static_cast<int>(i % static_cast<std::size_t>(columns));
        // Back at column 0, the finished row adds its tallest item and the spacing to y. With 3
        // columns, item 3 opens the second row.
        if (column == 0 && i > 0) {
            y += rowHeight + legendRowSpacing;
            rowHeight = 0;
        }
        const QSize hint = m_items[i]->sizeHint();
        rowHeight = std::max(rowHeight, hint.height());
        if (apply) {
            // Each x is rounded from the exact position, so rounding errors do not add up along
            // the row. With columns of 93.33 and a spacing of 10, the items start at 0, 103 and
            // 207.
            const int x = rect.x() + static_cast<int>(std::lround(column * (columnWidth + legendColumnSpacing)));
            // An item keeps its own size unless it is wider than the column, in which case it is
            // cut to the column's whole pixels and does not run into the next one.
            m_items[i]->setGeometry(QRect(x, y, std::min(hint.width(), static_cast<int>(columnWidth)), hint.height()));
        }
    }
    // y is the top of the last row, so that row's height is still to be added, without spacing
    // after it. Two rows 14 high give 14 + 4 + 14 = 32.
    return m_items.empty() ? 0 : y + rowHeight - rect.y();
}

// --- LegendEntry --------------------------------------------------------------------------------

LegendEntry::LegendEntry(QWidget* parent)
    : QWidget(parent)
    , m_label(makePlainLabel("legendLabel", this))
    , m_value(makePlainLabel("legendValue", this))
{
    setObjectName("legendEntry");
    auto* row = new QHBoxLayout(this);
    // Leaves room for the swatch, which is painted and so unknown to the layout: 9 for its width,
    // as in paintEvent(), and 5 for the gap.
    row->setContentsMargins(9 + 5, 0, 0, 0);
    row->setSpacing(5);
    styleText(m_label, theme::TextStyle::caption, Tint::secondary);
    styleText(m_value, theme::TextStyle::caption, Tint::primary);
    row->addWidget(m_label);
    row->addWidget(m_value);
    row->addStretch();
}

void LegendEntry::render(const LegendItem& item)
{
    setTextIfChanged(m_label, QString::fromStdString(item.label));
    setTextIfChanged(m_value, QString::fromStdString(item.value));
    // The labels repaint themselves when their text changes; only the painted swatch has to be
    // asked for.
    if (!(m_tint == item.tint)) {
        m_tint = item.tint;
        update();
    }
}

void LegendEntry::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath swatch;
    // Centred vertically: in an entry 16 high the swatch starts at (16 - 9) / 2 = 3.5.
    swatch.addRoundedRect(QRectF(0, (height() - 9) / 2.0, 9, 9), 2, 2);
    painter.fillPath(swatch, blockColor(m_tint, palette()));
}

// --- SegmentBar ---------------------------------------------------------------------------------

class SegmentBar::Bar final : public QWidget
{
public:
    explicit Bar(QWidget* parent)
        : QWidget(parent)
    {
        setObjectName("segmentBarTrack");
        setFixedHeight(12);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    // Borrows the model, which must stay at the same address for as long as the bar may paint.
    // Later changes to it need only an update().
    void setModel(const SegmentBarModel* model)
    {
        m_model = model;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_model == nullptr)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 4, 4);
        // The clip rounds the outer ends of the bar, while the segments themselves stay plain
        // rectangles with square inner edges.
        painter.setClipPath(clip);
        // Worked out on each paint, so the segments follow the widget's width. A segment takes its
        // colour from the legend entry at the same index, so the legend needs an entry for each
        // width.
        const std::vector<double> widths = segmentWidths(m_model->values, width());
        double x = 0;
        for (std::size_t i = 0; i < widths.size(); ++i) {
            painter.fillRect(QRectF(x, 0, widths[i], height()), blockColor(m_model->legend[i].tint, palette()));
            // The gap shows as unpainted track: after a segment of 30, the next starts at 30 +
            // segmentGap.
            x += widths[i] + segmentGap;
        }
    }

private:
    const SegmentBarModel* m_model = nullptr;
};

SegmentBar::SegmentBar(QWidget* parent)
    : QWidget(parent)
    , m_bar(new Bar(this))
{
    setObjectName("segmentBar");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_bar);
    auto* legendHost = new QWidget(this);
    legendHost->setObjectName("flowLegend");
    m_legend = new FlowLegend(legendHost);
    column->addWidget(legendHost);
    // The bar watches the member itself, which render() assigns to and never replaces, so this is
    // done once.
    m_bar->setModel(&m_model);
}

void SegmentBar::render(const SegmentBarModel& model)
{
    if (model == m_model)
        return;
    m_model = model;
    QWidget* host = m_legend->parentWidget();
    // Entries are matched to the legend by position, so only the surplus at the end is deleted or
    // the shortfall added; the rest are filled again below.
    while (m_entries.size() > model.legend.size()) {
        delete m_entries.back();
        m_entries.pop_back();
    }
    while (m_entries.size() < model.legend.size()) {
        auto* entry = new LegendEntry(host);
        m_legend->addWidget(entry);
        m_entries.push_back(entry);
    }
    for (std::size_t i = 0; i < model.legend.size(); ++i)
        m_entries[i]->render(model.legend[i]);
    // The bar sees the new model through its pointer but has no way to notice the change, so it is
    // told to repaint.
    m_bar->update();
}

std::vector<double> SegmentBar::drawnWidths() const
{
    // Repeats the calculation that the bar does when painting, at the width it has now.
    return segmentWidths(m_model.values, m_bar->width());
}

// --- CoreBar ------------------------------------------------------------------------------------

class CoreBar::Fill final : public QWidget
{
public:
    explicit Fill(QWidget* parent)
        : QWidget(parent)
    {
        setFixedHeight(static_cast<int>(coreBarHeight));
        setMinimumWidth(10);
    }
    void setModel(const CoreBarModel* model)
    {
        m_model = model;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (m_model == nullptr)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), 3, 3);
        painter.fillPath(track, theme::tintColor(Tint::primary, palette(), 0.1));
        // Capped at the widget's height, so a larger value fills the track and does not start
        // above it.
        const double fill = std::min(m_model->fillHeight, static_cast<double>(height()));
        QPainterPath bar;
        // Grows from the bottom edge. The radius is at most half the fill, so a low bar keeps a
        // proper shape: a fill of 4 gets a radius of 2, a fill of 10 the full 3.
        bar.addRoundedRect(QRectF(0, height() - fill, width(), fill), std::min(3.0, fill / 2), std::min(3.0, fill / 2));
        painter.fillPath(bar, theme::tintColor(m_model->tint, palette()));
    }

private:
    const CoreBarModel* m_model = nullptr;
};

CoreBar::CoreBar(QWidget* parent)
    : QWidget(parent)
    , m_fill(new Fill(this))
    , m_label(makeStyledLabel("coreLabel", QString(), theme::TextStyle::caption2, Tint::primary, this, QFont::Medium))
    , m_percent(makeStyledLabel("corePercent", QString(), theme::TextStyle::caption2, Tint::secondary, this))
{
    setObjectName("coreBar");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(m_fill);
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    column->addWidget(m_percent, 0, Qt::AlignHCenter);
    m_fill->setModel(&m_model);
}

void CoreBar::render(const CoreBarModel& model)
{
    // An empty label means that nothing has been shown yet, so a first model equal to the default
    // is still rendered.
    if (model == m_model && !m_label->text().isEmpty())
        return;
    m_model = model;
    setTextIfChanged(m_label, QString::fromStdString(model.label));
    setTextIfChanged(m_percent, QString::fromStdString(model.percent));
    // Qt reads a tooltip as rich text when it looks like markup; escaping makes a "<" in the text
    // show as a character and not open a tag.
    setToolTip(QString::fromStdString(model.help).toHtmlEscaped());
    m_fill->update();
}

CoreGrid::CoreGrid(QWidget* parent)
    : QWidget(parent)
    , m_grid(new QGridLayout(this))
{
    setObjectName("coreGrid");
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(6);
}

void CoreGrid::render(const CoreGridModel& model)
{
    // Only a new column count or number of cores changes where the bars go, so only these rebuild
    // the grid. Otherwise each bar is updated in place.
    if (model.columns != m_model.columns || model.cores.size() != m_bars.size()) {
        for (CoreBar* bar : m_bars)
            delete bar;
        m_bars.clear();
        // A grid layout keeps its columns once it has had them. After going from 8 columns to 4,
        // the last 4 would still claim their share of the width if their stretch were not reset.
        for (int c = 0; c < m_grid->columnCount(); ++c)
            m_grid->setColumnStretch(c, 0);
        // At least 1, since the positions below are divided by it.
        const int columns = std::max(1, model.columns);
        for (int c = 0; c < columns; ++c)
            m_grid->setColumnStretch(c, 1);
        for (std::size_t i = 0; i < model.cores.size(); ++i) {
            auto* bar = new CoreBar(this);
            // Fills row by row: with 4 columns, core 9 goes to row 9 / 4 = 2, column 9 % 4 = 1.
            m_grid->addWidget(bar, static_cast<int>(i) / columns, static_cast<int>(i) % columns);
            m_bars.push_back(bar);
        }
    }
    for (std::size_t i = 0; i < model.cores.size(); ++i)
        m_bars[i]->render(model.cores[i]);
    m_model = model;
}

// --- SensorBarList ------------------------------------------------------------------------------

struct SensorBarList::Row
{
    // Holds plain pointers and deletes nothing itself: the labels and the bar are children of
    // widget, and whoever drops a row deletes that widget.
    explicit Row(QWidget* parent)
        : widget(new QWidget(parent))
        , name(makePlainLabel("sensorBarName", widget))
        , range(makePlainLabel("sensorBarRange", widget))
        , value(makePlainLabel("sensorBarValue", widget))
        , bar(new TemperatureBar(widget))
    {
        widget->setObjectName("sensorBarRow");
        auto* row = new QHBoxLayout(widget);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        styleText(name, theme::TextStyle::callout, Tint::primary);
        // The name's own width is ignored, so a long name cannot widen the list; it takes what the
        // other columns leave.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        styleText(range, theme::TextStyle::caption2, Tint::secondary);
        // Fixed widths for the value and the bar keep them in line from row to row, whether or not
        // a row shows its range.
        value->setFixedWidth(44);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        bar->setFixedSize(82, 7);
        row->addWidget(name, 1);
        row->addWidget(range);
        row->addWidget(value);
        row->addWidget(bar);
    }
    // Has to be declared first: members are initialised in this order, and the others take this
    // widget as their parent.
    QWidget* widget;
    QLabel* name;
    QLabel* range;
    QLabel* value;
    TemperatureBar* bar;
};

SensorBarList::SensorBarList(QWidget* parent)
    : QWidget(parent)
    , m_scroll(new QScrollArea(this))
    , m_column(new QWidget)
    , m_rows(new QVBoxLayout(m_column))
{
    setObjectName("sensorBarList");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(5);
    m_scroll->setObjectName("sensorBarScroll");
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Fits the column to the viewport's width, so rows need no sideways scrolling.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_scroll->setFixedHeight(sensorListScrollHeight);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->hide();
    outer->addWidget(m_scroll);
    // The list starts unscrolled, with the column directly in the outer layout, which also gives
    // it its parent. render() moves it into the scroll area when the model asks for that.
    outer->addWidget(m_column);
}

// Defined here because destroying the row pointers needs the complete Row, which only this file
// has.
SensorBarList::~SensorBarList() = default;

bool SensorBarList::scrolls() const
{
    // The column's place is itself the state, so there is no separate flag to keep in step with
    // it.
    return m_scroll->widget() == m_column;
}

// First moves the column to where the model wants it, then matches the number of rows, then fills
// them by position. The same column and row widgets serve both forms.
void SensorBarList::render(const SensorBarListModel& model)
{
    if (model.scrolls != scrolls()) {
        if (model.scrolls) {
            // Takes the column out of the outer layout before the scroll area becomes its owner.
            m_column->setParent(nullptr);
            m_rows->setContentsMargins(0, 0, 10, 0);
            m_scroll->setWidget(m_column);
            // Must follow setWidget(), which turns the background filling on.
            m_column->setAutoFillBackground(false);
            m_scroll->show();
        } else {
            // Hands the column back without deleting it, so that its rows survive the move.
            m_scroll->takeWidget();
            m_rows->setContentsMargins(0, 0, 0, 0);
            m_column->setParent(this);
            layout()->addWidget(m_column);
            // A widget is hidden when its parent changes, so it has to be shown again.
            m_column->show();
            m_scroll->hide();
        }
    }
    while (m_rowWidgets.size() > model.rows.size()) {
        // Row does not delete its widget, so this must come before the pop, while the pointer is
        // still at hand.
        delete m_rowWidgets.back()->widget;
        m_rowWidgets.pop_back();
    }
    while (m_rowWidgets.size() < model.rows.size()) {
        m_rowWidgets.push_back(std::make_unique<Row>(m_column));
        m_rows->addWidget(m_rowWidgets.back()->widget);
    }
    for (std::size_t i = 0; i < model.rows.size(); ++i) {
        const SensorBarRow& line = model.rows[i];
        Row& row = *m_rowWidgets[i];
        // Set on each render, because a row widget belongs to a position and may stand for another
        // sensor than before.
        row.widget->setProperty("sensorID", QString::fromStdString(line.id));
        setTextIfChanged(row.name, QString::fromStdString(line.name));
        row.range->setVisible(line.range.has_value());
        setTextIfChanged(row.range, QString::fromStdString(line.range.value_or("")));
        setTextIfChanged(row.value, QString::fromStdString(line.value));
        setStyleIfChanged(row.value, theme::TextStyle::callout, line.valueTint, QFont::Medium);
        row.bar->setValues(line.celsius, line.peak);
    }
    m_model = model;
}

// --- Badge, warning, levels and processes -------------------------------------------------------

CapsuleButton* makeBatteryFlowBadge(QWidget* parent)
{
    // A button used purely for display: it takes no focus, and mouse events pass through to what
    // lies beneath.
    auto* badge = new CapsuleButton(parent);
    badge->setObjectName("batteryFlowBadge");
    badge->setFocusPolicy(Qt::NoFocus);
    badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    return badge;
}

// Starts from a fresh look each time, so nothing of the previous state lingers. Text and fill
// share the model's tint, with the fill at 0.14 opacity.
void renderBatteryFlowBadge(CapsuleButton& badge, const FlowBadgeModel& model)
{
    badge.setText(QString::fromStdString(model.text));
    CapsuleButton::Look look;
    look.tint = model.tint;
    look.textTint = model.tint;
    look.fillOpacity = 0.14;
    look.leadingSymbol = QString::fromStdString(model.symbol);
    look.textStyle = theme::TextStyle::caption2;
    look.weight = QFont::DemiBold;
    look.horizontalPadding = 7;
    look.verticalPadding = 2.5;
    badge.setLook(look);
    // Another text or symbol can change the badge's width, so the layout is asked to read its size
    // again.
    badge.updateGeometry();
}

AdapterWarning::AdapterWarning(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("adapterWarning");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(6);
    // Aligned to the top, so the symbol stays by the first line when the text wraps.
    row->addWidget(makeSymbolLabel("exclamationmark.triangle.fill", Tint::red, 14, this), 0, Qt::AlignTop);
    QLabel* text = makeStyledLabel("adapterWarningText", detailText::adapterWarning, theme::TextStyle::caption,
                                   Tint::primary, this);
    text->setWordWrap(true);
    row->addWidget(text, 1);
}

void AdapterWarning::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    // The tint is resolved against the palette on each paint, so a palette change needs no stored
    // colour to be refreshed.
    painter.fillPath(shape, theme::tintColor(Tint::red, palette(), 0.10));
}

ThermalLevels::ThermalLevels(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("thermalLevels");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
}

void ThermalLevels::render(const ThermalLevelsModel& model)
{
    if (model == m_model)
        return;
    // Four fixed rows: rebuilt only when the current level moves, which is rare.
    while (QLayoutItem* item = layout()->takeAt(0)) {
        // A layout item does not own its widget, so the row is deleted separately, and first, as
        // the item is what leads to it. Its labels go with it as children.
        delete item->widget();
        delete item;
    }
    for (const ThermalLevelRow& level : model) {
        auto* row = new QWidget(this);
        row->setObjectName("thermalLevel");
        row->setProperty("current", level.current);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        // The current level differs from the others in its filled symbol and, below, in the
        // semibold name; the tint of the mark comes from the model.
        QLabel* mark = makeSymbolLabel(level.current ? "largecircle.fill.circle" : "circle", level.mark, 14, row);
        mark->setObjectName("thermalLevelMark");
        line->addWidget(mark, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        texts->addWidget(makeStyledLabel("thermalLevelName", QString::fromStdString(level.name), theme::TextStyle::body,
                                         Tint::primary, row, level.current ? QFont::DemiBold : QFont::Normal));
        QLabel* description = makeStyledLabel("thermalLevelDescription", QString::fromStdString(level.description),
                                              theme::TextStyle::caption, Tint::secondary, row);
        description->setWordWrap(true);
        texts->addWidget(description);
        line->addLayout(texts, 1);
        layout()->addWidget(row);
    }
    m_model = model;
}

// The icon cache and the queue are captured by value in the row factory, so they are fixed for the
// life of the list, and both must outlast any use its rows make of them.
ProcessList::ProcessList(QWidget* parent, ProcessIconCache* icons, MainQueue* queue)
    : QWidget(parent)
    , m_rows(new QVBoxLayout(this),
             [this, icons, queue](const std::int32_t&) { return new ProcessRow(false, icons, queue, this); })
{
    setObjectName("processRows");
    m_rows.layout()->setContentsMargins(0, 0, 0, 0);
    m_rows.layout()->setSpacing(5);
}

void ProcessList::render(const ProcessListModel& model)
{
    if (model == m_model)
        return;
    // Rows are keyed by process id, so a process that changes its place in the list is still
    // matched to its own row.
    m_rows.sync(model.processes, [](const ProcessSample& process) { return process.id; },
                [](ProcessRow& row, const ProcessSample& process) { row.render(processRowModel(process, false)); });
    m_model = model;
}

// --- DetailSection ------------------------------------------------------------------------------

DetailSection::DetailSection(QWidget* parent, ProcessIconCache* icons, MainQueue* queue)
    : QWidget(parent)
    , m_icons(icons)
    , m_queue(queue)
    , m_title(makeStyledLabel(
          "detailSectionTitle", QString(), theme::TextStyle::caption2, Tint::secondary, this, QFont::DemiBold))
    , m_surface(new InsetSurface(10, 10, this))
{
    setObjectName("detailSection");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(m_title);
    column->addWidget(m_surface);
}

// Keeps the content widget while the variant holds the same type, and replaces it when the type
// changes. The first visit creates the widget, the second fills it.
void DetailSection::render(const SectionBlock& block)
{
    setTextIfChanged(m_title, upper(block.title));
    // m_kind is the variant index that m_content was built for; the two change together, and the
    // casts below depend on that.
    if (block.content.index() != m_kind) {
        delete m_content;
        m_kind = block.content.index();
        m_content = std::visit(
            [this](const auto& model) -> QWidget* {
                using Model = std::decay_t<decltype(model)>;
                // A new alternative in the variant needs its own branch both here and in the visit
                // below; otherwise it falls into the last else and is treated as a process list.
                if constexpr (std::is_same_v<Model, InfoGridModel>)
                    return new InfoGrid(m_surface);
                else if constexpr (std::is_same_v<Model, SegmentBarModel>)
                    return new SegmentBar(m_surface);
                else if constexpr (std::is_same_v<Model, SensorBarListModel>)
                    return new SensorBarList(m_surface);
                else if constexpr (std::is_same_v<Model, CoreGridModel>)
                    return new CoreGrid(m_surface);
                else if constexpr (std::is_same_v<Model, ThermalLevelsModel>)
                    return new ThermalLevels(m_surface);
                else
                    return new ProcessList(m_surface, m_icons, m_queue);
            },
            block.content);
        m_surface->contentLayout()->addWidget(m_content);
    }
    // The casts are unchecked. They hold because the block above has just made sure that m_content
    // was built for the type the variant holds now.
    std::visit(
        [this](const auto& model) {
            using Model = std::decay_t<decltype(model)>;
            if constexpr (std::is_same_v<Model, InfoGridModel>)
                static_cast<InfoGrid*>(m_content)->render(model);
            else if constexpr (std::is_same_v<Model, SegmentBarModel>)
                static_cast<SegmentBar*>(m_content)->render(model);
            else if constexpr (std::is_same_v<Model, SensorBarListModel>)
                static_cast<SensorBarList*>(m_content)->render(model);
            else if constexpr (std::is_same_v<Model, CoreGridModel>)
                static_cast<CoreGrid*>(m_content)->render(model);
            else if constexpr (std::is_same_v<Model, ThermalLevelsModel>)
                static_cast<ThermalLevels*>(m_content)->render(model);
            else
                static_cast<ProcessList*>(m_content)->render(model);
        },
        block.content);
}

} // namespace tavelin
