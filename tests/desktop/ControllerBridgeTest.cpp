/*
 * Checks when ControllerBridge reruns callbacks that read a FanController. A callback runs once on
 * registration, and what it reads then decides which later changes run it again. Reruns arrive
 * through the event loop, so the tests change the controller, wait for the refreshed signal and
 * then compare counters.
 */
#include "desktop/ControllerBridge.h"

#include "fakes/TestFixtureController.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(ControllerBridgeTest, RerendersOncePerTurnAndOnlyWhatWasRead)
{
    TestFixtureController fixture;
    FanController& controller = *fixture.controller;
    ControllerBridge bridge(controller, fixture.queue, fixture.queue.clock());
    QObject errorView;
    QObject menuView;
    int errorRenders = 0;
    int menuRenders = 0;
    std::optional<std::string> shownError;
    bridge.observe(&errorView, [&] {
        ++errorRenders;
        shownError = controller.lastError();
    });
    bridge.observe(&menuView, [&] {
        ++menuRenders;
        (void)controller.menuBarText();
    });
    EXPECT_EQ(errorRenders, 1) << "rendered at once";

    QSignalSpy refreshed(&bridge, &ControllerBridge::refreshed);
    controller.setLastError("first");
    controller.setLastError("second");
    // Both setters have returned but the event loop has not run yet, so the count must still be
    // the one from registration.
    EXPECT_EQ(errorRenders, 1) << "never inside the controller's setter";
    ASSERT_TRUE(refreshed.wait(1000));
    EXPECT_EQ(errorRenders, 2) << "two changes, one refresh";
    EXPECT_EQ(shownError, "second");
    EXPECT_EQ(menuRenders, 1) << "it read nothing that changed";

    controller.setLastError("second"); // equal value: no notification
    // There is no signal to wait for when nothing should happen, so the loop runs for a short
    // while to let an unwanted refresh show itself.
    QTest::qWait(20);
    EXPECT_EQ(errorRenders, 2);

    controller.setLastError(std::nullopt);
    ASSERT_TRUE(refreshed.wait(1000));
    EXPECT_EQ(errorRenders, 3) << "re-armed after each render";
}

TEST(ControllerBridgeTest, SectionDrawsOnlyWhenItsInputChanged)
{
    TestFixtureController fixture;
    FanController& controller = *fixture.controller;
    ControllerBridge bridge(controller, fixture.queue, fixture.queue.clock());
    QObject view;
    std::vector<bool> drawn;
    // A section splits reading from drawing: the first callback computes the input, and the second
    // runs only if that input differs from the last one drawn.
    bridge.observeSection<bool>(
        &view, "hasError", [&] { return controller.lastError().has_value(); },
        [&](const bool& hasError) {
            drawn.push_back(hasError);
            (void)controller.unit(); // untracked: a draw subscribes to nothing
        });
    QSignalSpy refreshed(&bridge, &ControllerBridge::refreshed);
    controller.setLastError("first");
    ASSERT_TRUE(refreshed.wait(1000));
    controller.setLastError("second"); // read again, same input: not drawn
    ASSERT_TRUE(refreshed.wait(1000));
    // Registration draws false and "first" draws true. "second" leaves has_value() at true, so
    // there is no third entry.
    EXPECT_EQ(drawn, (std::vector<bool> {false, true}));
    EXPECT_EQ(bridge.sectionRenders("hasError"), 2);
    // The draw callback read unit(), so this change would cause another render if reads made while
    // drawing were tracked.
    controller.setUnit(TemperatureUnit::fahrenheit);
    QTest::qWait(20);
    EXPECT_EQ(bridge.sectionRenders("hasError"), 2);
}

TEST(ControllerBridgeTest, ForgetsViewsThatAreGone)
{
    TestFixtureController fixture;
    FanController& controller = *fixture.controller;
    ControllerBridge bridge(controller, fixture.queue, fixture.queue.clock());
    int renders = 0;
    auto* view = new QObject;
    bridge.observe(view, [&] {
        ++renders;
        (void)controller.lastError();
    });
    // The change comes before the delete, so a refresh is already due when the view goes. The
    // count must stay at the single render from registration.
    controller.setLastError("pending while the view goes");
    delete view;
    QTest::qWait(20);
    EXPECT_EQ(renders, 1);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
