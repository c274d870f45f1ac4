/*
 * Follows a shutdown cause from the system journal to the list shown to the user. The fetcher runs
 * journalctl for one earlier boot after another, judges how each ended and writes the verdict as a
 * log line with a code. The classifier extracts that code, gives it a category and summary, and
 * merges repeats. The loader runs a fetch function and hands the parsed events, or a reason for
 * their absence, to a callback on the main queue. A fake command runner and a hand-driven queue
 * replace the real journal and event loop.
 */
#include <map>

#include <gtest/gtest.h>

#include "app/hardware/JournalShutdownFetcher.h"
#include "app/hardware/ShutdownCauseClassifier.h"
#include "app/hardware/ShutdownCauseLoader.h"
#include "fakes/ManualMainQueue.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;
using Entry = ShutdownCauseClassifier::LogEntry;

const WallTime t0 = WallTime(std::chrono::seconds(1'800'000'000)); // a whole minute

TEST(ShutdownCauseClassifierTest, ExtractsCodes)
{
    // The phrase may stand anywhere and in any letter case, followed by spaces, tabs or line
    // breaks. Letters end the number, so 3abc gives 3, but a stray sign as in 5- rejects it.
    // Twenty nines do not fit in 64 bits and give nothing rather than a clipped value.
    const std::pair<std::string, std::optional<std::int64_t>> cases[] = {
        {"Previous shutdown cause: 5", 5},
        {"kernel: previous SHUTDOWN cause:    -128 and more words", -128},
        {"Previous shutdown cause:\n\t+7\n", 7},
        {"Previous shutdown cause: 3abc", 3},
        {"Previous shutdown cause: abc", std::nullopt},
        {"Previous shutdown cause: --5", std::nullopt},
        {"Previous shutdown cause: 5-", std::nullopt},
        {"Previous shutdown cause: 99999999999999999999", std::nullopt},
        {"Previous shutdown cause:", std::nullopt},
        {"shutdown cause: 5", std::nullopt},
    };
    for (const auto& [message, code] : cases) {
        SCOPED_TRACE(message);
        EXPECT_EQ(ShutdownCauseClassifier::extractCode(message), code);
    }
}

TEST(ShutdownCauseClassifierTest, ClassifiesKnownAndOtherCodes)
{
    using C = ShutdownCauseCategory;
    // The last two codes have no entry of their own and are judged by sign: 7 is taken as normal,
    // -5 as abnormal with unknown cause.
    const std::tuple<std::int64_t, C, std::string> cases[] = {
        {5, C::normal, "Normal macOS shutdown (code 5)"},
        {-3, C::thermal, "Multiple thermal sensors exceeded limit (code -3)"},
        {-128, C::unknown, "Unknown hardware or power interruption (code -128)"},
        {0, C::power, "Power disconnected or battery depleted (code 0)"},
        {7, C::normal, "System shutdown (code 7)"},
        {-5, C::unknown, "Abnormal shutdown (code -5)"},
    };
    for (const auto& [code, category, summary] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(ShutdownCauseClassifier::classify(code), std::make_pair(category, summary));
    }
    EXPECT_EQ(shutdownCauseCategoryFromRawValue("Forced / Hard"), C::forced);
    // The text must match in full; a prefix is not accepted.
    EXPECT_FALSE(shutdownCauseCategoryFromRawValue("Forced"));
}

TEST(ShutdownCauseClassifierTest, ParsesNewestFirstWithoutRepeatsInOneMinute)
{
    std::vector<Entry> entries{
        {t0 + 10s, "Previous shutdown cause: 5"},
        {t0 + 50s, "Previous shutdown cause: 5"}, // same minute
        {t0 + 61s, "Previous shutdown cause: 5"},
        {t0 + 5s, "no code here"},
    };
    // Adds codes -60 to -65, one per hour from 1 h to 6 h, so the newest entry has the lowest
    // code. With a limit of 5 the list runs from -65 to -61, and -60 is cut along with the older
    // entries.
    for (int i = 0; i < 6; ++i) {
        entries.push_back({t0 + std::chrono::hours(1 + i), "Previous shutdown cause: -" + std::to_string(60 + i)});
    }
    const auto events = ShutdownCauseClassifier::parse(entries, 5);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].code, -65);
    EXPECT_EQ(events[4].code, -61);
    EXPECT_EQ(events[4].category, ShutdownCauseCategory::forced);

    const auto few = ShutdownCauseClassifier::parse({entries.begin(), entries.begin() + 4}, 5);
    ASSERT_EQ(few.size(), 2u);
    // The id is the minute since the epoch and the code: 1,800,000,000 / 60 = 30,000,000, and the
    // entry at 61 s falls into the next minute. Entries with equal ids are merged.
    EXPECT_EQ(few[0].id, "30000001#5");
    EXPECT_EQ(few[1].id, "30000000#5");
    EXPECT_EQ(few[1].date, t0 + 50s) << "the newest line of a minute wins";
}

