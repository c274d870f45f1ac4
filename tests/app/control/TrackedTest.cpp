/*
 * Checks a value holder that tells its subscribers about changes, and the observations built on it
 * that record which values a function reads. A write compares the new value with the old one, runs
 * its side effect, and then notifies if the two differ. An observation fires once and has to be
 * armed again. The last test runs this cycle through a whole controller, with views that re-arm
 * themselves by posting to the main queue.
 */
#include <cmath>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/control/HelperState.h"
#include "app/control/Tracked.h"
#include "fakes/ControllerFixture.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(TrackedTest, NotifiesOnlyWhenTheValueChangesByItsOwnEquality)
{
    Tracked<std::optional<std::string>> text;
    Tracked<double> number{NAN};
    Tracked<HelperState> state{HelperStateError{"one"}};
    int textChanges = 0;
    int numberChanges = 0;
    int stateChanges = 0;
    // The tokens are kept in variables because a subscription ends with its token; a discarded
    // result would hear nothing.
    auto t1 = text.subscribe([&] { ++textChanges; });
    auto t2 = number.subscribe([&] { ++numberChanges; });
    auto t3 = state.subscribe([&] { ++stateChanges; });

    // The value starts as nullopt, so this write changes nothing. Only the first "error" counts,
    // which leaves one change from three writes.
    text.set(std::nullopt);
    text.set("error");
    text.set("error");
    EXPECT_EQ(textChanges, 1);
    number.set(NAN);
    EXPECT_EQ(numberChanges, 1) << "not-a-number never equals itself";
    // Both states are errors, but the differing text makes them unequal. Together with the step to
    // connected that is two changes; the repeated connected adds none.
    state.set(HelperStateError{"two"});
    state.set(HelperStateConnected{});
    state.set(HelperStateConnected{});
    EXPECT_EQ(stateChanges, 2);
}

TEST(TrackedTest, SideEffectRunsOnEveryWriteAndBeforeObserversHear)
{
    Tracked<int> value{1};
    std::vector<std::string> order;
    auto token = value.subscribe([&] { order.push_back("observer saw " + std::to_string(value.peek())); });
    // Writing the 1 already held still runs the side effect, but the observer stays silent. That
    // is the first "written" in the expected order.
    value.set(1, [&] { order.push_back("written"); });
    value.set(2, [&] { order.push_back("written"); });
    EXPECT_EQ(order, (std::vector<std::string>{"written", "written", "observer saw 2"}));
    token.reset();
    value.set(3);
    EXPECT_EQ(order.size(), 3u) << "an ended subscription hears nothing";
}

TEST(TrackedTest, ObservationFiresOnceForWhatWasRead)
{
    Tracked<int> read{0};
    Tracked<int> unread{0};
    int renders = 0;
    // The first function runs at once and its reads are recorded; the second runs when one of them
    // changes. Nothing re-arms it here, so the write of 2 goes unheard.
    auto token = observeChanges([&] { (void)read.get(); }, [&] { ++renders; });
    unread.set(5);
    EXPECT_EQ(renders, 0);
    read.set(1);
    read.set(2);
    EXPECT_EQ(renders, 1) << "one notice; the view re-arms when it renders again";
}

TEST(TrackedTest, UntrackedReadsInsideAnObservationSubscribeToNothing)
{
    Tracked<int> tracked{0};
    Tracked<int> beat{0};
    int renders = 0;
    int seen = -1;
    auto token = observeChanges(
        [&] {
            // The value still comes back from the untracked call, 0 at this point; only the
            // recording is suppressed.
            seen = untracked([&] { return beat.get(); });
            (void)tracked.get();
            // The guard lasts to the end of the lambda, so the final beat read is not recorded
            // either. The tracked read must come before it, or the last check would fail.
            UntrackedScope quiet;
            {
                // A scope opened inside records for itself and leaves the outer read untracked.
                ObservationScope inner;
                (void)beat.get();
                EXPECT_EQ(inner.reads().size(), 1u);
            }
            (void)beat.get();
        },
        [&] { ++renders; });
    EXPECT_EQ(seen, 0);
    beat.set(1);
    EXPECT_EQ(renders, 0) << "read without subscribing";
    tracked.set(1);
    EXPECT_EQ(renders, 1) << "the tracked read after it still counts";
}

TEST(TrackedTest, LiveReadingsRefreshAViewOncePerReadingWhileDisplayed)
{
    ControllerFixture fixture;
    auto& controller = fixture.start();
    int fanViewRenders = 0;
    int menuBarRenders = 0;
    ObservationToken fanView;
    ObservationToken menuBarView;
    // The function posts itself, so it needs a name that it can capture by reference. Posting
    // delays the re-arm until the callback has returned; a direct call would replace the token
    // while its own callback is still running.
    std::function<void()> armFans = [&] {
        fanView = observeChanges([&] { (void)controller.liveFans(); }, [&] {
            ++fanViewRenders;
            fixture.main.post(armFans);
        });
    };
    std::function<void()> armMenuBar = [&] {
        menuBarView = observeChanges([&] { (void)controller.menuBarText(); }, [&] {
            ++menuBarRenders;
            fixture.main.post(armMenuBar);
        });
    };
    armFans();
    armMenuBar();

    fixture.tick(2);
    EXPECT_EQ(fanViewRenders, 0) << "no live display open";
    controller.setLiveDisplay(1, true);
    fixture.runUntilIdle();
    // Opening the display may cause renders of its own, so counting starts afresh and covers only
    // the two ticks below.
    fanViewRenders = 0;
    fixture.tick(2);
    fixture.tick(2);
    // Two renders are possible only if the posted re-arm ran between the ticks, because each
    // observation fires once.
    EXPECT_EQ(fanViewRenders, 2);
    EXPECT_EQ(menuBarRenders, 0) << "the same text every reading";
    fixture.poller.reading.sensors[0].value = 70;
    fixture.tick(2);
    EXPECT_EQ(menuBarRenders, 1);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
