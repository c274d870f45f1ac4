/*
 * Drives the reporter with a fake window on a manual queue, so every evaluation happens at a time
 * the test chooses. A move or a report request only schedules work; the state is read when the
 * queue runs, once promptly and again after a recheck delay. The tests cover repeated states, a
 * late callback, a late window, removal and destruction.
 */
#include "desktop/VisibilityReporter.h"

#include "fakes/ManualMainQueue.h"

#include <vector>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// A window the test moves on and off screen; reports are collected in order.
struct FakeWindowView
{
    // Declared before the reporter, so it is destroyed after it. The callbacks capture `this`, so
    // the view must stay where it was built.
    ManualMainQueue queue;
    bool onScreen = false;
    std::vector<bool> reports;
    std::unique_ptr<VisibilityReporter> reporter =
        std::make_unique<VisibilityReporter>(queue, [this] { return onScreen; });

    void listen()
    {
        reporter->setOnChange([this](bool visible) { reports.push_back(visible); });
    }
};

TEST(VisibilityReporterTest, ReportsChangesOnlyAndNeverInsideTheCall)
{
    FakeWindowView view;
    view.listen();
    view.onScreen = true;
    view.reporter->movedToWindow();
    EXPECT_TRUE(view.reports.empty()) << "evaluated later on the main queue";
    view.queue.runUntilIdle();
    EXPECT_EQ(view.reports, std::vector<bool> {true});

    view.reporter->reportVisibility(); // same state again
    // Advancing by the full delay also runs the recheck, which must not repeat an unchanged state
    // either.
    view.queue.advanceBy(VisibilityReporter::recheckDelay);
    EXPECT_EQ(view.reports, std::vector<bool> {true});

    view.onScreen = false; // minimised, covered, application hidden
    view.reporter->reportVisibility();
    view.queue.runUntilIdle();
    view.onScreen = true;
    view.reporter->reportVisibility();
    view.queue.runUntilIdle();
    EXPECT_EQ(view.reports, (std::vector<bool> {true, false, true}));
}

TEST(VisibilityReporterTest, CallbackInstalledAfterTheMoveStillGetsTheFirstReport)
{
    FakeWindowView view;
    view.onScreen = true;
    view.reporter->movedToWindow();
    view.queue.runUntilIdle(); // no callback yet: nothing recorded as reported
    view.listen();
    // Only the recheck can deliver this report, as nothing else asks for an evaluation after the
    // callback is installed.
    view.queue.advanceBy(VisibilityReporter::recheckDelay);
    EXPECT_EQ(view.reports, std::vector<bool> {true});
}

TEST(VisibilityReporterTest, WindowThatSettlesLateIsCaughtByTheRecheck)
{
    FakeWindowView view;
    view.listen();
    view.reporter->movedToWindow();
    view.queue.runUntilIdle();
    view.onScreen = true; // mapped after the move, with no event of its own
    // The recheck is due at 300 milliseconds: at 299 there is still only the first report, and one
    // more millisecond adds the second.
    view.queue.advanceBy(std::chrono::milliseconds(299));
    EXPECT_EQ(view.reports, std::vector<bool> {false});
    view.queue.advanceBy(std::chrono::milliseconds(1));
    EXPECT_EQ(view.reports, (std::vector<bool> {false, true}));
}

TEST(VisibilityReporterTest, TakenDownReportsFalseOnceOnlyWithRemovalReporting)
{
    for (const bool removal : {true, false}) {
        SCOPED_TRACE(removal);
        FakeWindowView view;
        view.listen();
        view.reporter->setReportRemoval(removal);
        view.onScreen = true;
        view.reporter->movedToWindow();
        view.queue.runUntilIdle();
        // The window is still on screen here, so a false report can come only from the detaching
        // and not from reading the state.
        view.reporter->detach();
        view.queue.advanceBy(VisibilityReporter::recheckDelay);
        EXPECT_EQ(view.reports, removal ? (std::vector<bool> {true, false}) : (std::vector<bool> {true}));
        // The recorded state goes back to false in both cases, even when no callback announced it.
        EXPECT_EQ(view.reporter->reported(), false);
    }
}

TEST(VisibilityReporterTest, DestroyedReporterSkipsPendingEvaluations)
{
    FakeWindowView view;
    view.listen();
    view.onScreen = true;
    view.reporter->movedToWindow();
    // The evaluations are still queued and now outlive the reporter, so running them must not
    // touch it.
    view.reporter.reset();
    view.queue.advanceBy(std::chrono::seconds(1));
    EXPECT_TRUE(view.reports.empty());
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