TEST(ShutdownCauseLoaderTest, DeliversLoadedOrUnavailableOnTheMainQueue)
{
    ManualMainQueue queue;
    std::optional<ShutdownCauseLoader::LoadState> state;
    ShutdownCauseLoader loaded(queue, [] {
        return Expected<std::vector<Entry>, std::string>(std::vector<Entry>{{t0, "Previous shutdown cause: 3"}});
    });
    loaded.loadRecentCauses([&](ShutdownCauseLoader::LoadState s) { state = std::move(s); });
    // The callback arrives through the queue, so the test has to run the queue until the state is
    // set.
    ASSERT_TRUE(queue.runUntil([&] { return state.has_value(); }));
    const auto* events = std::get_if<ShutdownCauseLoader::Loaded>(&*state);
    ASSERT_NE(events, nullptr);
    ASSERT_EQ(events->events.size(), 1u);
    EXPECT_EQ(events->events[0].category, ShutdownCauseCategory::forced);
    EXPECT_EQ(loaded.invocationCount(), 1);

    // Cleared before each further load; otherwise runUntil would return at once with the previous
    // result.
    state.reset();
    ShutdownCauseLoader failing(
        queue, [] { return Expected<std::vector<Entry>, std::string>(makeUnexpected(std::string("denied"))); });
    failing.loadRecentCauses([&](ShutdownCauseLoader::LoadState s) { state = std::move(s); });
    ASSERT_TRUE(queue.runUntil([&] { return state.has_value(); }));
    // The fetcher's error text is carried into the message in brackets.
    EXPECT_EQ(*state, ShutdownCauseLoader::LoadState(ShutdownCauseLoader::Unavailable{
                          "System shutdown logs are unavailable in this session (denied)."}));

    state.reset();
    // An exception in the fetch function must end as the unavailable state too; if it escaped, the
    // callback would never come.
    ShutdownCauseLoader throwing(
        queue, []() -> Expected<std::vector<Entry>, std::string> { throw std::runtime_error("boom"); });
    throwing.loadRecentCauses([&](ShutdownCauseLoader::LoadState s) { state = std::move(s); });
    ASSERT_TRUE(queue.runUntil([&] { return state.has_value(); }));
    EXPECT_TRUE(std::holds_alternative<ShutdownCauseLoader::Unavailable>(*state));
}

TEST(ShutdownCauseLoaderTest, StaysSilentOnceGone)
{
    ManualMainQueue queue;
    bool called = false;
    {
        // The inner scope destroys the loader before the queue runs. A delivery already waiting
        // must then be dropped, since whoever asked may be gone as well.
        ShutdownCauseLoader loader(queue,
                                   [] { return Expected<std::vector<Entry>, std::string>(std::vector<Entry>{}); });
        loader.loadRecentCauses([&](ShutdownCauseLoader::LoadState) { called = true; });
    }
    queue.runUntilIdle();
    EXPECT_FALSE(called);
}

// journalctl answers by boot offset ("--boot=-1" …); a missing boot exits 1 like the real one.
class FakeJournal final : public CommandRunner
{
public:
    std::map<std::string, std::string> boots;
    std::vector<std::vector<std::string>> calls;
    std::optional<Error> failure;

    Expected<Output, Error> run(const std::vector<std::string>& argv, std::chrono::milliseconds, std::size_t) override
    {
        calls.push_back(argv);
        // A set failure wins over recorded boots and stands for a command that did not run at all,
        // unlike the exit code 1 below.
        if (failure) {
            return makeUnexpected(*failure);
        }
        for (const auto& arg : argv) {
            if (const auto it = boots.find(arg); it != boots.end()) {
                return Output{0, it->second};
            }
        }
        return Output{1, ""};
    }
};

// Builds one journal record as a JSON line with its time in microseconds. Nothing is escaped, so
// messages must not contain quotes or backslashes.
std::string
line(WallTime date, const std::string& identifier, const std::string& message, const std::string& transport = "journal")
{
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(date.time_since_epoch()).count();
    return R"({"__REALTIME_TIMESTAMP":")" + std::to_string(micros) + R"(","SYSLOG_IDENTIFIER":")" + identifier +
           R"(","_TRANSPORT":")" + transport + R"(","MESSAGE":")" + message + "\"}\n";
}

