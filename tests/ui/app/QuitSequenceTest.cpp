/*
 * Checks the order and the time limit of the quit steps by running a QuitSequence over a recorder
 * that notes each call by name. The stores' flush reports its end through a DispatchGroup, which
 * the recorder either leaves at once or keeps entered, so both a prompt and a stuck flush can be
 * played without real stores.
 */
#include "ui/app/QuitSequence.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Records the steps; its flush either finishes at once or never.
class RecordingQuitSteps final : public QuitSteps
{
public:
    bool flushFinishes = true;
    std::vector<std::string> steps;
    // Holds the group that was entered but not left, so it outlives flushStores while the flush
    // counts as unfinished.
    std::shared_ptr<DispatchGroup> heldGroup;

    void stopDiagnostics() override { steps.push_back("stopDiagnostics"); }
    void releaseShortcuts() override { steps.push_back("releaseShortcuts"); }
    void restoreAutomatic() override { steps.push_back("restoreAutomatic"); }
    void flushStores(const std::shared_ptr<DispatchGroup>& group) override
    {
        steps.push_back("flushStores");
        group->enter();
        if (flushFinishes)
            group->leave();
        else
            heldGroup = group; // a store stuck on its queue
    }
    void disconnectHelper() override { steps.push_back("disconnectHelper"); }
    void markCleanExit() override { steps.push_back("markCleanExit"); }
};

TEST(QuitSequenceTest, HandsFansBackBeforeFlushingAndRunsOnce)
{
    RecordingQuitSteps steps;
    QuitSequence quit(steps);
    quit.run();
    // The exact list below would show twelve entries if this call repeated the steps.
    quit.run(); // a signal arriving while quitting
    EXPECT_EQ(steps.steps, (std::vector<std::string> {"stopDiagnostics", "releaseShortcuts", "restoreAutomatic",
                                                     "flushStores", "disconnectHelper", "markCleanExit"}));
    EXPECT_TRUE(quit.hasRun());
}

TEST(QuitSequenceTest, AStuckFlushDelaysQuitOnlyUpToTheLimit)
{
    RecordingQuitSteps steps;
    steps.flushFinishes = false;
    QuitSequence quit(steps, std::chrono::milliseconds(30));
    const auto start = std::chrono::steady_clock::now();
    quit.run();
    // Two seconds is far above the 30 ms limit, which leaves room for a slow machine yet still
    // tells a bounded wait from a long one.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(steps.steps.back(), "markCleanExit") << "the run still ends cleanly";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
