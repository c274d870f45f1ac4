/*
 * Draws the dashboard's tiles and arranges them in rows. OverviewGrid::render() and a resize that
 * changes the column count both end in layoutRows(), which splits the stored specs into rows, adds
 * or removes row widgets, and passes each row's specs on to its tiles. Each tile then compares its
 * new spec with the last one and touches only what differs. Clicks travel the other way: a tile
 * emits detailRequested() with its spec and the grid forwards it. Sparklines come from a factory
 * that has to be set before they can appear.
 */
#include "ui/dashboard/OverviewGrid.h"

#include "ui/common/HistorySparkline.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace tavelin {

namespace {

constexpr qreal tileRadius = 12;
constexpr int sparklineLimit = 90;
constexpr int sparklineHeight = 18;
// Height of the placeholder that holds the sparkline's place in a tile without one.
constexpr int emptySparklineHeight = 20;

} // namespace

StatTile::StatTile(QWidget* parent)
    : QWidget(parent)
    , m_symbol(new QLabel(this))
    , m_title(makePlainLabel("tileTitle", this))
    , m_chevron(new QLabel(this))
    , m_value(makePlainLabel("tileValue", this))
    , m_detail(makePlainLabel("tileDetail", this))
    , m_column(new QVBoxLayout(this))
    , m_sparklineSlot(new QWidget(this))
{
    setObjectName("statTile");
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_column->setContentsMargins(12, 12, 12, 12);
    m_column->setSpacing(4);
    auto* header = new QHBoxLayout;
    header->setSpacing(5);
    m_symbol->setObjectName("tileSymbol");
    m_symbol->setFixedSize(12, 12);
    header->addWidget(m_symbol);
    styleText(m_title, theme::TextStyle::caption, Tint::secondary, QFont::Medium);
    header->addWidget(m_title);
    header->addStretch();
    m_chevron->setObjectName("tileChevron");
    m_chevron->setFixedSize(9, 9);
    header->addWidget(m_chevron);
    m_column->addLayout(header);
    QFont valueFont = theme::font(theme::TextStyle::body, QFont::DemiBold);
    // The pixel size replaces the size that came with the body style; the weight is kept.
    valueFont.setPixelSize(22);
    m_value->setFont(valueFont);
    // Left-aligned: the values keep their own size (keepSizeHint), so a new reading does not lay
    // the window out again.
    m_column->addWidget(m_value, 0, Qt::AlignLeft);
    styleText(m_detail, theme::TextStyle::caption2, Tint::secondary);
    m_column->addWidget(m_detail, 0, Qt::AlignLeft);
    m_sparklineSlot->setFixedHeight(emptySparklineHeight);
    m_column->addWidget(m_sparklineSlot);
    // The symbols are pixmaps with their colours already drawn in, so drawSymbols() is handed over
    // as the palette callback to make them again.
    followPalette(m_symbol, [this](QWidget&, const QPalette&) { drawSymbols(); });
}