TEST(JournalShutdownFetcherTest, JudgesEachEarlierBootByItsTail)
{
    ManualMainQueue queue;
    // The look-back of 604800 s is 7 days. Counted from t0 + 24 h it reaches to 6 days before t0,
    // so a boot that ended 8 days before t0 is outside.
    queue.clock().setWallNow(t0 + 24h);
    FakeJournal journal;
    // This boot also ends with a clean journal stop, yet the critical temperature line decides and
    // gives -3.
    journal.boots["--boot=-1"] =
        line(t0 + 3h, "kernel", "thermal thermal_zone0: critical temperature reached (105 C), shutting down",
             "kernel") +
        line(t0 + 3h + 5s, "systemd-journald", "Journal stopped");
    // Nothing here shows an orderly stop, so the boot counts as interrupted and gets -128. The
    // line that is not JSON is passed over without losing the rest.
    journal.boots["--boot=-2"] = line(t0 + 2h, "systemd", "Started Session 2.") + "not json\n" +
                                 line(t0 + 2h + 1s, "kernel", "usb 1-1: new device", "kernel");
    journal.boots["--boot=-3"] = line(t0 + 1h, "systemd", "Reached target System Power Off.") +
                                 line(t0 + 1h + 2s, "systemd-journald", "Journal stopped");
    journal.boots["--boot=-4"] = line(t0 - 8 * 24h, "systemd-journald", "Journal stopped"); // too old
    journal.boots["--boot=-5"] = line(t0 - 9 * 24h, "systemd-journald", "Journal stopped");
    const JournalShutdownFetcher fetcher(journal, queue.clock(), 604800, 25000);
    const auto entries = fetcher();
    ASSERT_TRUE(entries) << entries.error();
    // Entries come oldest first although boots are read newest first. Each takes the time of the
    // boot's last record, and its text has the form that the classifier's extractCode recognises.
    EXPECT_EQ(*entries, (std::vector<Entry>{
                            {t0 + 1h + 2s, "Previous shutdown cause: 5"},
                            {t0 + 2h + 1s, "Previous shutdown cause: -128"},
                            {t0 + 3h + 5s, "Previous shutdown cause: -3"},
                        }));
    EXPECT_EQ(journal.calls.size(), 4u) << "reading stops at the first boot outside the look-back";
    EXPECT_EQ(journal.calls[0][0], "/usr/bin/journalctl");
}

TEST(JournalShutdownFetcherTest, FailsWhenNothingUsableIsRecorded)
{
    ManualMainQueue queue;
    queue.clock().setWallNow(t0 + 1h);
    FakeJournal journal;
    // The same fetcher is used for all three failures; it sees the boots and the failure set on
    // the fake afterwards.
    const JournalShutdownFetcher fetcher(journal, queue.clock(), 604800, 25000);
    EXPECT_EQ(fetcher().error(), "no earlier boot is recorded in the system journal");

    // The boot can be read but holds only a user program's message, which is reported as missing
    // access to the system journal rather than as a missing boot.
    journal.boots["--boot=-1"] = line(t0, "gnome-shell", "a user message");
    EXPECT_EQ(fetcher().error(), "the system journal is not readable by this user");

    journal.failure = CommandRunner::Error::notFound;
    EXPECT_EQ(fetcher().error(), "journalctl: the program could not be started");
}

TEST(JournalShutdownFetcherTest, ParsesByteArrayMessagesAndSkipsBrokenLines)
{
    // journalctl writes a message as an array of byte values when it is not plain text, so both
    // forms must be accepted. The following lines have a time that is no number, an array instead
    // of an object, no time, and a negative time; none yields a record.
    const auto lines = JournalShutdownFetcher::parseJournalJson(
        R"({"__REALTIME_TIMESTAMP":"1000000","MESSAGE":[74,111,117,114,110,97,108,32,115,116,111,112,112,101,100],"SYSLOG_IDENTIFIER":"systemd-journald"})"
        "\n{\"__REALTIME_TIMESTAMP\":\"abc\"}\n[1,2]\n{\"MESSAGE\":\"no time\"}\n{\"__REALTIME_TIMESTAMP\":\"-5\"}\n");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "Journal stopped");
    // The stamp of 1000000 microseconds is one second after the epoch.
    EXPECT_EQ(lines[0].date, WallTime(std::chrono::seconds(1)));
    EXPECT_EQ(JournalShutdownFetcher::judgeBoot(lines), 5);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
