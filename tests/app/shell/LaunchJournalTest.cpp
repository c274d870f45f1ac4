/*
 * Checks how a journal tells, from three stored keys and a small record file, how the previous run
 * ended and whether the next one should start in safe mode. A run calls begin() first, which
 * judges what the last run left behind and marks the new one as running and not steady; the later
 * marks record how far it got. A process that dies simply makes no more marks, so a crash is acted
 * out here by dropping the store. The stores range from plain memory, through fakes that fail to
 * save, to a real settings file on a full file system.
 */
#include "app/shell/LaunchJournal.h"

#include "fakes/TempFolder.h"
#include "platform/settings/FilePreferencesStore.h"
#include "platform/settings/MemoryPreferencesStore.h"

#include <cerrno>
#include <fstream>
#include <functional>
#include <limits>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using J = LaunchJournal;

// The record file lies in a real temporary folder, apart from the store, so it can outlive a store
// whose saves fail. Tests that build the journal from the store alone give it no such path.
J journalOver(PreferencesStore& store, const TempFolder& folder)
{
    return J(store, folder / "settings.launch");
}

// One row of the begin() table: the three stored values a run finds, then what begin() must return
// and leave behind. An empty optional stands for a key without a value.
struct BeginCase
{
    const char* name;
    std::optional<PreferenceValue> running;
    std::optional<PreferenceValue> steady;
    std::optional<PreferenceValue> count;
    J::Previous previous;
    // The start-up crash count that begin() must have stored, not the one it found.
    std::int64_t newCount;
    bool safeMode;
};

TEST(LaunchJournalTest, BeginReadsThePreviousRunAndWritesTheNewOne)
{
    constexpr auto maxCount = std::numeric_limits<std::int64_t>::max();
    // The count grows only when the last run was still running and had not become steady, and safe
    // mode starts once the new count reaches two: a stored 1 becomes 2 and turns it on, while a
    // stored 0 becomes 1 and does not. A crash after the steady mark takes 5 back to 0. A value of
    // the wrong type under the running key is treated like an empty store, even with a count of 4
    // beside it.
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
        // A new store for each row keeps the keys written by one begin() out of the next row.
        MemoryPreferencesStore store;
        store.set(c.running, J::runningKey);
        store.set(c.steady, J::steadyKey);
        store.set(c.count, J::startupCrashesKey);

        const auto result = J(store).begin();
        EXPECT_EQ(result.previous, c.previous);
        EXPECT_EQ(result.safeMode, c.safeMode);
        // These two hold for every row, whatever the previous run was: from here until a mark is
        // made, the stored state reads as a start-up crash.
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
    // The store goes out of scope when the body returns, so a body that does not call
    // markCleanExit() leaves the file as a crash would. The lambda returns nothing, which
    // ASSERT_TRUE needs because it leaves the function with a plain return.
    auto run = [&](auto&& body) {
        auto store = FilePreferencesStore::open(file);
        ASSERT_TRUE(store);
        body(LaunchJournal(**store));
    };

    run([](LaunchJournal journal) { EXPECT_EQ(journal.begin(), (J::BeginResult {J::FirstLaunch {}, false})); });
    // The first run ended without any mark, so this counts as start-up crash number one, which is
    // not yet enough for safe mode.
    run([](LaunchJournal journal) { EXPECT_EQ(journal.begin(), (J::BeginResult {J::Crashed {true}, false})); });
    // The second start-up crash in a row brings the count to 2 and safe mode on. The steady mark
    // then sets the count back to 0, so the next launch leaves safe mode although this run also
    // ends without a clean exit.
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
    // Drops the value and latches the failure, so later reads still return what the test seeded.
    // The flag is false until the first write, which means begin() can learn of the failure only
    // after it has tried to write.
    void set(std::optional<PreferenceValue>, std::string_view) override { m_failed = true; }
    bool isFailingToSave() const override { return m_failed; }
    // Public so that a test can seed values directly, without going through set() and its failure.
    MemoryPreferencesStore m_memory;

private:
    bool m_failed = false;
};

TEST(LaunchJournalTest, AStoreThatCannotSaveMakesEveryLaunchAFirstLaunch)
{
    // The last record it could save: two start-up crashes in a row, or a run that ended after
    // its steady mark.
    for (const bool steady : {false, true}) {
        // With a store that saves, the unsteady variant would give a start-up crash and safe mode,
        // since its count is already 2. With this one that answer would come back at every launch,
        // because no launch could ever clear the record.
        SCOPED_TRACE(steady);
        UnsavableStore store;
        store.m_memory.set(true, J::runningKey);
        store.m_memory.set(steady, J::steadyKey);
        store.m_memory.set(std::int64_t {2}, J::startupCrashesKey);
        // All three launches share one store, so the first meets it before any failure is known
        // and the other two after it.
        for (int launch = 0; launch < 3; ++launch) {
            const auto result = J(store).begin();
            EXPECT_EQ(result.previous, J::Previous(J::FirstLaunch {}));
            EXPECT_FALSE(result.safeMode);
        }
    }
}

