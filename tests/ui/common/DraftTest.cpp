/*
 * Exercises an editor that keeps the user's draft apart from live figures shown beside it. Actions
 * go through a pure reduce function and change only the draft; live values come in by setLive,
 * directly or through a bridge observation, and change only what is displayed. Both paths call the
 * same change callback, which the tests count to catch needless renders.
 */
#include "ui/common/Draft.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "fakes/TestFixtureController.h"
#include "ui/common/DraftBinding.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// A fixed-speed editor in miniature: the speed the user is shaping, the unit the sheet shows.
struct SpeedDraft
{
    int rpm = 0;
    // Comparison by value is what lets a draft that returns to 2000 count as unedited, however
    // many steps it took.
    bool operator==(const SpeedDraft&) const = default;
};
struct Step
{
    int by = 0;
};
SpeedDraft reduce(SpeedDraft draft, const Step& step)
{
    // The limits hold after each step, so the overshoot is forgotten: 2500 + 9000 becomes 6000,
    // and a following −4000 gives 2000, not 7500.
    draft.rpm = std::clamp(draft.rpm + step.by, 1200, 6000);
    return draft;
}
using SpeedEditor = Draft<SpeedDraft, Step, TemperatureUnit>;

TEST(DraftTest, OnlyTheUsersActionsChangeTheDraft)
{
    SpeedEditor editor({2000}, reduce, TemperatureUnit::celsius);
    int renders = 0;
    editor.onChange([&] { ++renders; });
    EXPECT_FALSE(editor.edited());

    editor.dispatch({500});
    EXPECT_EQ(editor.state().rpm, 2500);
    EXPECT_TRUE(editor.edited());
    EXPECT_EQ(renders, 1);

    editor.setLive(TemperatureUnit::fahrenheit);
    EXPECT_EQ(editor.state().rpm, 2500) << "a live figure never reaches the draft";
    EXPECT_EQ(renders, 2);
    // Of these three calls only the middle one changes anything, so the count goes from 2 to 3.
    editor.setLive(TemperatureUnit::fahrenheit);
    editor.dispatch({9000}); // clamps to 6000
    editor.dispatch({1});    // already at the limit: no change
    EXPECT_EQ(editor.state().rpm, 6000);
    EXPECT_EQ(renders, 3) << "nothing re-renders for a change that changed nothing";

    editor.dispatch({-4000});
    EXPECT_EQ(editor.state().rpm, 2000);
    EXPECT_FALSE(editor.edited()) << "back where it started";
}

TEST(DraftTest, LiveFiguresComeThroughANarrowObservation)
{
    TestFixtureController fixture;
    FanController& controller = *fixture.controller;
    ControllerBridge bridge(controller, fixture.queue, fixture.queue.clock());
    QObject sheet;
    // The draft starts once from the controller's value.
    SpeedEditor editor({static_cast<int>(controller.chartRefreshInterval() * 1000)}, reduce);
    int renders = 0;
    editor.onChange([&] { ++renders; });
    observeLive<SpeedDraft, Step, TemperatureUnit>(bridge, &sheet, editor,
                                                   [](const FanController& c) { return c.unit(); });
    editor.dispatch({1000});
    const int before = renders;

    // The spy is attached before the unit changes so that the refresh cannot be missed.
    QSignalSpy refreshed(&bridge, &ControllerBridge::refreshed);
    controller.setUnit(TemperatureUnit::fahrenheit);
    ASSERT_TRUE(refreshed.wait(1000));
    EXPECT_EQ(editor.live(), TemperatureUnit::fahrenheit);
    EXPECT_EQ(renders, before + 1);
    EXPECT_EQ(editor.state().rpm, 3000) << "the user's edit survives the refresh";

    // An interval of 5 would make the draft 5000 if it were copied again; the 3000 expected is the
    // starting 2000 plus the user's 1000.
    controller.setChartRefreshInterval(5);
    // The wait runs the event loop, giving a late refresh the chance to show up in the count.
    QTest::qWait(20);
    EXPECT_EQ(renders, before + 1) << "the editor does not observe what it copied into its draft";
    EXPECT_EQ(editor.state().rpm, 3000);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
