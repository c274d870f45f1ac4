// The sensors pane with 400 synthetic sensors (the processor with 360 dies, graphics, storage and
// others): a reading that changes every value (model, row updates, layout and paint of the visible
// rows) and a filter keystroke (the filter toggles between "Die 1" and "Die 12", so each pass
// changes the rows shown). Offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>

#include "ui/sensors/SensorsPane.h"

namespace tavelin {
namespace {

void ensureApplication()
{
    static int argc = 1;
    static char name[] = "bench_SensorsWidgetBench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

SensorsPaneInput manySensors(double offset)
{
    SensorsPaneInput input;
    const auto add = [&](std::string id, std::string name, SensorGroup group, double value) {
        input.readings.push_back({{std::move(id), std::move(name), group, value + offset}, value + 5, value - 5});
    };
    add("cpu.avg", "CPU Average", SensorGroup::cpu, 60);
    add("cpu.max", "CPU Hottest", SensorGroup::cpu, 80);
    for (int i = 0; i < 360; ++i)
        add("smc:TC" + std::to_string(i) + "C", "CPU Die " + std::to_string(i + 1), SensorGroup::cpu, 50 + i % 40);
    add("gpu.max", "GPU Hottest", SensorGroup::gpu, 70);
    for (int i = 0; i < 17; ++i)
        add("smc:TG" + std::to_string(i) + "D", "GPU Die " + std::to_string(i + 1), SensorGroup::gpu, 55 + i);
    for (int i = 0; i < 20; ++i)
        add("smc:Tx" + std::to_string(i), "Other Key " + std::to_string(i + 1), SensorGroup::other, 30 + i);
    return input;
}

void BM_SensorsPaneReading(benchmark::State& state)
{
    ensureApplication();
    SensorsPane pane;
    pane.resize(360, 700);
    pane.render(manySensors(0));
    pane.setCategory("CPU"); // every die on show
    QImage image(pane.size(), QImage::Format_ARGB32_Premultiplied);
    pane.QWidget::render(&image);
    double offset = 0;
    for (auto _ : state) {
        offset = offset == 0 ? 0.5 : 0;
        pane.render(manySensors(offset));
        pane.QWidget::render(&image);
    }
}
BENCHMARK(BM_SensorsPaneReading)->Unit(benchmark::kMillisecond);

void BM_SensorsPaneFilterKeystroke(benchmark::State& state)
{
    ensureApplication();
    SensorsPane pane;
    pane.resize(360, 700);
    pane.render(manySensors(0));
    QImage image(pane.size(), QImage::Format_ARGB32_Premultiplied);
    bool longer = false;
    for (auto _ : state) {
        longer = !longer;
        pane.filterField()->setText(longer ? "Die 12" : "Die 1");
        pane.QWidget::render(&image);
    }
}
BENCHMARK(BM_SensorsPaneFilterKeystroke)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace tavelin
