/*
 * Runs the fan card, its slider, its spinning icon and its gauge as live widgets. `BoundPane`
 * joins a fixture controller, a bridge and a dashboard pane, so a change of mode or a new reading
 * travels through the controller to the labels. Since that path crosses both the fixture's queue
 * and Qt's event loop, tests call `settle()` before they look at the result. The slider, icon and
 * gauge tests need no controller and build their widgets directly.
 */
#include "desktop/ControllerBridge.h"
#include "desktop/QtMainQueue.h"
#include "fakes/TestFixtureController.h"
#include "platform/settings/MemoryPreferencesStore.h"
#include "qtsupport/TestPictures.h"
#include "ui/common/CapsuleButton.h"
#include "ui/common/HistorySparkline.h"
#include "ui/common/ShellActions.h"
#include "ui/common/SpinningFan.h"
#include "ui/dashboard/DashboardBinding.h"
#include "ui/dashboard/DashboardPane.h"
#include "ui/dashboard/FanCard.h"
#include "ui/dashboard/FanSpeedControls.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Joins every command recorded from index `from` on, whatever its kind, one to a line. The result
// is empty if nothing was added since the caller noted the count.
std::string setModesCommands(const RecordingHelper& helper, std::size_t from)
{
    std::string sent;
    for (std::size_t i = from; i < helper.commands.size(); ++i)
        sent += helper.commands[i] + "\n";
    return sent;
}

// The order of the members matters: the bridge is built on the fixture's controller and queue, and
// the pane, declared last, is destroyed first, while everything it was bound to still exists.
struct BoundPane
{
    TestFixtureController fixture {true};
    ControllerBridge bridge {*fixture.controller, fixture.queue, fixture.queue.clock()};
    MemoryPreferencesStore views;
    DashboardPane pane;

    BoundPane()
    {
        bindDashboard(pane, bridge, ShellActions {}, views);
        pane.resize(720, 600);
        pane.show();
        // The live display is switched on before the reading is fed in, and Qt's events run last,
        // so a test starts with card 0 already showing figures.
        fixture.controller->setLiveDisplay(1, true);
        fixture.nextReading();
        QTest::qWait(0);
    }
    void settle()
    {
        // The fixture settles first and Qt's events run second, so widget updates caused by the
        // controller's work are done on return.
        fixture.settle();
        QTest::qWait(0);
    }
    FanCard* card() const { return pane.fanCard(0); }
    // The card and a label of that name must both exist, since neither pointer is checked.
    QString text(const char* name) const { return card()->findChild<QLabel*>(name)->text(); }
};

TEST(FanCardTest, ShowsTheLiveFanAndFollowsItsMode)
{
    BoundPane bound;
    FanCard* card = bound.card();
    ASSERT_TRUE(card);
    EXPECT_EQ(bound.text("fanName"), "Example Fan");
    EXPECT_EQ(bound.text("fanSpeed"), "2,400");
    EXPECT_EQ(bound.text("fanPercent"), "40%");
    EXPECT_EQ(card->findChild<CapsuleButton*>("modeBadge")->text(), "AUTO");
    EXPECT_EQ(bound.text("fanStatus"), "Controlled by macOS Automatic");
    EXPECT_EQ(bound.text("rangeMin"), "1200 rpm");
    EXPECT_EQ(bound.text("rangeMax"), "6000 rpm");
    EXPECT_TRUE(card->sparkline()->isVisible());
    EXPECT_FALSE(card->slider()->isVisible());
    writePictures(card, "fan-card-auto");

    bound.fixture.controller->setModes({{0, FanMode::Constant {3000}}}, true, false);
    bound.settle();
    EXPECT_EQ(card->findChild<CapsuleButton*>("modeBadge")->text(), "FIXED");
    EXPECT_EQ(bound.text("fanStatus"), "Requested 3,000 rpm");
    EXPECT_TRUE(card->slider()->isVisible());
    EXPECT_FALSE(card->sparkline()->isVisible());
    // The slider takes its value from the mode's 3000 rpm, not from the fan's measured 2400.
    EXPECT_EQ(card->slider()->slider()->value(), 3000);
    EXPECT_EQ(bound.text("manualSpeedValue"), "3000 rpm");
    writePictures(card, "fan-card-fixed");

    // A fan that stops reading a number draws as stopped, not as a huge or negative speed.
    bound.fixture.poller.reading.fans[0].currentRPM = std::nan("");
    bound.fixture.nextReading();
    bound.settle();
    EXPECT_EQ(bound.text("fanSpeed"), "—");
    EXPECT_FALSE(card->gauge()->icon()->spin().spinning());
}

TEST(FanCardTest, ADragCommitsOnceOnRelease)
{
    BoundPane bound;
    bound.fixture.controller->setModes({{0, FanMode::Constant {3000}}}, true, false);
    bound.settle();
    QSlider* slider = bound.card()->slider()->slider();
    ASSERT_TRUE(slider->isVisible());
    // Counted after the mode change has settled, so that only commands caused by the slider come
    // after this index.
    const std::size_t before = bound.fixture.helper.commands.size();

    // Pressed and released without a move: nothing.
    slider->setSliderDown(true);
    slider->setSliderDown(false);
    bound.settle();
    EXPECT_EQ(bound.fixture.controller->modes().at(0), FanMode(FanMode::Constant {3000}));
    EXPECT_EQ(setModesCommands(bound.fixture.helper, before), "");

    slider->setSliderDown(true);
    // Two moves within one drag. The label rounds the last, 1234, to the nearest 50, which is
    // 1250.
    slider->setValue(1100);
    slider->setValue(1234);
    EXPECT_EQ(bound.text("manualSpeedValue"), "1250 rpm") << "the drag shows the rounded value";
    // Settling in mid-drag gives a premature commit the chance to show up in the controller's
    // modes.
    bound.settle();
    EXPECT_EQ(bound.fixture.controller->modes().at(0), FanMode(FanMode::Constant {3000})) << "nothing while dragging";
    slider->setSliderDown(false);
    bound.settle();
    // What is committed is the rounded value from the label, not the slider's raw 1234.
    EXPECT_EQ(bound.fixture.controller->modes().at(0), FanMode(FanMode::Constant {1250}));
    EXPECT_FALSE(bound.card()->slider()->dragging());
}

