#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>

#include <QScrollArea>
#include <QWidget>

#include "ui/detail/TileDetailModel.h"

class QLabel;
class QVBoxLayout;

namespace tavelin {

class CompactRangeMenu;
class MainQueue;
class ProcessIconCache;
class SeriesChart;

// What a detail sheet is about and how its heading reads: the subject, the title, the symbol and
// its tint (the tile's, the pill's or the chip's).
struct TileDetailSubject
{
    TileKind kind;
    std::string title;
    std::string symbol;
    Tint tint = Tint::primary;
    bool operator==(const TileDetailSubject&) const = default;
};

// Opens the sheet of a subject in a popover hanging from `anchor` and returns the popover; the
// binding gives it (openTileDetail), so panes that offer sheets need no controller.
using DetailOpener = std::function<QWidget*(const TileDetailSubject& subject, QWidget* anchor)>;

// Makes a chart for a chart block; the binding gives the controller's.
using DetailChartFactory = std::function<SeriesChart*(QWidget* parent)>;

// One subject in depth, exactly 480 wide: a header with the tinted title and the window menu, a
// divider, then the subject's blocks in a column that scrolls once it is taller than 540. The
// blocks are kept by id, so a reading updates them in place. The window is only asked for
// (rangeChosen); the binding stores it and renders again.
class TileDetailView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr int sheetWidth = 480;
    static constexpr int maximumBodyHeight = 540;

    TileDetailView(TileDetailSubject subject, DetailChartFactory makeChart, QWidget* parent = nullptr);

    const TileDetailSubject& subject() const { return m_subject; }
    // Where the process rows find applications' icons (see ProcessList); before the first
    // render. Both outlive the view.
    void setIconSupport(ProcessIconCache* icons, MainQueue* queue);
    void setRange(double seconds);
    void render(const DetailBlocks& blocks);
    // The widget that draws a block, by its id.
    QWidget* block(const std::string& id) const;
    QScrollArea* body() const { return m_scroll; }
    CompactRangeMenu* rangeMenu() const { return m_rangeMenu; }

signals:
    void rangeChosen(double seconds);

private:
    void fitBody();

    TileDetailSubject m_subject;
    DetailChartFactory m_makeChart;
    ProcessIconCache* m_icons = nullptr;
    MainQueue* m_queue = nullptr;
    CompactRangeMenu* m_rangeMenu;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QVBoxLayout* m_blocks;
    // By id and the kind of block; a block that changes kind gets a new widget.
    std::map<std::pair<std::string, std::size_t>, QWidget*> m_widgets;
};

} // namespace tavelin