// Settings that outlive a run in `disk`, saved after every change unless the disk is full: then the
// save fails as it does with ENOSPC and the change lasts only as long as the run.
class FillableDiskStore final : public PreferencesStore
{
public:
    // Loading the saved map stands for a relaunch. Both arguments are kept by reference, so they
    // must outlive the store, and a test can fill or free the disk while the store is in use.
    FillableDiskStore(PreferenceMap& disk, const bool& diskFull)
        : m_disk(disk)
        , m_diskFull(diskFull)
    {
        m_memory.replaceValues(disk);
    }
    void registerDefaults(const PreferenceMap& defaults) override { m_memory.registerDefaults(defaults); }
    std::optional<PreferenceValue> objectForKey(std::string_view key) const override { return m_memory.objectForKey(key); }
    void set(std::optional<PreferenceValue> value, std::string_view key) override
    {
        // The change reaches memory whether or not it can be saved, so the current run reads its
        // own writes back.
        m_memory.set(std::move(value), key);
        // Taken anew at every write, so the store recovers once there is room. The whole map is
        // then copied, and a successful write also saves changes whose own save failed earlier.
        m_failing = m_diskFull;
        if (!m_failing)
            m_disk = m_memory.values();
    }
    bool isFailingToSave() const override { return m_failing; }

private:
    MemoryPreferencesStore m_memory;
    PreferenceMap& m_disk;
    const bool& m_diskFull;
    bool m_failing = false;
};

TEST(LaunchJournalTest, ACleanQuitOnAFullDiskIsNotTakenForACrash)
{
    TempFolder folder;
    PreferenceMap disk;
    bool diskFull = false;
    // Launch, the disk fills, the steady mark and the clean quit cannot be saved to the settings.
    auto runFillingTheDisk = [&](bool reachesSteady) {
        // There is room while begin() runs, so its running mark does reach `disk`. The marks made
        // after the disk fills stay in the store's memory and vanish with it, leaving `disk`
        // saying that the run never ended. Only the file in the temporary folder can tell the next
        // launch otherwise.
        diskFull = false;
        FillableDiskStore store(disk, diskFull);
        const J journal = journalOver(store, folder);
        const auto begun = journal.begin();
        diskFull = true;
        if (reachesSteady)
            journal.markSteady();
        journal.markCleanExit();
        return begun;
    };
    EXPECT_EQ(runFillingTheDisk(false), (J::BeginResult {J::FirstLaunch {}, false}));
    // The first run quit before becoming steady and this one quits after it; the launch that
    // follows each must read a clean quit.
    EXPECT_EQ(runFillingTheDisk(true), (J::BeginResult {J::Clean {}, false}));
    EXPECT_EQ(runFillingTheDisk(false), (J::BeginResult {J::Clean {}, false}));
    diskFull = false;
    FillableDiskStore store(disk, diskFull);
    EXPECT_EQ(journalOver(store, folder).begin(), (J::BeginResult {J::Clean {}, false}));
}

