#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QLayout>
#include <QWidget>

#include "ui/common/CapsuleButton.h"
#include "ui/common/KeyedWidgets.h"
#include "ui/common/ProcessRow.h"
#include "ui/detail/TileDetailModel.h"

class QGridLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tavelin {

class InsetSurface;
class MainQueue;
class ProcessIconCache;
class TemperatureBar;

// The detail sheets' building blocks as widgets. Each draws the model it is given (DetailBlocksModel.h,
// TileDetailModel.h) and updates in place: a new reading sets texts and values, never rebuilds a
// block whose shape is unchanged. Outside text (sensor and process names, the battery's
// condition) is plain text; the values of grids are selectable.

// "Now", "Min", "Average", "Range Max" in four equal cells between dividers, on an inset surface,
// with an optional caption above.
class StatsRow final : public QWidget
{
    Q_OBJECT
public:
    explicit StatsRow(QWidget* parent = nullptr);
    void render(const StatsRowModel& model, const std::optional<std::string>& caption = std::nullopt);
    QString value(int cell) const;

private:
    QLabel* m_caption;
    std::vector<QLabel*> m_values;
};

// Two columns, label and value; an emphasised value is semibold in its colour.
class InfoGrid final : public QWidget
{
    Q_OBJECT
public:
    explicit InfoGrid(QWidget* parent = nullptr);
    void render(const InfoGridModel& model);
    const InfoGridModel& model() const { return m_model; }

private:
    QGridLayout* m_grid;
    InfoGridModel m_model;
    std::vector<std::pair<QLabel*, QLabel*>> m_rows;
};

// A layout that puts its items in as many columns as fit (legendColumns), rows 4 apart, items at the
// leading edge of their column; its height follows the width it gets.
class FlowLegend final : public QLayout
{
    Q_OBJECT
public:
    explicit FlowLegend(QWidget* parent = nullptr);
    ~FlowLegend() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    int columns() const { return m_columns; }

private:
    int arrange(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> m_items;
    mutable int m_columns = 1;
};

// One legend entry: a 9 × 9 swatch, the label and the value.
class LegendEntry final : public QWidget
{
    Q_OBJECT
public:
    explicit LegendEntry(QWidget* parent = nullptr);
    void render(const LegendItem& item);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BlockTint m_tint;
    QLabel* m_label;
    QLabel* m_value;
};

// A 12 high bar of segments (segmentWidths over its width) with their legend below.
class SegmentBar final : public QWidget
{
    Q_OBJECT
public:
    explicit SegmentBar(QWidget* parent = nullptr);
    void render(const SegmentBarModel& model);
    FlowLegend* legend() const { return m_legend; }
    // The widths the bar draws at its present width.
    std::vector<double> drawnWidths() const;

private:
    class Bar;
    Bar* m_bar;
    FlowLegend* m_legend;
    SegmentBarModel m_model;
    std::vector<LegendEntry*> m_entries;
};

// One core: the bar, its label and its load, with the help text.
class CoreBar final : public QWidget
{
    Q_OBJECT
public:
    explicit CoreBar(QWidget* parent = nullptr);
    void render(const CoreBarModel& model);
    const CoreBarModel& model() const { return m_model; }

private:
    class Fill;
    Fill* m_fill;
    QLabel* m_label;
    QLabel* m_percent;
    CoreBarModel m_model;
};

class CoreGrid final : public QWidget
{
    Q_OBJECT
public:
    explicit CoreGrid(QWidget* parent = nullptr);
    void render(const CoreGridModel& model);
    int columns() const { return m_model.columns; }

private:
    QGridLayout* m_grid;
    CoreGridModel m_model;
    std::vector<CoreBar*> m_bars;
};

// Sensors with range, value and temperature bar; more than eight scroll in a 220 high frame.
class SensorBarList final : public QWidget
{
    Q_OBJECT
public:
    explicit SensorBarList(QWidget* parent = nullptr);
    ~SensorBarList() override;
    void render(const SensorBarListModel& model);
    bool scrolls() const;

private:
    struct Row;
    QScrollArea* m_scroll;
    QWidget* m_column;
    QVBoxLayout* m_rows;
    std::vector<std::unique_ptr<Row>> m_rowWidgets;
    SensorBarListModel m_model;
};

// The battery's flow as a tinted capsule; it only shows, it is not pressed.
CapsuleButton* makeBatteryFlowBadge(QWidget* parent);
void renderBatteryFlowBadge(CapsuleButton& badge, const FlowBadgeModel& model);

// The red notice of an adapter that is connected but not powering the Mac.
class AdapterWarning final : public QWidget
{
    Q_OBJECT
public:
    explicit AdapterWarning(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The four thermal pressure levels, the current one marked and in semibold.
class ThermalLevels final : public QWidget
{
    Q_OBJECT
public:
    explicit ThermalLevels(QWidget* parent = nullptr);
    void render(const ThermalLevelsModel& model);

private:
    std::vector<std::pair<QLabel*, QLabel*>> m_rows;
    ThermalLevelsModel m_model;
};

// The busiest processes in the top-processes card's full rows, one row kept per process id so
// that an icon once found stays while the figures change. Without `icons` every process shows
// "terminal"; with a queue, icons are drawn only while the row's window is on screen.
class ProcessList final : public QWidget
{
    Q_OBJECT
public:
    explicit ProcessList(QWidget* parent = nullptr, ProcessIconCache* icons = nullptr, MainQueue* queue = nullptr);
    void render(const ProcessListModel& model);
    ProcessRow* row(std::int32_t pid) const { return m_rows.find(pid); }

private:
    KeyedWidgets<std::int32_t, ProcessRow> m_rows;
    ProcessListModel m_model;
};

// A titled section: the title in upper case above an inset surface holding one block.
class DetailSection final : public QWidget
{
    Q_OBJECT
public:
    // `icons` and `queue` serve a process list (see ProcessList); both may be null.
    explicit DetailSection(QWidget* parent = nullptr, ProcessIconCache* icons = nullptr, MainQueue* queue = nullptr);
    void render(const SectionBlock& block);
    QWidget* content() const { return m_content; }

private:
    ProcessIconCache* m_icons;
    MainQueue* m_queue;
    QLabel* m_title;
    InsetSurface* m_surface;
    QWidget* m_content = nullptr;
    std::size_t m_kind = std::variant_npos;
};

} // namespace tavelin
