// One step of a drag on the cooling-profile editor's percent chart with a ten-point curve: the
// pointer event, the model update (gesture, point edit, chart and toolbar models) and the repaint
// of the chart at scale 2, offscreen. A drag must keep up with the display: under 4 ms a step.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include "ui/editors/PercentCurveChart.h"
#include "ui/editors/ProfileEditor.h"

namespace tavelin {
namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_ProfileChartWidgetBench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: it must outlive the benchmarks, and Qt warns when it goes after its threads.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

CoolingProfile tenPointProfile()
{
    CoolingProfile profile;
    profile.name = "Bench";
    profile.floorPercent = 20;
    for (int c = 0; c < 3; ++c) {
        SensorCurve curve;
        curve.name = "Curve " + std::to_string(c);
        curve.sensorID = c == 0 ? "cpu.max" : "gpu.avg" + std::to_string(c);
        for (int i = 0; i < 10; ++i)
            curve.points.push_back({Uuid::random(), 30.0 + 8 * i + c, 11.0 * i});
        profile.curves.push_back(curve);
    }
    return profile;
}

void BM_PercentChartDragStep(benchmark::State& state)
{
    ensureApplication();
    ProfileEditor editor;
    editor.setProfile(tenPointProfile());
    Fan fan;
    fan.minRPM = 1200;
    fan.maxRPM = 5000;
    editor.setFan(fan);
    editor.setLiveSensors({{"cpu.max", "CPU Max", SensorGroup::cpu, 62}});
    editor.resize(600, editor.sizeHint().height());
    editor.show();
    PercentCurveChart* chart = editor.chart();
    constexpr qreal scale = 2;
    QImage image((QSizeF(chart->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);

    // Grab the fifth point, then drag it up and down between its neighbours' percents.
    const ChartMapping mapping = chart->mapping();
    const SensorCurve& curve = editor.profile().curves[0];
    const ChartPoint grab = mapping.toPixel({curve.points[4].temp, curve.points[4].percent});
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(grab.x, grab.y), QPointF(grab.x, grab.y), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(chart, &press);
    int step = 0;
    for (auto _ : state) {
        const double y = grab.y + ((step++ % 2) ? -6.0 : 6.0);
        QMouseEvent move(QEvent::MouseMove, QPointF(grab.x + 3, y), QPointF(grab.x + 3, y), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
        chart->render(&image);
    }
    state.counters["plotRenders"] = chart->plotRenders();
}
BENCHMARK(BM_PercentChartDragStep)->Unit(benchmark::kMillisecond);

// The whole chart drawn afresh (a new size, unit or palette), for comparison with a drag step,
// which redraws only the active curve over the cached axes.
void BM_PercentChartAfresh(benchmark::State& state)
{
    ensureApplication();
    ProfileEditor editor;
    editor.setProfile(tenPointProfile());
    editor.setLiveSensors({{"cpu.max", "CPU Max", SensorGroup::cpu, 62}});
    editor.resize(600, editor.sizeHint().height());
    editor.show();
    PercentCurveChart* chart = editor.chart();
    constexpr qreal scale = 2;
    QImage image((QSizeF(chart->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    for (auto _ : state) {
        chart->invalidatePlot();
        chart->render(&image);
    }
}
BENCHMARK(BM_PercentChartAfresh)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavelin
