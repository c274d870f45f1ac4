#include "core/HelperCommandProcessor.h"

#include "fakes/FakeFanHardware.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

class HelperCommandProcessorTest : public testing::Test
{
protected:
    int count(const std::string& call) const
    {
        return static_cast<int>(std::count(hardware.calls.begin(), hardware.calls.end(), call));
    }

    FakeFanHardware hardware {2};
    HelperCommandProcessor processor {hardware};
};

// Replies of a fresh processor over two fans with the range 1000...5000 RPM.
TEST_F(HelperCommandProcessorTest, RepliesToSingleRequests)
{
    struct Case
    {
        std::string line;
        bool trusted;
        std::string reply;
    };
    const std::string longestPing = "PING" + std::string(252, ' ');
    const Case cases[] = {
        {"PING", false, "OK"},
        {"PING", true, "OK"},
        {" \tPING  ", false, "OK"},
        {"PING now", false, "ERR unauthorized client"},
        {"PING now", true, "ERR unknown command"},
        {"VERSION", true, "OK 2"},
        {"VERSION", false, "DENIED 2"},
        {"version", true, "ERR unknown command"},
        {"VERSION 2", true, "ERR unknown command"},
        {longestPing, false, "OK"},
        {longestPing + " ", false, "ERR command too long"},
        {std::string(300, 'x'), true, "ERR command too long"},
        {"", true, "ERR invalid command"},
        {" \t ", false, "ERR invalid command"},
        {"SET 0 2000\r", true, "ERR invalid command"},
        {"PING\r", false, "ERR invalid command"},
        {"PING\nPING", false, "ERR invalid command"},
        {"SET 0 2000", false, "ERR unauthorized client"},
        {"FROB", false, "ERR unauthorized client"},
        {"FROB", true, "ERR unknown command"},
        {"set 0 2000", true, "ERR unknown command"},
        {"SET", true, "ERR invalid fan or RPM range"},
        {"SET 0", true, "ERR invalid fan or RPM range"},
        {"SET 0 2000 1", true, "ERR invalid fan or RPM range"},
        {"SET a 2000", true, "ERR invalid fan or RPM range"},
        {"SET 0.0 2000", true, "ERR invalid fan or RPM range"},
        {"SET -1 2000", true, "ERR invalid fan or RPM range"},
        {"SET 2 2000", true, "ERR invalid fan or RPM range"},
        {"SET 0 inf", true, "ERR invalid fan or RPM range"},
        {"SET 0 nan", true, "ERR invalid fan or RPM range"},
        {"SET 0 999.9", true, "ERR invalid fan or RPM range"},
        {"SET 0 5000.1", true, "ERR invalid fan or RPM range"},
        {"SET 0 2000rpm", true, "ERR invalid fan or RPM range"},
        {"SET 0 1000", true, "OK"},
        {"SET 1 5000", true, "OK"},
        {"SET  +1 \t 2e3", true, "OK"},
        {"SET 0 0x7d0", true, "OK"},
        {"AUTO", true, "ERR invalid fan"},
        {"AUTO 0 1", true, "ERR invalid fan"},
        {"AUTO -1", true, "ERR invalid fan"},
        {"AUTO 2", true, "ERR invalid fan"},
        {"AUTO x", true, "ERR invalid fan"},
        {"AUTO 1", true, "OK"},
        {"AUTOALL now", true, "ERR invalid command"},
        {"AUTOALL", true, "OK"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        FakeFanHardware fresh {2};
        HelperCommandProcessor subject {fresh};
        EXPECT_EQ(subject.handle(c.line, 1, c.trusted), c.reply);
    }
}

TEST_F(HelperCommandProcessorTest, RefusesEveryTrustedCommandWhenTheFanCountIsImplausible)
{
    for (const std::int64_t reported : {std::int64_t {17}, std::int64_t {-1}}) {
        hardware.reportedFanCount = reported;
        for (const char* line : {"SET 0 2000", "AUTO 0", "AUTOALL", "FROB"}) {
            SCOPED_TRACE(line);
            EXPECT_EQ(processor.handle(line, 1, true), "ERR invalid fan count");
        }
        EXPECT_EQ(processor.handle("PING", 1, true), "OK");
        EXPECT_EQ(processor.handle("VERSION", 1, true), "OK 2");
    }
    EXPECT_EQ(count("automatic 0") + count("set 0 2000"), 0);
}

TEST_F(HelperCommandProcessorTest, RejectsSpeedsWhenTheRangeIsUnusable)
{
    const std::optional<FanSpeedRange> ranges[] = {
        std::nullopt,
        FanSpeedRange {-1, 5000},
        FanSpeedRange {0, 0},
        FanSpeedRange {1000, std::numeric_limits<double>::infinity()},
        FanSpeedRange {std::numeric_limits<double>::quiet_NaN(), 5000},
    };
    for (const auto& range : ranges) {
        hardware.fans[0].range = range;
        EXPECT_EQ(processor.handle("SET 0 0", 1, true), "ERR invalid fan or RPM range");
    }
    EXPECT_TRUE(processor.owners().empty());
}

TEST_F(HelperCommandProcessorTest, SetForcesTheFanAndRecordsTheOwner)
{
    EXPECT_EQ(processor.handle("SET 1 2500", 7, true), "OK");
    EXPECT_TRUE(hardware.fans[1].manual);
    EXPECT_EQ(hardware.fans[1].target, 2500);
    EXPECT_EQ(processor.owners(), (std::map<int, std::uint32_t> {{1, 7}}));
    // The count is read once for the request and once more for the fan check.
    EXPECT_EQ(hardware.calls,
              (std::vector<std::string> {"fanCount", "fanCount", "bounds 1", "set 1 2500"}));
}

TEST_F(HelperCommandProcessorTest, AnotherConnectionCannotTouchAnOwnedFan)
{
    ASSERT_EQ(processor.handle("SET 1 3000", 2, true), "OK");
    hardware.calls.clear();

    EXPECT_EQ(processor.handle("SET 1 2000", 1, true), "ERR fan controlled by another connection");
    EXPECT_EQ(processor.handle("AUTO 1", 1, true), "ERR fan controlled by another connection");
    EXPECT_EQ(processor.handle("AUTOALL", 1, true), "ERR Automatic not confirmed");
    EXPECT_EQ(count("automatic 0"), 1);
    EXPECT_EQ(count("automatic 1"), 0);
    EXPECT_EQ(count("release"), 0);
    EXPECT_TRUE(hardware.fans[1].manual);
    EXPECT_EQ(processor.owners().at(1), 2U);

    // The owner itself may change and return its fan.
    EXPECT_EQ(processor.handle("SET 1 2000", 2, true), "OK");
    EXPECT_EQ(processor.handle("AUTOALL", 2, true), "OK");
    EXPECT_TRUE(processor.owners().empty());
    EXPECT_FALSE(hardware.unlocked);
}

TEST_F(HelperCommandProcessorTest, FailedWriteHandsTheFanBack)
{
    hardware.failSet = {0};
    EXPECT_EQ(processor.handle("SET 0 2000", 1, true), "ERR fan write failed");
    EXPECT_TRUE(processor.owners().empty());
    EXPECT_EQ(count("automatic 0"), 1);
    EXPECT_EQ(count("release"), 1);

    // When the hand-back is not confirmed the fan stays owned and the unlock stays.
    hardware.calls.clear();
    hardware.failAutomatic = {0};
    EXPECT_EQ(processor.handle("SET 0 2000", 1, true), "ERR fan write failed");
    EXPECT_EQ(processor.owners().at(0), 1U);
    EXPECT_EQ(count("release"), 0);
}

TEST_F(HelperCommandProcessorTest, AutoReleasesTheUnlockOnlyWithTheLastFan)
{
    ASSERT_EQ(processor.handle("SET 0 2000", 1, true), "OK");
    ASSERT_EQ(processor.handle("SET 1 2000", 1, true), "OK");
    hardware.calls.clear();

    EXPECT_EQ(processor.handle("AUTO 0", 1, true), "OK");
    EXPECT_EQ(count("release"), 0);

    hardware.failAutomatic = {1};
    EXPECT_EQ(processor.handle("AUTO 1", 1, true), "ERR Automatic not confirmed");
    EXPECT_EQ(processor.owners().at(1), 1U);

    hardware.failAutomatic.clear();
    hardware.failRelease = true;
    EXPECT_EQ(processor.handle("AUTO 1", 1, true), "ERR manual unlock not released");
    EXPECT_TRUE(processor.owners().empty());

    // A fan nobody owns can be returned too.
    hardware.failRelease = false;
    EXPECT_EQ(processor.handle("AUTO 0", 3, true), "OK");
}

TEST_F(HelperCommandProcessorTest, AutoAllVisitsEveryFanAndReportsAnyFailure)
{
    FakeFanHardware four {4};
    HelperCommandProcessor subject {four};
    ASSERT_EQ(subject.handle("SET 0 2000", 1, true), "OK");
    ASSERT_EQ(subject.handle("SET 2 2000", 1, true), "OK");
    four.failAutomatic = {0};
    four.calls.clear();

    EXPECT_EQ(subject.handle("AUTOALL", 1, true), "ERR Automatic not confirmed");
    EXPECT_EQ(four.calls,
              (std::vector<std::string> {"fanCount", "automatic 0", "automatic 1", "automatic 2", "automatic 3"}));
    EXPECT_EQ(subject.owners(), (std::map<int, std::uint32_t> {{0, 1}}));

    four.failAutomatic.clear();
    four.failRelease = true;
    EXPECT_EQ(subject.handle("AUTOALL", 1, true), "ERR Automatic not confirmed");
    EXPECT_TRUE(subject.owners().empty());
}

// An unreadable fan count reads as 0: the fans this connection forced earlier are still tried,
// and "OK" comes only once they are back.
TEST_F(HelperCommandProcessorTest, AutoAllReturnsOwnedFansTheCountNoLongerShows)
{
    ASSERT_EQ(processor.handle("SET 1 2000", 1, true), "OK");
    ASSERT_EQ(processor.handle("SET 0 2000", 2, true), "OK");
    hardware.reportedFanCount = 0;
    hardware.failAutomatic = {1};
    hardware.calls.clear();
    EXPECT_EQ(processor.handle("AUTOALL", 1, true), "ERR Automatic not confirmed");
    EXPECT_EQ(hardware.calls, (std::vector<std::string> {"fanCount", "automatic 1"}));
    EXPECT_TRUE(hardware.fans[1].manual);

    hardware.failAutomatic.clear();
    EXPECT_EQ(processor.handle("AUTOALL", 1, true), "OK");
    EXPECT_FALSE(hardware.fans[1].manual);
    // Another connection's fan is not this connection's to return.
    EXPECT_EQ(processor.owners(), (std::map<int, std::uint32_t> {{0, 2}}));
}

TEST_F(HelperCommandProcessorTest, ClosedConnectionsFansAreRetriedUntilReturned)
{
    ASSERT_EQ(processor.handle("SET 0 2000", 3, true), "OK");
    hardware.failAutomatic = {0};
    processor.disconnect(3);
    EXPECT_EQ(processor.owners().at(0), 3U);
    EXPECT_EQ(count("release"), 0);
    EXPECT_EQ(hardware.fans[0].target, 5000) << "left forced: at its maximum, not at the speed last asked";

    // While the closed connection still owns the fan nobody else may take it.
    EXPECT_EQ(processor.handle("SET 0 2000", 4, true), "ERR fan controlled by another connection");
    EXPECT_EQ(processor.handle("AUTO 0", 4, true), "ERR fan controlled by another connection");
    EXPECT_EQ(processor.handle("AUTOALL", 4, true), "ERR Automatic not confirmed");

    processor.retryDisconnected();
    EXPECT_EQ(processor.owners().at(0), 3U);

    hardware.failAutomatic.clear();
    processor.retryDisconnected();
    EXPECT_TRUE(processor.owners().empty());
    EXPECT_FALSE(hardware.fans[0].manual);
    EXPECT_FALSE(hardware.unlocked);
    EXPECT_EQ(processor.handle("SET 0 2000", 4, true), "OK");
}

// The helper lets its lock go while a fan waits between attempts at manual mode, so another
// connection's close may retry closed connections' fans in the middle of one retry: the fan that
// retry is forcing stays its own, and fans returned meanwhile are not visited again.
TEST_F(HelperCommandProcessorTest, ARetryInTheMiddleOfAnotherLeavesItsFanAlone)
{
    ASSERT_EQ(processor.handle("SET 0 2000", 3, true), "OK");
    ASSERT_EQ(processor.handle("SET 1 2000", 3, true), "OK");
    ASSERT_EQ(processor.handle("SET 1 2000", 4, true), "ERR fan controlled by another connection");
    hardware.failAutomatic = {0};
    bool inner = false;
    hardware.whileForcing = [&](int) {
        if (inner)
            return;
        inner = true;
        processor.disconnect(4);
        inner = false;
    };
    processor.disconnect(3);
    EXPECT_EQ(count("automatic 0"), 1);
    EXPECT_EQ(count("set 0 5000"), 1);
    EXPECT_EQ(count("automatic 1"), 1);
    EXPECT_EQ(processor.owners(), (std::map<int, std::uint32_t> {{0, 3}}));

    hardware.whileForcing = nullptr;
    hardware.failAutomatic.clear();
    processor.retryDisconnected();
    EXPECT_TRUE(processor.owners().empty());
    EXPECT_FALSE(hardware.unlocked);
}

// Only a fan its caller owns is handed back in a way that lets the helper's lock go; other
// connections that run meanwhile cannot touch it, and the unlock stays until it is back.
TEST_F(HelperCommandProcessorTest, OnlyOwnedFansAreHandedBackWithTheLockLetGo)
{
    std::vector<int> handedBack;
    std::vector<std::string> meanwhile;
    hardware.whileHandingBack = [&](int fan) {
        handedBack.push_back(fan);
        if (fan != 1)
            return;
        meanwhile.push_back(processor.handle("SET 1 3000", 2, true));
        meanwhile.push_back(processor.handle("AUTO 1", 2, true));
        meanwhile.push_back(processor.handle("AUTO 0", 2, true));
    };
    ASSERT_EQ(processor.handle("SET 1 2000", 1, true), "OK");
    EXPECT_EQ(processor.handle("AUTO 0", 1, true), "OK");
    EXPECT_EQ(processor.handle("AUTO 1", 1, true), "OK");
    EXPECT_EQ(handedBack, (std::vector<int> {1}));
    EXPECT_EQ(meanwhile, (std::vector<std::string> {"ERR fan controlled by another connection",
                                                     "ERR fan controlled by another connection", "OK"}));
    EXPECT_EQ(count("release"), 1) << "not while fan 1 was being handed back";
    EXPECT_TRUE(processor.owners().empty());

    // AUTOALL, a failed SET's hand-back, and the retries of a closed connection's fans.
    handedBack.clear();
    ASSERT_EQ(processor.handle("SET 0 2000", 1, true), "OK");
    EXPECT_EQ(processor.handle("AUTOALL", 1, true), "OK");
    hardware.failSet = {0};
    EXPECT_EQ(processor.handle("SET 0 2000", 1, true), "ERR fan write failed");
    hardware.failSet.clear();
    ASSERT_EQ(processor.handle("SET 0 2000", 3, true), "OK");
    hardware.failAutomatic = {0};
    processor.disconnect(3);
    hardware.failAutomatic.clear();
    processor.retryDisconnected();
    EXPECT_EQ(handedBack, (std::vector<int> {0, 0, 0, 0}));
    EXPECT_TRUE(processor.owners().empty());
}

TEST_F(HelperCommandProcessorTest, DisconnectLeavesOtherConnectionsFansAlone)
{
    ASSERT_EQ(processor.handle("SET 0 2000", 1, true), "OK");
    ASSERT_EQ(processor.handle("SET 1 2000", 2, true), "OK");
    processor.disconnect(1);
    EXPECT_EQ(processor.owners(), (std::map<int, std::uint32_t> {{1, 2}}));
    EXPECT_TRUE(hardware.fans[1].manual);
    EXPECT_TRUE(hardware.unlocked);
}

TEST_F(HelperCommandProcessorTest, ShutdownReturnsEveryOwnedFan)
{
    ASSERT_EQ(processor.handle("SET 0 2000", 1, true), "OK");
    ASSERT_EQ(processor.handle("SET 1 2000", 2, true), "OK");
    hardware.failAutomatic = {1};
    processor.shutdown();
    EXPECT_EQ(processor.owners(), (std::map<int, std::uint32_t> {{1, 2}}));
    EXPECT_EQ(count("release"), 0);
    EXPECT_EQ(hardware.fans[1].target, 5000);
    EXPECT_EQ(hardware.fans[0].target, 2000) << "returned fans are not touched again";

    hardware.failAutomatic.clear();
    processor.shutdown();
    EXPECT_TRUE(processor.owners().empty());
    EXPECT_FALSE(hardware.unlocked);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
