/*
 * Opens a tile's detail sheet as a popup and keeps it fed with live data. openTileDetail builds
 * the popup and its view, then bindTileDetail registers an observed section on the bridge. That
 * section gathers a snapshot with tileDetailInput and renders the blocks made from it. The chosen
 * time window is shared state: the view's signal handler writes it and the gathering step reads
 * it, so picking another window goes through the same path as a new reading.
 */
#include "ui/detail/TileDetailBinding.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

#include <QDateTime>
#include <QFrame>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QVBoxLayout>

#include "app/control/FanController.h"
#include "app/control/Tracked.h"
#include "app/hardware/MachineInfo.h"
#include "app/hardware/PowerEvents.h"
#include "desktop/ControllerBridge.h"
#include "platform/settings/PreferencesStore.h"
#include "ui/chart/SeriesChart.h"
#include "ui/dashboard/HistoryCardModel.h"
#include "ui/sensors/SensorRanking.h"

namespace tavelin {

namespace {

IntervalFigures figures(const FanController::IntervalStats& stats)
{
    return {stats.latest, stats.min, stats.average, stats.max};
}

// Keeps the order of `sensors`. Low, high and peak are looked up by sensor id and cover what the
// controller holds, not the sheet's chosen range.
std::vector<SensorBarInput> sensorBars(const FanController& controller, const std::vector<Sensor>& sensors)
{
    std::vector<SensorBarInput> bars;
    for (const Sensor& sensor : sensors) {
        const History series = controller.history(sensor.id);
        bars.push_back({sensor, series.low, series.high, controller.peakValue(sensor.id)});
    }
    return bars;
}

// An id the controller doesn't know gives no value instead of a zero that would look like a
// reading.
std::optional<double> sensorValue(const FanController& controller, const std::string& id)
{
    if (const auto sensor = controller.sensor(id))
        return sensor->value;
    return std::nullopt;
}

// The boot time as the locale writes a short date and time.
std::string bootedText(WallTime boot)
{
    // QDateTime counts in milliseconds since the epoch and gives local time, so the clock's own
    // ticks are converted first.
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(boot.time_since_epoch()).count();
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(milliseconds);
    const QLocale locale;
    return (locale.toString(local.date(), QLocale::ShortFormat) + ", " +
            locale.toString(local.time(), QLocale::ShortFormat))
        .toStdString();
}

} // namespace

// Each kind fills its own input type and returns it from its case; only thermal leaves the switch
// and is built at the end. `now` is passed in, so everything measured against the clock in one
// call uses the same instant.
TileDetailInput tileDetailInput(
    const FanController& controller, const TileKind& kind, const std::string& title, double range, WallTime now)
{
    switch (kind.value) {
    case TileKind::Case::temperature: {
        TemperatureDetailInput input;
        input.id = kind.sensorID;
        input.group = kind.group;
        input.title = title;
        input.range = range;
        input.unit = controller.unit();
        input.gpuPowerGated = controller.liveGPUPowerGated();
        input.liveSensors = controller.liveSensors();
        for (const Fan& fan : controller.liveFans())
            input.fans.push_back({fan.id, fan.name});
        input.modes = controller.modes();
        input.stats = figures(controller.intervalStats(kind.sensorID, range));
        // Picks from the sensors already copied into the input, so the bars and the sensor list
        // describe the same reading.
        input.groupBars = sensorBars(controller, groupSensors(input.liveSensors, kind.group, kind.sensorID));
        return input;
    }
    case TileKind::Case::hottest: {
        HottestDetailInput input;
        input.range = range;
        input.unit = controller.unit();
        input.ranked = SensorRanking::hottestCandidates(controller.liveSensors());
        // The statistics follow whichever sensor is ranked first at this moment, so they move to
        // another series when the front changes. With no candidates they stay empty, as front()
        // needs an element.
        if (!input.ranked.empty())
            input.stats = figures(controller.intervalStats(input.ranked.front().id, range));
        // The min keeps the end iterator inside the vector when fewer sensors are ranked than the
        // list may show.
        const std::vector<Sensor> shown(
            input.ranked.begin(),
            input.ranked.begin() + static_cast<std::ptrdiff_t>(std::min(input.ranked.size(), hottestListLimit)));
        input.bars = sensorBars(controller, shown);
        return input;
    }
    case TileKind::Case::cpuLoad: {
        CPUDetailInput input;
        input.range = range;
        input.stats = controller.liveStats();
        input.figures = figures(controller.intervalStats("sys.cpu", range));
        input.processes = controller.liveTopProcesses();
        const MachineInfo& machine = MachineInfo::current();
        input.efficiencyCores = machine.efficiencyCores;
        input.performanceCores = machine.performanceCores;
        // Without a known boot time both fields keep their defaults; with one, the elapsed time
        // and the text come from the same value.
        if (const auto boot = PowerEvents::time("kern.boottime", "/")) {
            input.secondsSinceBoot = Seconds(now - *boot).count();
            input.booted = bootedText(*boot);
        }
        return input;
    }
    case TileKind::Case::gpuLoad: {
        GPUDetailInput input;
        input.range = range;
        input.unit = controller.unit();
        input.figures = figures(controller.intervalStats("sys.gpu", range));
        input.average = sensorValue(controller, "gpu.avg");
        input.hottest = sensorValue(controller, "gpu.max");
        return input;
    }
    case TileKind::Case::memory: {
        MemoryDetailInput input;
        input.range = range;
        input.stats = controller.liveStats();
        input.figures = figures(controller.intervalStats("sys.mem", range));
        return input;
    }
    case TileKind::Case::power:
    // Power and battery share one input and differ only in the series their figures are taken
    // from.
    case TileKind::Case::battery: {
        PowerDetailInput input;
        input.range = range;
        input.stats = controller.liveStats();
        input.figures =
            figures(controller.intervalStats(kind.value == TileKind::Case::power ? "sys.power" : "sys.battpct", range));
        input.energyWh = controller.liveEnergyWh();
        input.unit = controller.unit();
        return input;
    }
    case TileKind::Case::thermal:
        break;
    }
    ThermalDetailInput input;
    input.range = range;
    input.now = now;
    input.current = controller.liveStats().thermalState;
    // A stored window may be any positive number; beyond 1e9 s it would not fit the clock's ticks.
    const double window = std::isfinite(range) ? std::clamp(range, 0.0, 1e9) : 0.0;
    // A window of 3600 keeps the samples of the last hour; a range that is not finite became 0
    // above, so the cut-off is `now` itself. The cast is explicit because fractional seconds don't
    // convert implicitly to whole clock ticks.
    input.samples =
        controller.history("sys.thermal").since(now - std::chrono::duration_cast<WallTime::duration>(Seconds(window)));
    return input;
}

// The lambdas hold `bridge`'s controller and clock, and `defaults`, by reference, so these must
// outlive the view. The range is held through a shared pointer because it has to live on after
// this function returns.
void bindTileDetail(TileDetailView& view, ControllerBridge& bridge, PreferencesStore& defaults)
{
    FanController& controller = bridge.controller();
    // The window this sheet shows; a change redraws the sheet like a reading does.
    auto range = std::make_shared<Tracked<double>>(storedRange(defaults.objectForKey(tileDetailText::rangeKey)));
    view.setRange(range->peek());
    // The view is the connection's context, so the handler goes away with it. Setting the tracked
    // range comes last: by the time that asks for a redraw, the preference is stored and the view
    // already has the new window.
    QObject::connect(&view, &TileDetailView::rangeChosen, &view, [&defaults, range, &view](double seconds) {
        defaults.set(PreferenceValue{seconds}, tileDetailText::rangeKey);
        view.setRange(seconds);
        range->set(seconds);
    });
    const TileDetailSubject subject = view.subject();
    const Clock& clock = bridge.clock();
    // The range and the clock are read inside the first lambda, so each gathering uses the current
    // window and time. The subject is copied, since it doesn't change while the sheet is open.
    bridge.observeSection<TileDetailInput>(
        &view, "tileDetail",
        [&controller, &clock, subject, range] {
            return tileDetailInput(controller, subject.kind, subject.title, range->get(), clock.wallNow());
        },
        [&view, kind = subject.kind](const TileDetailInput& input) { view.render(tileDetailBlocks(kind, input)); });
}

// The popup belongs to `anchor` and also deletes itself on closing, so the returned pointer is
// only good while the popup is open.
QWidget* openTileDetail(ControllerBridge& bridge,
                        PreferencesStore& viewPreferences,
                        const TileDetailSubject& subject,
                        QWidget* anchor,
                        ProcessIconCache* icons)
{
    auto* popover = new QFrame(anchor, Qt::Popup);
    popover->setObjectName("tileDetailPopover");
    // Closing a widget only hides it by default; deleting it also destroys the view and with it
    // the range connection.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(popover);
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new TileDetailView(
        subject, [&bridge](QWidget* parent) { return new SeriesChart(bridge, parent); }, popover);
    // Comes before binding so that icons and queue are in place when blocks are rendered; a
    // DetailSection takes both in its constructor.
    view->setIconSupport(icons, &bridge.queue());
    column->addWidget(view);
    bindTileDetail(*view, bridge, viewPreferences);
    // The placement below reads the popup's width and height, so it has to be sized first.
    popover->adjustSize();
    // Hangs under the anchor, centred on it, kept on the anchor's screen.
    const QPoint below = anchor->mapToGlobal(QPoint(anchor->width() / 2, anchor->height() + 4));
    // For an anchor 200 wide and 40 high at (100, 50), a popup 300 wide goes to x = 200 - 150 = 50
    // and y = 94.
    QPoint topLeft(below.x() - popover->width() / 2, below.y());
    if (const QScreen* screen = anchor->screen()) {
        const QRect area = screen->availableGeometry();
        // A popup wider than the screen would put the right limit left of the left one; the inner
        // max prevents that and aligns it with the left edge.
        topLeft.setX(std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() - popover->width())));
        // If it would run past the bottom, it flips above the anchor with the same gap of 4: an
        // anchor top at 800 and a height of 400 give 396. It never starts above the usable area.
        if (topLeft.y() + popover->height() > area.bottom())
            topLeft.setY(std::max(area.top(), anchor->mapToGlobal(QPoint(0, 0)).y() - popover->height() - 4));
    }
    // Moved before it is shown, so it doesn't appear elsewhere first.
    popover->move(topLeft);
    popover->show();
    return popover;
}

} // namespace tavelin