void StatTile::render(const TileSpec& spec)
{
    // m_rendered makes the first call go through even when the spec equals the default one;
    // without it such a tile would never get its texts.
    if (m_rendered && spec == m_spec)
        return;
    // A new value redraws its own label; the tile's surface and symbols only when what they show
    // changed.
    const bool looksChanged = !m_rendered || spec.kind.has_value() != m_spec.kind.has_value() ||
                              spec.tint != m_spec.tint || spec.symbol != m_spec.symbol;
    m_rendered = true;
    m_spec = spec;
    setTextIfChanged(m_title, QString::fromStdString(spec.title));
    setTextIfChanged(m_value, QString::fromStdString(spec.value));
    keepSizeHint(m_value);
    // An empty detail keeps its line, so every tile has the same height.
    setTextIfChanged(m_detail, spec.detail.empty() ? QStringLiteral(" ") : QString::fromStdString(spec.detail));
    keepSizeHint(m_detail);
    m_chevron->setVisible(spec.kind.has_value());
    const QString help = spec.kind ? QString::fromStdString("View " + spec.title + " details") : QString();
    // A tile without a kind gets an empty string, which also clears the help left from an earlier
    // spec.
    setToolTip(help);
    setAccessibleName(QString::fromStdString(spec.title));
    setCursor(spec.kind ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (m_sparkline)
        m_sparkline->setTint(spec.tint);
    if (looksChanged) {
        drawSymbols();
        update();
    }
}

// Takes ownership of the new sparkline and deletes the old one, or returns to the placeholder on
// null. The argument must not be the sparkline already held, because that one is deleted first.
void StatTile::setSparkline(HistorySparkline* sparkline)
{
    if (m_sparkline) {
        m_column->removeWidget(m_sparkline);
        delete m_sparkline;
    }
    m_sparkline = sparkline;
    m_sparklineSlot->setVisible(!sparkline);
    if (sparkline) {
        sparkline->setParent(this);
        // layoutRows() calls this before render(), so on a new tile this is still the default
        // tint; render() sets the right one straight after.
        sparkline->setTint(m_spec.tint);
        // The placeholder stays in the layout while hidden, so its index always marks where the
        // sparkline goes.
        m_column->insertWidget(m_column->indexOf(m_sparklineSlot), sparkline);
        sparkline->setContentsMargins(0, 2, 0, 0);
        // A child added to a parent that is already on screen stays hidden until it is shown
        // explicitly.
        sparkline->show();
    }
}

void StatTile::drawSymbols()
{
    const QPalette& colours = palette();
    m_symbol->setProperty("symbol", QString::fromStdString(m_spec.symbol));
    // Before the first render there is no symbol name, so the label is left alone.
    if (!m_spec.symbol.empty())
        m_symbol->setPixmap(symbolPixmap(QString::fromStdString(m_spec.symbol), theme::tintColor(m_spec.tint, colours),
                                         12, devicePixelRatioF()));
    // The chevron is drawn for tiles without a kind too, but render() keeps it hidden there.
    const QColor chevron = m_hovering ? theme::tintColor(m_spec.tint, colours, 0.95)
                                      : theme::tintColor(Tint::secondary, colours, 0.4);
    m_chevron->setPixmap(symbolPixmap("chevron.right", chevron, 9, devicePixelRatioF()));
}

void StatTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    // The half-pixel inset puts the outline's centre on pixel centres, so a 1-pixel line stays
    // sharp and inside the widget instead of being cut at the edge.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(bounds, tileRadius, tileRadius);
    painter.fillPath(shape, colours.color(QPalette::AlternateBase));
    // Hovering lights the tile only when it has a detail view: a faint fill over the base colour
    // and a stronger outline.
    const bool lit = m_hovering && m_spec.kind;
    if (lit)
        painter.fillPath(shape, theme::tintColor(m_spec.tint, colours, 0.05));
    if (lit)
        painter.setPen(QPen(theme::tintColor(m_spec.tint, colours, 0.45), 1));
    else
        painter.setPen(QPen(theme::tintColor(Tint::secondary, colours, 0.18), 0.5));
    painter.drawPath(shape);
}

void StatTile::enterEvent(QEnterEvent* event)
{
    // Recorded for inert tiles as well, so a tile that gains a kind while the pointer is over it
    // is drawn lit by render() at once.
    m_hovering = true;
    if (m_spec.kind) {
        drawSymbols();
        update();
    }
    QWidget::enterEvent(event);
}

void StatTile::leaveEvent(QEvent* event)
{
    m_hovering = false;
    if (m_spec.kind) {
        drawSymbols();
        update();
    }
    QWidget::leaveEvent(event);
}

