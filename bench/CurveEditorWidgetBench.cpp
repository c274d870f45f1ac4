// One step of a drag on the RPM curve chart with ten points: the pointer's move reaches the chart,
// the gesture moves the point, the editor redraws its header, chart model and table, and the chart
// paints its plot afresh at scale 2 (its cache is stale after every step). The budget is one frame
// with room to spare: 4 ms. Beside it: the update alone, and the whole editor painted (every row
// and field, more than a drag step repaints on screen, where only the changed row is dirty).
// Offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include "ui/editors/CurveEditor.h"
#include "ui/editors/RpmCurveChart.h"

namespace tavelin {
namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_CurveEditorWidgetBench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: it must outlive the benchmarks, and Qt warns when it goes after its threads.
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

constexpr qreal scale = 2;

std::vector<CurvePoint> tenPoints()
{
    std::vector<CurvePoint> points;
    for (int i = 0; i < 10; ++i)
        points.push_back({Uuid::random(), 30.0 + 8 * i, 1200.0 + 500 * i});
    return points;
}

void send(QWidget* widget, QEvent::Type type, QPointF at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

enum class Painted
{
    nothing,
    chart,
    wholeEditor,
};

void dragSteps(benchmark::State& state, Painted what)
{
    ensureApplication();
    QWidget window;
    auto* editor = new CurveEditor(tenPoints(), 1200, 5700, TemperatureUnit::celsius, 62.0, false, &window);
    editor->setGeometry(0, 0, 600, 520);
    window.resize(600, 520);
    window.show();
    auto* chart = editor->findChild<RpmCurveChart*>();
    QWidget* painted = what == Painted::wholeEditor ? static_cast<QWidget*>(editor) : chart;
    QImage image((QSizeF(painted->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    painted->render(&image);

    // The fifth point (62 °C, 3200 RPM) is dragged up and down between 2600 and 3800 RPM.
    const ChartMapping mapping = *chart->mapping();
    const ChartPoint press = mapping.toPixel({62, 3200});
    send(chart, QEvent::MouseButtonPress, {press.x, press.y});
    int step = 0;
    const int rendersBefore = chart->plotRenders();
    for (auto _ : state) {
        const double rpm = 2600 + 50 * (step % 24);
        const ChartPoint to = mapping.toPixel({62, rpm});
        send(chart, QEvent::MouseMove, {to.x, to.y});
        if (what != Painted::nothing)
            painted->render(&image);
        ++step;
    }
    send(chart, QEvent::MouseButtonRelease, {press.x, press.y});
    state.counters["plotRenders"] = chart->plotRenders() - rendersBefore;
}

// The model update and the redraw of header, chart model and table, without painting.
void BM_CurveDragStepUpdateOnly(benchmark::State& state)
{
    dragSteps(state, Painted::nothing);
}
BENCHMARK(BM_CurveDragStepUpdateOnly)->Unit(benchmark::kMillisecond);

void BM_CurveDragStep(benchmark::State& state)
{
    dragSteps(state, Painted::chart);
}
BENCHMARK(BM_CurveDragStep)->Unit(benchmark::kMillisecond);

void BM_CurveDragStepWholeEditor(benchmark::State& state)
{
    dragSteps(state, Painted::wholeEditor);
}
BENCHMARK(BM_CurveDragStepWholeEditor)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavelin
