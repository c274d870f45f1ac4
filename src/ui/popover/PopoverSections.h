#pragma once

#include "app/control/QuickMode.h"
#include "app/hardware/ProcessSample.h"
#include "ui/common/KeyedWidgets.h"
#include "ui/popover/MenuBarModel.h"
#include "ui/presets/PresetChip.h"

#include <QWidget>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tavelin {

class ElidedLabel;
class MainQueue;
class ProcessIconCache;
class ManualSpeedSlider;
class QuickModePicker;
class RPMRangeBar;
class TemperatureBar;

// The popover's five sections. Each draws its model and hands the user's choices out through its
// signals; MenuBarBinding observes one section per widget.

class PopoverFanRow;

// "Fans" with the quick-mode picker, then per fan its name and speed, what drives it, the slider
// of a fixed-speed fan and the range bar.
class PopoverFansSection final : public QWidget
{
    Q_OBJECT
public:
    explicit PopoverFansSection(QWidget* parent = nullptr);
    void render(const PopoverFansModel& model);

signals:
    void quickModeChosen(QuickMode mode);
    void speedCommitted(FanId fan, double rpm);

private:
    QuickModePicker* m_picker;
    QLabel* m_noFans;
    KeyedWidgets<FanId, PopoverFanRow> m_fans;
};

// The metric pills, two to a row; a lone last pill keeps half the width.
class PopoverMetricsSection final : public QWidget
{
    Q_OBJECT
public:
    explicit PopoverMetricsSection(QWidget* parent = nullptr);
    void render(const std::vector<MetricItem>& items);

private:
    class Pill;
    QVBoxLayout* m_rows;
    std::vector<Pill*> m_pills;
    std::vector<QWidget*> m_fillers;
    std::vector<MetricItem> m_items;
};

// How the top-processes section makes and draws one process row. The compact process row of the
// dashboard's processes card plugs in here; until then a plain placeholder row stands in.
struct ProcessRowHooks
{
    std::function<QWidget*(QWidget* parent)> make;
    std::function<void(QWidget& row, const ProcessSample& process)> render;
};
// Compact process rows; without `icons` every process shows "terminal", without `queue` icons are
// looked up at once instead of when the window comes on screen.
ProcessRowHooks compactProcessRows(ProcessIconCache* icons = nullptr, MainQueue* queue = nullptr);

// "Top Processes" and up to three compact process rows, or "Measuring process activity…".
class PopoverProcessesSection final : public QWidget
{
    Q_OBJECT
public:
    explicit PopoverProcessesSection(ProcessRowHooks hooks, QWidget* parent = nullptr);
    void render(const PopoverProcessesInput& input);

private:
    ProcessRowHooks m_hooks;
    QLabel* m_measuring;
    KeyedWidgets<std::int32_t, QWidget> m_rows;
};

class PopoverTemperatureRow;

// "Temperatures" with its "Show all (N)" / "Summary" toggle, a row per sensor with its bar, and
// the GPU's "Idle" row while its rail is power-gated.
class PopoverTemperaturesSection final : public QWidget
{
    Q_OBJECT
public:
    explicit PopoverTemperaturesSection(QWidget* parent = nullptr);
    void render(const TemperaturesSectionModel& model);

signals:
    void toggleRequested();

private:
    QPushButton* m_toggle;
    KeyedWidgets<std::string, PopoverTemperatureRow> m_rows;
    QWidget* m_gpuIdle;
};

// The preset picker (disabled entries cannot be applied; "Custom" stands for none) and the timer
// menu with one submenu of temporary items per preset.
class PopoverPresetsSection final : public QWidget
{
    Q_OBJECT
public:
    explicit PopoverPresetsSection(QWidget* parent = nullptr);
    void render(const PresetsSectionModel& model);
    // Fills each timer submenu (it refills itself whenever it opens).
    void setTemporaryMenuFiller(TemporaryMenuFiller filler) { m_fillTemporaryMenu = std::move(filler); }

signals:
    void presetChosen(const Uuid& presetID);

private:
    void rebuildTimerMenu();

    QComboBox* m_picker;
    QToolButton* m_timer;
    PresetsSectionModel m_model;
    bool m_rendered = false;
    TemporaryMenuFiller m_fillTemporaryMenu;
};

} // namespace tavelin
