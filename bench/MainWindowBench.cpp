// The whole main window per reading: the controller applies a reading, the bridge redraws the
// sections whose input changed, and the window lays out and paints. The machine reads 60 sensors
// (the fixture's two, processor and graphics dies, storage, battery, system and other keys), and
// each reading moves every value, a share of them across a shown degree. Runs offscreen.
#include "app/model/Sensor.h"
#include "desktop/ControllerBridge.h"
#include "fakes/TestFixtureController.h"
#include "ui/common/ShellActions.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MainWindowBinding.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

namespace tavelin {
namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_MainWindowBench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: it must outlive the windows of every benchmark and Qt's own threads.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

constexpr int sensorCount = 60;

// The fixture's sensors and as many more as make sensorCount, in every group.
std::vector<Sensor> sixtySensors(std::vector<Sensor> sensors)
{
    const auto add = [&](std::string id, std::string name, SensorGroup group, double value) {
        sensors.push_back({std::move(id), std::move(name), group, value});
    };
    add("cpu.max", "CPU Hottest", SensorGroup::cpu, 62);
    add("gpu.max", "GPU Hottest", SensorGroup::gpu, 51);
    for (int i = 0; i < 24; ++i)
        add("smc:Tp" + std::to_string(i) + "C", "CPU Die " + std::to_string(i + 1), SensorGroup::cpu, 45 + i % 17);
    for (int i = 0; i < 10; ++i)
        add("smc:Tg" + std::to_string(i) + "D", "GPU Die " + std::to_string(i + 1), SensorGroup::gpu, 40 + i);
    for (int i = 0; i < 4; ++i)
        add("smc:TH" + std::to_string(i) + "a", "SSD " + std::to_string(i + 1), SensorGroup::storage, 35 + i);
    for (int i = 0; i < 3; ++i)
        add("smc:TB" + std::to_string(i) + "T", "Battery " + std::to_string(i + 1), SensorGroup::battery, 30 + i);
    for (int i = 0; sensors.size() < std::size_t(sensorCount) - 6; ++i)
        add("smc:Ts" + std::to_string(i) + "P", "Palm Rest " + std::to_string(i + 1), SensorGroup::system, 32 + i % 5);
    for (int i = 0; sensors.size() < std::size_t(sensorCount); ++i)
        add("smc:Tx" + std::to_string(i), "Other Key " + std::to_string(i + 1), SensorGroup::other, 28 + i);
    return sensors;
}

struct Window
{
    TestFixtureController fixture {true};
    ControllerBridge bridge {*fixture.controller, fixture.queue, fixture.queue.clock()};
    MainWindow window;
    int step = 0;

    std::vector<double> baseValues;

    explicit Window(bool bound = true, bool twoFans = false)
    {
        fixture.poller.reading.sensors = sixtySensors(fixture.poller.reading.sensors);
        if (twoFans) {
            Fan second = fixture.poller.reading.fans[0];
            second.id = 1;
            second.name = "Right Fan";
            fixture.poller.reading.fans.push_back(second);
        }
        for (const Sensor& sensor : fixture.poller.reading.sensors)
            baseValues.push_back(sensor.value);
        if (bound)
            bindMainWindow(window, bridge, ShellActions {});
        window.show();
        fixture.controller->setLiveDisplay(1, true);
        reading();
    }
    // One reading with a new fan speed and temperature, then the event loop's turn: the bridge's
    // flush, layout, and painting what changed into the window's backing store.
    void reading()
    {
        ++step;
        fixture.poller.reading.fans[0].currentRPM = 2000 + step % 400;
        auto& sensors = fixture.poller.reading.sensors;
        for (std::size_t i = 0; i < sensors.size(); ++i)
            sensors[i].value = baseValues[i] + 0.4 * double((step + int(i)) % 6);
        fixture.nextReading();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

void BM_MainWindowPerReading(benchmark::State& state)
{
    application();
    Window w;
    for (auto _ : state)
        w.reading();
}
BENCHMARK(BM_MainWindowPerReading)->Unit(benchmark::kMicrosecond);

// The same with two fans, as most machines have: a second card with its gauge and sparkline, and
// the history chart pushed down, its bottom out of sight in the window's first size (a chart draws
// only the part that shows).
void BM_MainWindowPerReadingTwoFans(benchmark::State& state)
{
    application();
    Window w(true, true);
    for (int i = 0; i < 5; ++i)
        w.reading();
    for (auto _ : state)
        w.reading();
}
BENCHMARK(BM_MainWindowPerReadingTwoFans)->Unit(benchmark::kMicrosecond);

// A fixed count of readings after a warm-up, for instruction counts, which the machine's load does
// not change:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measuredReadings*'
//       bench/bench_MainWindowBench --benchmark_filter=FixedReadings
// then divide the collected count by the readings.
constexpr int measuredReadingCount = 200;

[[gnu::noinline]] void measuredReadings(Window& w, int count)
{
    for (int i = 0; i < count; ++i)
        w.reading();
}

void BM_MainWindowFixedReadings(benchmark::State& state)
{
    application();
    for (auto _ : state) {
        Window w;
        // Past the first paints and until the sparklines hold their full count of values.
        for (int i = 0; i < 150; ++i)
            w.reading();
        measuredReadings(w, measuredReadingCount);
    }
    state.counters["readings"] = measuredReadingCount;
}
BENCHMARK(BM_MainWindowFixedReadings)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same readings with the window shown but not bound: what the controller and the event loop
// cost without the views, to subtract.
void BM_ReadingWithoutViews(benchmark::State& state)
{
    application();
    Window w(false);
    for (auto _ : state)
        w.reading();
}
BENCHMARK(BM_ReadingWithoutViews)->Unit(benchmark::kMicrosecond);

// Painting the whole window, every widget, into a pixmap: the ceiling of a reading's paint.
void BM_MainWindowFullPaint(benchmark::State& state)
{
    application();
    Window w;
    QPixmap canvas(MainWindow::defaultSize);
    for (auto _ : state)
        w.window.render(&canvas);
}
BENCHMARK(BM_MainWindowFullPaint)->Unit(benchmark::kMicrosecond);

// Resident memory after 10,000 readings against after the first 1,000 (the window and its
// caches warmed up): it must stay flat.
void BM_ResidentMemoryOverTenThousandReadings(benchmark::State& state)
{
    application();
    for (auto _ : state) {
        Window w;
        for (int i = 0; i < 1000; ++i)
            w.reading();
        const long warm = residentKiB();
        for (int i = 0; i < 9000; ++i)
            w.reading();
        state.counters["warmKiB"] = static_cast<double>(warm);
        state.counters["growthKiB"] = static_cast<double>(residentKiB() - warm);
    }
}
BENCHMARK(BM_ResidentMemoryOverTenThousandReadings)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavelin
