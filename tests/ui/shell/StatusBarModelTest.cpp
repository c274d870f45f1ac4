/*
 * Covers the status bar in two steps: statusBarModel() turns helper state, machine details and
 * times into texts and a dot colour, and StatusBar::render() puts a model into labels. The first
 * test calls only the function, with fixed times; the second sets just a model's interval and
 * reads the label, so a failure points to one step.
 */
#include "ui/shell/StatusBar.h"

#include "app/hardware/MachineInfo.h"

#include <QLabel>
#include <QLocale>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

TEST(StatusBarModelTest, HelperStatesMachineAndSession)
{
    MachineInfo machine;
    machine.chip = "Apple M3 Pro";
    machine.model = "Mac15,6";
    // Bytes in units of 1024³: 18 × 1073741824 = 19327352832, shown as 18.0 GB. The ull suffix
    // matters because the product would overflow a 32-bit int.
    machine.physicalMemory = 18ull * 1073741824ull;
    const WallTime start = WallTime {} + 1000h;
    const struct
    {
        HelperState state;
        const char* text;
        Tint dot;
    } cases[] = {
        {HelperStateChecking {}, "Checking helper…", Tint::yellow},
        {HelperStateNotInstalled {}, "Monitoring only", Tint::orange},
        {HelperStateOutdated {}, "Helper outdated", Tint::orange},
        {HelperStateNotRunning {}, "Helper not responding", Tint::orange},
        {HelperStateConnected {}, "Helper connected", Tint::green},
        {HelperStateUnauthorized {}, "Helper needs reinstall", Tint::orange},
        {HelperStateError {"socket refused"}, "Helper error", Tint::orange},
    };
    for (const auto& c : cases) {
        const StatusBarModel model = statusBarModel({c.state, 2, start}, machine, start + 5s);
        EXPECT_EQ(model.helperText, c.text);
        EXPECT_EQ(model.helperDot, c.dot) << c.text;
    }
    const StatusBarModel early = statusBarModel({HelperStateConnected {}, 0.25, start}, machine, start + 20s);
    EXPECT_EQ(early.machine, "Apple M3 Pro · Mac15,6 · 18.0 GB");
    MachineInfo noModel = machine;
    noModel.model.clear();
    EXPECT_EQ(statusBarModel({HelperStateConnected {}, 2, start}, noModel, start).machine, "Apple M3 Pro · 18.0 GB")
        << "an unknown model leaves no empty place";
    EXPECT_EQ(early.session, "Session 1 min") << "never less than a minute";
    EXPECT_EQ(early.updateInterval, 0.25) << "stored, not clamped";
    // 179 seconds count as 2 minutes: a part minute is dropped, not rounded up.
    EXPECT_EQ(statusBarModel({HelperStateConnected {}, 2, start}, machine, start + 2min + 59s).session, "Session 2 min");
}

TEST(StatusBarModelTest, IntervalInTheLocalesShortestForm)
{
    // Keeps the process-wide default so that the last line can restore it for other tests. The C
    // locale fixes the decimal point in "0.5", and a failed EXPECT still goes on to the restore.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    StatusBar bar;
    StatusBarModel model;
    model.updateInterval = 2;
    bar.render(model);
    EXPECT_EQ(bar.findChild<QLabel*>("updateInterval")->text(), "Every 2s");
    model.updateInterval = 0.5;
    bar.render(model);
    EXPECT_EQ(bar.findChild<QLabel*>("updateInterval")->text(), "Every 0.5s");
    QLocale::setDefault(before);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