TEST(LaunchJournalTest, TheRecordGivesWayToKeysItDidNotWriteAndToDamage)
{
    using Change = std::function<void(PreferenceMap& disk, const std::filesystem::path& record)>;
    // Builds a change that sets the running key straight in the saved map, past the journal, so
    // the settings no longer agree with the record file.
    const auto settingsSay = [](bool running) {
        return [running](PreferenceMap& disk, auto&) { disk[J::runningKey] = running; };
    };
    struct Case
    {
        const char* name;
        // When true, the clean quit is missing from the settings, which still say running, and
        // stands in the record alone. Losing or damaging the record then turns the expected answer
        // into a start-up crash.
        bool diskFullAtQuit;
        Change afterwards;
        J::Previous previous;
    };
    const Case cases[] = {
        {"a clean quit", false, [](auto&, auto&) {}, J::Clean {}},
        {"a clean quit on a full disk", true, [](auto&, auto&) {}, J::Clean {}},
        // An earlier version knows only the keys; this run of it crashed during start-up.
        {"keys written by an earlier version", false, settingsSay(true), J::Crashed {true}},
        {"no record, as before an update", true, [](auto&, const auto& record) { std::filesystem::remove(record); },
         J::Crashed {true}},
        {"a record torn by a power loss", true,
         [](auto&, const std::filesystem::path& record) {
             // The text before the digit is 15 characters long, so the offset lands on the 0 and
             // makes it a 7. The length stays the same, which keeps the size test from catching
             // the change.
             auto text = TempFolder::read(record);
             // Still a record in form: only its check tells.
             text[text.find("startupCrashes=0") + 15] = '7';
             std::ofstream(record, std::ios::binary | std::ios::trunc) << text;
         },
         J::Crashed {true}},
        {"a record of another size", true,
         [](auto&, const std::filesystem::path& record) { std::filesystem::resize_file(record, J::recordBytes + 1); },
         J::Crashed {true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        PreferenceMap disk;
        bool diskFull = false;
        {
            // The inner scope ends the first run before its leftovers are altered; the second
            // store then starts from the altered map.
            FillableDiskStore store(disk, diskFull);
            const J journal = journalOver(store, folder);
            journal.begin();
            diskFull = c.diskFullAtQuit;
            journal.markCleanExit();
        }
        // The second launch has room to save, so its answer depends on the settings and the
        // record, not on a failing store.
        diskFull = false;
        c.afterwards(disk, folder / "settings.launch");
        FillableDiskStore store(disk, diskFull);
        // Safe mode stays off in every row, because even the rows read as a start-up crash are the
        // first in a row.
        EXPECT_EQ(journalOver(store, folder).begin(), (J::BeginResult {c.previous, false}));
    }
}

// A small file system of its own in a private mount namespace (so nothing is left mounted when the
// test ends, however it ends), which the test fills and frees. Needs root; skipped elsewhere.
class SmallDisk
{
public:
    SmallDisk()
    {
        // The order matters: the namespace is split off first, then its mounts are made private so
        // that nothing spreads back, and only then is the small disk mounted over the temporary
        // folder. The first step that fails stops the chain and leaves mounted() false.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", m_folder.path().c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
            return;
        m_mounted = true;
    }
    ~SmallDisk()
    {
        // The member folder is destroyed after this body, so the mount is already off it by then.
        // Detaching works even while a file on it is still open.
        if (m_mounted)
            ::umount2(m_folder.path().c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }
    std::filesystem::path operator/(const std::string& name) const { return m_folder / name; }

    // Takes every free block; true when the disk refused more.
    bool fill() const
    {
        const int fd = ::open((m_folder / "filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        const std::string block(4096, 'x');
        // A short write still counts as progress, so the loop ends only when the disk takes
        // nothing more.
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        // Read before close(), which may overwrite errno.
        const bool full = errno == ENOSPC;
        ::close(fd);
        return full;
    }
    // Removing a filler that does not exist is not an error, so this may be called without fill().
    void free() const { std::filesystem::remove(m_folder / "filler"); }

private:
    TempFolder m_folder;
    bool m_mounted = false;
};

TEST(LaunchJournalTest, MarksMadeOnAFullFileSystemSurviveTheRun)
{
    SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    const auto settingsFile = disk / "settings.json";
    // Each run opens the settings anew, as a relaunched process would; the disk fills after its
    // launch and is freed only after it has ended.
    auto run = [&](bool reachesSteady) {
        auto store = FilePreferencesStore::open(settingsFile);
        // ASSERT_TRUE cannot be used here because the lambda returns a value, hence the check
        // followed by an early return.
        EXPECT_TRUE(store);
        if (!store)
            return J::BeginResult {};
        const J journal(**store, J::recordFileFor(settingsFile));
        const auto begun = journal.begin();
        // begin() has run while there was room; the marks that follow must last without a free
        // block on this disk.
        EXPECT_TRUE(disk.fill());
        if (reachesSteady)
            journal.markSteady();
        journal.markCleanExit();
        // Proves that the settings really could not be saved, so the clean quit seen by the next
        // run did not come from them.
        EXPECT_TRUE((*store)->isFailingToSave());
        disk.free();
        return begun;
    };
    EXPECT_EQ(run(false), (J::BeginResult {J::FirstLaunch {}, false}));
    EXPECT_EQ(run(true), (J::BeginResult {J::Clean {}, false}));
    EXPECT_EQ(run(false), (J::BeginResult {J::Clean {}, false}));
    EXPECT_EQ(run(false), (J::BeginResult {J::Clean {}, false}));
}

TEST(LaunchJournalTest, MarksTouchOnlyTheirOwnKeys)
{
    MemoryPreferencesStore store;
    store.set(true, J::runningKey);
    store.set(std::int64_t {3}, J::startupCrashesKey);
    J journal(store);

    // The steady mark sets its own key and clears the count from 3 to 0, but leaves the running
    // key alone, as the run has not ended.
    journal.markSteady();
    EXPECT_EQ(store.objectForKey(J::steadyKey), PreferenceValue(true));
    EXPECT_EQ(store.objectForKey(J::startupCrashesKey), PreferenceValue(std::int64_t {0}));
    EXPECT_EQ(store.objectForKey(J::runningKey), PreferenceValue(true));

    // A clean quit before the steady mark still forgives the start-up crashes.
    store.set(false, J::steadyKey);
    store.set(std::int64_t {6}, J::startupCrashesKey);
    // The quit clears the running key and leaves the 6 in place. It is the next begin() that sees
    // a clean quit and resets the count to 0.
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
