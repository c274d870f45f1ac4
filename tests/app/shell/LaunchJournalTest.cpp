#include "app/shell/LaunchJournal.h"

#include "fakes/TempFolder.h"
#include "platform/settings/FilePreferencesStore.h"
#include "platform/settings/MemoryPreferencesStore.h"

#include <gtest/gtest.h>
#include <limits>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using J = LaunchJournal;

struct BeginCase
{
    const char* name;
    std::optional<PreferenceValue> running;
    std::optional<PreferenceValue> steady;
    std::optional<PreferenceValue> count;
    J::Previous previous;
    std::int64_t newCount;
    bool safeMode;
};

TEST(LaunchJournalTest, BeginReadsThePreviousRunAndWritesTheNewOne)
{
    constexpr auto maxCount = std::numeric_limits<std::int64_t>::max();
    const BeginCase cases[] = {
        {"empty store", {}, {}, {}, J::FirstLaunch {}, 0, false},
        {"running holds text", std::string("yes"), true, std::int64_t {4}, J::FirstLaunch {}, 0, false},
        {"running holds a number", std::int64_t {1}, false, std::int64_t {4}, J::FirstLaunch {}, 0, false},
        {"clean quit resets the count", false, false, std::int64_t {7}, J::Clean {}, 0, false},
        {"crash after steady", true, true, std::int64_t {5}, J::Crashed {false}, 0, false},
        {"first start-up crash", true, false, std::int64_t {0}, J::Crashed {true}, 1, false},
        {"second start-up crash", true, false, std::int64_t {1}, J::Crashed {true}, 2, true},
        {"steady absent reads false", true, {}, {}, J::Crashed {true}, 1, false},
        {"negative count counts as none", true, false, std::int64_t {-9}, J::Crashed {true}, 1, false},
        {"largest count does not wrap", true, false, maxCount, J::Crashed {true}, maxCount, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryPreferencesStore store;
        store.set(c.running, J::runningKey);
        store.set(c.steady, J::steadyKey);
        store.set(c.count, J::startupCrashesKey);

        const auto result = J(store).begin();
        EXPECT_EQ(result.previous, c.previous);
        EXPECT_EQ(result.safeMode, c.safeMode);
        EXPECT_EQ(store.objectForKey(J::runningKey), PreferenceValue(true));
        EXPECT_EQ(store.objectForKey(J::steadyKey), PreferenceValue(false));
        EXPECT_EQ(store.objectForKey(J::startupCrashesKey), PreferenceValue(c.newCount));
    }
}

TEST(LaunchJournalTest, SecondStartupCrashInARowStartsSafeModeUntilARunGetsSteady)
{
    // Each run opens the settings file anew, as a relaunched process would.
    TempFolder folder;
    const auto file = folder / "settings.json";
    auto run = [&](auto&& body) {
        auto store = FilePreferencesStore::open(file);
        ASSERT_TRUE(store);
        body(LaunchJournal(**store));
    };

    run([](LaunchJournal journal) { EXPECT_EQ(journal.begin(), (J::BeginResult {J::FirstLaunch {}, false})); });
    run([](LaunchJournal journal) { EXPECT_EQ(journal.begin(), (J::BeginResult {J::Crashed {true}, false})); });
    run([](LaunchJournal journal) {
        EXPECT_EQ(journal.begin(), (J::BeginResult {J::Crashed {true}, true}));
        journal.markSteady();
    });
    run([](LaunchJournal journal) {
        EXPECT_EQ(journal.begin(), (J::BeginResult {J::Crashed {false}, false}));
        journal.markCleanExit();
    });
    run([](LaunchJournal journal) { EXPECT_EQ(journal.begin(), (J::BeginResult {J::Clean {}, false})); });
}

// Holds values for the run but reports every save as failed, as a read-only or full disk does.
class UnsavableStore final : public PreferencesStore
{
public:
    void registerDefaults(const PreferenceMap& defaults) override { m_memory.registerDefaults(defaults); }
    std::optional<PreferenceValue> objectForKey(std::string_view key) const override { return m_memory.objectForKey(key); }
    void set(std::optional<PreferenceValue>, std::string_view) override { m_failed = true; }
    bool isFailingToSave() const override { return m_failed; }
    MemoryPreferencesStore m_memory;

private:
    bool m_failed = false;
};

TEST(LaunchJournalTest, AStoreThatCannotSaveMakesEveryLaunchAFirstLaunch)
{
    // The last record it could save: two start-up crashes in a row, or a run that ended after
    // its steady mark.
    for (const bool steady : {false, true}) {
        SCOPED_TRACE(steady);
        UnsavableStore store;
        store.m_memory.set(true, J::runningKey);
        store.m_memory.set(steady, J::steadyKey);
        store.m_memory.set(std::int64_t {2}, J::startupCrashesKey);
        for (int launch = 0; launch < 3; ++launch) {
            const auto result = J(store).begin();
            EXPECT_EQ(result.previous, J::Previous(J::FirstLaunch {}));
            EXPECT_FALSE(result.safeMode);
        }
    }
}

TEST(LaunchJournalTest, MarksTouchOnlyTheirOwnKeys)
{
    MemoryPreferencesStore store;
    store.set(true, J::runningKey);
    store.set(std::int64_t {3}, J::startupCrashesKey);
    J journal(store);

    journal.markSteady();
    EXPECT_EQ(store.objectForKey(J::steadyKey), PreferenceValue(true));
    EXPECT_EQ(store.objectForKey(J::startupCrashesKey), PreferenceValue(std::int64_t {0}));
    EXPECT_EQ(store.objectForKey(J::runningKey), PreferenceValue(true));

    // A clean quit before the steady mark still forgives the start-up crashes.
    store.set(false, J::steadyKey);
    store.set(std::int64_t {6}, J::startupCrashesKey);
    journal.markCleanExit();
    EXPECT_EQ(store.objectForKey(J::runningKey), PreferenceValue(false));
    EXPECT_EQ(store.objectForKey(J::startupCrashesKey), PreferenceValue(std::int64_t {6}));
    EXPECT_EQ(journal.begin(), (J::BeginResult {J::Clean {}, false}));
    EXPECT_EQ(store.objectForKey(J::startupCrashesKey), PreferenceValue(std::int64_t {0}));
}

TEST(LaunchJournalTest, DescribesThePreviousRunByCaseName)
{
    EXPECT_EQ(J::describe(J::FirstLaunch {}), "firstLaunch");
    EXPECT_EQ(J::describe(J::Clean {}), "clean");
    EXPECT_EQ(J::describe(J::Crashed {true}), "crashed(duringStartup: true)");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
