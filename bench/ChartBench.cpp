// The chart kit's plot cache: a day-long chart of three 300-point series at scale 2, drawn afresh
// (a new reading reached the chart) and repainted from its cache (anything else repainted the
// window). Offscreen; the picture is the same one the widget test saves.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>

#include "qtsupport/SamplePlot.h"
#include "ui/chart/SeriesChartData.h"

namespace tavelin {
namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_ChartBench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: it must outlive the benchmarks, and Qt warns when it goes after its threads.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

constexpr qreal scale = 2;

QImage target(const QWidget& widget)
{
    QImage image((QSizeF(widget.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    return image;
}

void BM_PlotUncached(benchmark::State& state)
{
    ensureApplication();
    SamplePlot plot;
    plot.resize(720, 220);
    QImage image = target(plot);
    for (auto _ : state) {
        plot.invalidatePlot();
        plot.render(&image);
    }
    state.counters["renders"] = plot.plotRenders();
}
BENCHMARK(BM_PlotUncached)->Unit(benchmark::kMillisecond);

void BM_PlotCachedRepaint(benchmark::State& state)
{
    ensureApplication();
    SamplePlot plot;
    plot.resize(720, 220);
    QImage image = target(plot);
    plot.render(&image);
    for (auto _ : state)
        plot.render(&image);
    state.counters["renders"] = plot.plotRenders();
}
BENCHMARK(BM_PlotCachedRepaint)->Unit(benchmark::kMillisecond);

// A day chart's recompute on the beat: three 300-point series from their segments to the plot
// model that is compared before drawing.
void BM_SeriesChartRecompute(benchmark::State& state)
{
    const double end = SamplePlot::end;
    std::vector<std::vector<History::Sample>> segment(1);
    for (int i = 0; i < 300; ++i)
        segment[0].push_back({wallTimeFromEpochSeconds(end - 86400 + 86400 * i / 299.0), 45.0 + (i % 17)});
    SeriesChartConfig config;
    config.range = 86400;
    config.scaling = ChartScaling::padded(3);
    for (const char* key : {"cpu.avg", "cpu.max", "gpu.avg"})
        config.series.push_back({key, key, ChartTransform::temperature(TemperatureUnit::fahrenheit)});
    ChartPlotModel previous;
    for (auto _ : state) {
        ChartSnapshot snapshot;
        snapshot.date = wallTimeFromEpochSeconds(end);
        snapshot.points = chartPoints(config.series, [&](const std::string&) { return segment; });
        ChartPlotModel plot = chartPlot(snapshot, config);
        benchmark::DoNotOptimize(plot == previous);
        previous = std::move(plot);
    }
}
BENCHMARK(BM_SeriesChartRecompute)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tavelin
