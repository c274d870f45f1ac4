#pragma once

#include "ui/common/KeyedWidgets.h"
#include "ui/dashboard/OverviewTilesModel.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QVBoxLayout;

namespace tavelin {

class HistorySparkline;

// Makes the sparkline of a tile's series; the binding supplies it (sparklines read the controller).
using TileSparklineFactory = std::function<HistorySparkline*(const std::string& key, double minSpan)>;

// One live figure: a tinted symbol and title, the large value, a detail line and a sparkline. A
// tile with a kind shows a chevron, tints on hover, carries help and asks for its detail view
// when clicked (detailRequested); one without is inert.
class StatTile final : public QWidget
{
    Q_OBJECT
public:
    explicit StatTile(QWidget* parent = nullptr);

    void render(const TileSpec& spec);
    const TileSpec& spec() const { return m_spec; }
    // Replaces the empty area under the detail; the tile owns it from then on.
    void setSparkline(HistorySparkline* sparkline);
    HistorySparkline* sparkline() const { return m_sparkline; }
    bool isHovering() const { return m_hovering; }

signals:
    void detailRequested(const TileSpec& spec);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void drawSymbols();

    TileSpec m_spec;
    bool m_rendered = false;
    bool m_hovering = false;
    QLabel* m_symbol;
    QLabel* m_title;
    QLabel* m_chevron;
    QLabel* m_value;
    QLabel* m_detail;
    QVBoxLayout* m_column;
    QWidget* m_sparklineSlot;
    HistorySparkline* m_sparkline = nullptr;
};

// The overview's tiles in balanced rows whose column count follows the grid's width (4, 3 or 2).
// Rows are rebuilt only when the partition changes; a tile is kept by its row and id, so a reading
// updates texts and keeps hover. New tiles are announced (tileCreated) before they are drawn.
class OverviewGrid final : public QWidget
{
    Q_OBJECT
public:
    explicit OverviewGrid(QWidget* parent = nullptr);

    void render(const std::vector<TileSpec>& tiles);
    void setSparklineFactory(TileSparklineFactory factory) { m_makeSparkline = std::move(factory); }
    int columns() const { return m_columns; }
    std::size_t rowCount() const { return m_rows.size(); }
    StatTile* tile(const std::string& id) const;

signals:
    void tileCreated(StatTile* tile);
    void detailRequested(const TileSpec& spec);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    using Row = KeyedWidgets<std::string, StatTile>;
    void layoutRows();
    StatTile* makeTile(QWidget* row);

    std::vector<TileSpec> m_tiles;
    std::vector<std::vector<std::string>> m_partition;
    int m_columns = 4;
    QVBoxLayout* m_column;
    std::vector<std::pair<QWidget*, std::unique_ptr<Row>>> m_rows;
    TileSparklineFactory m_makeSparkline;
};

} // namespace tavelin