void StatTile::mouseReleaseEvent(QMouseEvent* event)
{
    // The position check lets the user cancel a click by dragging out of the tile before letting
    // go.
    if (m_spec.kind && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit detailRequested(m_spec);
    QWidget::mouseReleaseEvent(event);
}

OverviewGrid::OverviewGrid(QWidget* parent)
    : QWidget(parent)
    , m_column(new QVBoxLayout(this))
{
    setObjectName("overviewGrid");
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(10);
    // The stretch stays the last item and takes the spare height, which keeps the rows at the top.
    m_column->addStretch();
}

// Gives a row a new tile. tileCreated() goes out while the tile still has its default spec, so
// listeners can hook it up but must not read its content yet.
StatTile* OverviewGrid::makeTile(QWidget* row)
{
    auto* tile = new StatTile(row);
    connect(tile, &StatTile::detailRequested, this, &OverviewGrid::detailRequested);
    emit tileCreated(tile);
    return tile;
}

StatTile* OverviewGrid::tile(const std::string& id) const
{
    for (const auto& [widget, row] : m_rows)
        if (StatTile* found = row->find(id))
            return found;
    return nullptr;
}

void OverviewGrid::render(const std::vector<TileSpec>& tiles)
{
    m_tiles = tiles;
    layoutRows();
}

void OverviewGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int columns = columnCount(width());
    // Most resizes keep the column count and end here. From 700 to 650 both give 4 and nothing is
    // laid out; 610 gives 3 and the rows are split again.
    if (columns == m_columns)
        return;
    m_columns = columns;
    layoutRows();
}

void OverviewGrid::layoutRows()
{
    const auto rows = partitionRows(m_tiles, m_columns);
    // Only ids are compared, so new values or texts do not count as a change of layout.
    std::vector<std::vector<std::string>> partition;
    for (const auto& row : rows) {
        partition.emplace_back();
        for (const TileSpec& spec : row)
            partition.back().push_back(spec.id);
    }
    if (partition != m_partition) {
        m_partition = partition;
        // Surplus rows leave from the end, and deleting a row widget takes its child tiles with
        // it. Going from 4 to 3 columns with 7 tiles turns rows of 4 and 3 into 3, 2 and 2, so
        // there a row is added instead.
        while (m_rows.size() > rows.size()) {
            delete m_rows.back().first;
            m_rows.pop_back();
        }
        while (m_rows.size() < rows.size()) {
            auto* rowWidget = new QWidget(this);
            rowWidget->setObjectName("overviewRow");
            auto* layout = new QHBoxLayout(rowWidget);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(10);
            auto row = std::make_unique<Row>(layout, [this, rowWidget](const std::string&) { return makeTile(rowWidget); });
            // The current row count is the index just before the stretch, so this must run before
            // the row is added to m_rows.
            m_column->insertWidget(static_cast<int>(m_rows.size()), rowWidget);
            m_rows.emplace_back(rowWidget, std::move(row));
        }
    }
    // Runs on every call, also with an unchanged partition, because this is how new values reach
    // the tiles.
    for (std::size_t r = 0; r < rows.size(); ++r) {
        m_rows[r].second->sync(rows[r], [](const TileSpec& spec) { return spec.id; },
                               [this](StatTile& tile, const TileSpec& spec) {
                                   // The key a sparkline was made for is kept as a property on the
                                   // tile. A tile with no sparkline counts as changed, so one
                                   // rendered before the factory was set gets its sparkline on a
                                   // later pass.
                                   const bool keyChanged =
                                       !tile.sparkline() || tile.property("historyKey").toString().toStdString() !=
                                                                spec.historyKey.value_or("");
                                   if (keyChanged && spec.historyKey && m_makeSparkline) {
                                       tile.setProperty("historyKey", QString::fromStdString(*spec.historyKey));
                                       tile.setSparkline(m_makeSparkline(*spec.historyKey, spec.minSpan));
                                   } else if (!spec.historyKey && tile.sparkline()) {
                                       tile.setProperty("historyKey", QString());
                                       tile.setSparkline(nullptr);
                                   }
                                   // Comes after the sparkline is in place, so that a spec with a
                                   // new tint colours it too.
                                   tile.render(spec);
                               });
    }
}

} // namespace tavelin