TEST(FanCardTest, SliderRangeAndRounding)
{
    const struct
    {
        double rpm;
        // Rounds to the nearest 50 with halves going up here: 1225 / 50 = 24.5 becomes 25, so
        // 1250, while 1224 / 50 = 24.48 gives 1200. Below zero, -30 / 50 = -0.6 becomes -1, so
        // -50.
        double rounded;
    } cases[] = {{1234, 1250}, {5778, 5800}, {1225, 1250}, {1224, 1200}, {-30, -50}};
    for (const auto& c : cases)
        EXPECT_EQ(ManualSpeedSlider::rounded(c.rpm), c.rounded) << c.rpm;

    ManualSpeedSlider slider;
    slider.render("Example Fan", 2000, 2000, 2000);
    EXPECT_EQ(slider.slider()->minimum(), 2000);
    EXPECT_EQ(slider.slider()->maximum(), 2001) << "a fan whose limits are equal still gets a range";
    // An unreadable target shows a dash, since NaN has no whole-number value to give the slider.
    slider.render("Example Fan", 1200, 6000, std::nan(""));
    EXPECT_EQ(slider.findChild<QLabel*>("manualSpeedValue")->text(), "—");
    EXPECT_EQ(slider.slider()->accessibleName(), "Example Fan target speed");
}

TEST(FanCardTest, IconsTurnOnOneClockOnlyWhileOnScreen)
{
    // A real queue and real timers are used here, so the checks that depend on window events wait
    // up to two seconds instead of expecting the change at once.
    QtMainQueue queue;
    QWidget window;
    window.resize(100, 60);
    auto* first = new SpinningFan(22, &window);
    auto* second = new SpinningFan(22, &window);
    first->followWindow(queue);
    second->followWindow(queue);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTest::qWait(0);
    EXPECT_FALSE(SpinningFan::clockRunning()) << "still icons need no frames";
    first->update(2400, Qt::gray);
    second->update(1200, Qt::gray);
    EXPECT_TRUE(QTest::qWaitFor([] { return SpinningFan::clockRunning(); }, 2000));

    // Each way off screen stops the clock, and coming back starts it again. A minimised window
    // stays "visible" to Qt, as does one the desktop unmaps.
    const struct
    {
        const char* way;
        std::function<void()> leave;
        std::function<void()> back;
    } ways[] = {
        {"hidden", [&] { window.hide(); }, [&] { window.show(); }},
        {"minimised", [&] { window.showMinimized(); }, [&] { window.showNormal(); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        way.leave();
        EXPECT_TRUE(QTest::qWaitFor([] { return !SpinningFan::clockRunning(); }, 2000))
            << "a window off screen runs no timer";
        way.back();
        EXPECT_TRUE(QTest::qWaitFor([] { return SpinningFan::clockRunning(); }, 2000))
            << "back on screen, it turns again";
    }

    first->update(0, Qt::gray);
    // The clock is shared by all icons: the first has stopped, but the second still turns and
    // needs frames. It stops with the last one, and an unreadable speed counts as standing still.
    EXPECT_TRUE(SpinningFan::clockRunning());
    second->update(std::nan(""), Qt::gray);
    EXPECT_FALSE(SpinningFan::clockRunning());
    second->update(3000, Qt::gray);
    EXPECT_TRUE(SpinningFan::clockRunning());
    // Deleting a child also removes it from its parent, so the window won't delete it a second
    // time.
    delete second;
    EXPECT_FALSE(SpinningFan::clockRunning()) << "a destroyed icon leaves the clock";

    // An icon nobody follows the window of never turns.
    auto* loose = new SpinningFan(22, &window);
    loose->show();
    loose->update(2400, Qt::gray);
    QTest::qWait(0);
    EXPECT_FALSE(SpinningFan::clockRunning());
}

// The gauge's track ring is kept as a picture between readings: switched from light to dark, the
// gauge shows the dark ring, as one made dark does.
TEST(FanCardTest, GaugeRingFollowsThePalette)
{
    // Paints a gauge into an image that starts out black, so pictures can be compared pixel by
    // pixel. The cast selects the `render` of `QWidget`, whatever `FanGauge` declares under that
    // name.
    const auto picture = [](FanGauge& gauge) {
        QImage image(gauge.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        static_cast<QWidget&>(gauge).render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        return image;
    };
    FanGauge switched;
    // Painting once in the light palette matters: it fills the kept ring picture, which the
    // palette change then has to replace.
    const QImage light = picture(switched);
    switched.setPalette(darkPalette());
    FanGauge dark;
    dark.setPalette(darkPalette());
    EXPECT_TRUE(picture(switched) == picture(dark));
    // Without this check the test would also pass if the palette made no difference to the gauge
    // at all.
    EXPECT_FALSE(picture(switched) == light);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
