/*
 * Checks the preferences store that keeps its values in a JSON file. Most tests set values, let go
 * of the store and open the file again, because a store still held for the same path is shared
 * rather than loaded anew. Others put damaged content, folders or leftover files in place before
 * opening, and look at the disk and the captured log afterwards. Forked children play the part of
 * other programs that use the same file.
 */
#include "platform/settings/FilePreferencesStore.h"

#include <cmath>
#include <limits>
#include <functional>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fakes/TempFolder.h"
#include "platform/Log.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

namespace fs = std::filesystem;

// Keeps log messages so that tests can count them and look inside. The mutex covers writes alone;
// tests read and clear the lines directly, so they must do that while nothing else is logging.
class CapturingSink final : public LogSink
{
public:
    void write(LogCategory category, LogLevel level, std::string_view message) override
    {
        std::lock_guard lock(m_mutex);
        lines.push_back({category, level, std::string(message)});
    }
    struct Line
    {
        LogCategory category;
        LogLevel level;
        std::string message;
    };
    std::vector<Line> lines;

private:
    std::mutex m_mutex;
};

class FilePreferencesStoreTest : public testing::Test
{
protected:
    // The sink is global to the process, so the earlier one is kept and put back. The body runs
    // after the members are built, which is why m_log can be passed here.
    FilePreferencesStoreTest() { m_previousSink = Log::setSink(m_log); }
    ~FilePreferencesStoreTest() override { Log::setSink(m_previousSink); }

    // A failed open is recorded as a test failure but does not end the test; the caller then gets
    // null.
    std::shared_ptr<FilePreferencesStore> open(const fs::path& file)
    {
        auto opened = FilePreferencesStore::open(file);
        EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
        return opened ? *opened : nullptr;
    }

    TempFolder m_folder;
    // Built from m_folder, so it has to stay declared after it. The prefs folder does not exist
    // yet, which leaves its creation to the store.
    fs::path m_file = m_folder / "prefs" / "com.pellam.corvane.json";
    std::shared_ptr<CapturingSink> m_log = std::make_shared<CapturingSink>();
    std::shared_ptr<LogSink> m_previousSink;
};

TEST_F(FilePreferencesStoreTest, EveryKindComesBackAsItselfAfterReopening)
{
    // The count is -(2^53 + 1), which would come back as -9007199254740992 if it passed through a
    // double. The document's length of 9 is spelled out because its bytes include a zero: seven
    // characters of text, the zero and 0xFF.
    const PreferenceMap values = {
        {"flag", true},
        {"zero", false},
        {"count", std::int64_t{-9007199254740993}}, // not representable as a double
        {"big", std::numeric_limits<std::int64_t>::max()},
        {"ratio", 0.1},
        {"whole double", 3.0}, // must not come back as an integer
        {"infinite", std::numeric_limits<double>::infinity()},
        {"name", std::string("Quiet “night” — 🌙")},
        {"folder not UTF-8", std::string("/home/ann/T\xE9l\xE9 logs")}, // a Latin-1 folder name
        {"cut short", std::string("caf\xC3")},
        {"document", PreferenceData{std::string("{\"a\":1}\0\xFF", 9)}},
        {"empty bytes", PreferenceData{}},
        {"when", WallTime(std::chrono::nanoseconds(1'700'000'000'123'456'789))},
        {"before 1970", WallTime(std::chrono::nanoseconds(-5))},
    };
    {
        auto store = open(m_file);
        for (const auto& [key, value] : values)
            store->set(value, key);
        // Set and then removed, so the removal must reach the file as well as the memory.
        store->set(std::int64_t{1}, "removed");
        store->set(std::nullopt, "removed");
        store->registerDefaults({{"registered only", true}});
        store->set(std::nan(""), "nan");
    }
    // Every holder gone: the next open reads the file again.
    auto reopened = open(m_file);
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key);
        EXPECT_EQ(reopened->objectForKey(key), value);
    }
    EXPECT_EQ(reopened->objectForKey("removed"), std::nullopt);
    EXPECT_EQ(reopened->objectForKey("registered only"), std::nullopt) << "defaults are never saved";
    // NaN is not equal to itself, so it is kept out of the table above and checked by kind and
    // isnan.
    const auto nan = reopened->objectForKey("nan");
    ASSERT_TRUE(nan && std::holds_alternative<double>(*nan));
    EXPECT_TRUE(std::isnan(std::get<double>(*nan)));
}

TEST_F(FilePreferencesStoreTest, OneSharedStorePerFile)
{
    auto first = open(m_file);
    // The same file spelled in a roundabout way: prefs/./../prefs leads back to prefs. The paths
    // must be normalised before stores are looked up, or two stores would serve one file.
    auto second = open(m_folder / "prefs" / "." / ".." / "prefs" / "com.pellam.corvane.json");
    EXPECT_EQ(first, second);
    // Defaults are not saved, so the second handle can see this one just because both point to the
    // same object.
    first->registerDefaults({{"a", std::int64_t{7}}});
    EXPECT_EQ(second->integerForKey("a"), 7);

    auto other = open(m_folder / "prefs" / "com.pellam.corvane.beta.json");
    EXPECT_NE(first, other);
    EXPECT_EQ(other->objectForKey("a"), std::nullopt);
}

TEST_F(FilePreferencesStoreTest, CreatesAPrivateFolderAndWritesNothingUntilSet)
{
    auto store = open(m_file);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(m_file.parent_path().c_str(), &info), 0);
    // The mask keeps the permission bits alone: the owner may do everything, group and others
    // nothing.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_FALSE(fs::exists(m_file));

    store->set(true, "a");
    EXPECT_TRUE(fs::exists(m_file));
    EXPECT_EQ(fs::directory_iterator(m_file.parent_path())->path(), m_file) << "no temporary file left";
}

TEST_F(FilePreferencesStoreTest, DamagedFileIsSetAsideNeverOverwritten)
{
    // Text that is not JSON, valid JSON whose top level is not an object, and an empty file.
    const std::string damaged[] = {"{not json", "[1, 2]", ""};
    int round = 0;
    for (const auto& contents : damaged) {
        SCOPED_TRACE(contents);
        ++round;
        m_folder.write("prefs/com.pellam.corvane.json", contents);
        m_log->lines.clear();

        // The store lives for one round, so the next open loads the new contents instead of
        // returning a store still held. The folder is kept between rounds, so the copies pile up:
        // .damaged, .damaged-2, .damaged-3.
        auto store = open(m_file);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->objectForKey("a"), std::nullopt);

        // Each damaged copy keeps its own name: the first is ".damaged", later ones are numbered.
        fs::path aside = m_file;
        aside += round == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(round);
        EXPECT_EQ(TempFolder::read(aside), contents);
        EXPECT_FALSE(fs::exists(m_file));
        ASSERT_EQ(m_log->lines.size(), 1u);
        EXPECT_EQ(m_log->lines[0].category, LogCategory::lifecycle);
        EXPECT_EQ(m_log->lines[0].level, LogLevel::error);
        EXPECT_NE(m_log->lines[0].message.find(aside.string()), std::string::npos);
    }
}

TEST_F(FilePreferencesStoreTest, UnreadableEntriesAreCopiedAsideAndEveryOtherEntryIsKept)
{
    // An entry is an object with one known kind and a value that fits it. These break that in
    // turn: an integer written with a fraction part, a bare number, a true fraction, 2^63 (one
    // above the largest 64-bit integer), a number as a bool, bad base64, a double spelled in an
    // unaccepted way, two kinds at once, and an unknown kind.
    const std::string unreadable[] = {
        R"({"integer": 1.0})",
        R"(1)",
        R"({"integer": 1.5})",
        R"({"integer": 9223372036854775808})",
        R"({"bool": 1})",
        R"({"data": "not base64!"})",
        R"({"double": "Infinity"})",
        R"({"string": "x", "bool": true})",
        R"({"colour": "red"})",
    };
    int round = 0;
    for (const auto& entry : unreadable) {
        SCOPED_TRACE(entry);
        ++round;
        // The bad entry comes first, so reading has to go on past it to reach the two good ones.
        const std::string contents = R"({"a": )" + entry + R"(, "preset": {"string": "Quiet"}, "n": {"integer": 4}})";
        m_folder.write("prefs/com.pellam.corvane.json", contents);
        m_log->lines.clear();

        auto store = open(m_file);
        ASSERT_TRUE(store);
        EXPECT_EQ(store->objectForKey("a"), std::nullopt);
        EXPECT_EQ(store->stringForKey("preset"), "Quiet");
        EXPECT_EQ(store->integerForKey("n"), 4);

        fs::path aside = m_file;
        aside += round == 1 ? std::string(".damaged") : ".damaged-" + std::to_string(round);
        // The copy holds the whole original text, so the entry that was dropped can still be found
        // there.
        EXPECT_EQ(TempFolder::read(aside), contents);
        ASSERT_EQ(m_log->lines.size(), 1u);
        EXPECT_EQ(m_log->lines[0].level, LogLevel::error);
        EXPECT_NE(m_log->lines[0].message.find(aside.string()), std::string::npos);
        // Let go of the store first, or the open below would return this one and prove nothing
        // about the file.
        store.reset();
        // The readable entries were written back, so a second launch reads them without complaint.
        m_log->lines.clear();
        auto again = open(m_file);
        EXPECT_EQ(again->stringForKey("preset"), "Quiet");
        EXPECT_TRUE(m_log->lines.empty());
    }
}

TEST_F(FilePreferencesStoreTest, OversizedFileIsSetAside)
{
    // One byte over the limit is enough for the file to be moved away.
    m_folder.write("prefs/com.pellam.corvane.json", std::string(FilePreferencesStore::maxFileBytes + 1, ' '));
    auto store = open(m_file);
    ASSERT_TRUE(store);
    fs::path aside = m_file;
    aside += ".damaged";
    EXPECT_TRUE(fs::exists(aside));
}

TEST_F(FilePreferencesStoreTest, RefusesWhatItCouldNotUseSafely)
{
    m_folder.write("file-not-folder", "x");
    // Calls the store directly because the fixture's open would count the expected error as a test
    // failure.
    const auto inFile = FilePreferencesStore::open(m_folder / "file-not-folder" / "s.json");
    ASSERT_FALSE(inFile);

    // This makes a folder at the very path of the file. It must be refused and left in place, not
    // set aside like a damaged file.
    fs::create_directories(m_file);
    const auto folderAtFile = FilePreferencesStore::open(m_file);
    ASSERT_FALSE(folderAtFile);
    EXPECT_EQ(folderAtFile.error().status, FileStatus::notRegularFile);
    EXPECT_TRUE(fs::is_directory(m_file)) << "nothing was moved or replaced";
}

TEST_F(FilePreferencesStoreTest, FailedSaveKeepsTheValueForTheRunAndLogsOnce)
{
    auto store = open(m_file);
    store->set(true, "a");
    // A folder where the file goes makes every later save fail.
    fs::remove(m_file);
    fs::create_directory(m_file);
    m_log->lines.clear();

    EXPECT_FALSE(store->isFailingToSave());
    // The first failed save logs one line and the second stays quiet, since the store already
    // knows it is failing. The value is still readable from memory.
    store->set(std::int64_t{2}, "b");
    store->set(std::int64_t{3}, "c");
    EXPECT_EQ(store->integerForKey("c"), 3);
    EXPECT_TRUE(store->isFailingToSave());
    ASSERT_EQ(m_log->lines.size(), 1u);
    EXPECT_EQ(m_log->lines[0].level, LogLevel::error);

    // The folder is empty, so remove can delete it and the path is free for a file again.
    fs::remove(m_file);
    store->set(std::int64_t{4}, "d");
    EXPECT_FALSE(store->isFailingToSave());
    // The second line reports the recovery: one message when saving starts to fail and one when it
    // works again.
    ASSERT_EQ(m_log->lines.size(), 2u);
    store.reset();
    auto reopened = open(m_file);
    EXPECT_EQ(reopened->integerForKey("c"), 3) << "the recovered save holds everything set meanwhile";
}

TEST_F(FilePreferencesStoreTest, UsableFromManyThreads)
{
    auto store = open(m_file);
    std::vector<std::thread> threads;
    // The four threads share one store. Thread t writes its own key and reads its neighbour's,
    // with thread 3 reading k0, so reads and writes overlap. One writer per key makes the last
    // value certain: 24, the end of its loop.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 25; ++i) {
                store->set(std::int64_t{i}, "k" + std::to_string(t));
                (void)store->integerForKey("k" + std::to_string((t + 1) % 4));
            }
        });
    for (auto& thread : threads)
        thread.join();
    store.reset();
    auto reopened = open(m_file);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reopened->integerForKey("k" + std::to_string(t)), 24);
}

// Runs `work` in a child process (its own store registry, as another program would have) and
// returns whether it exited cleanly.
bool inOtherProcess(const std::function<bool()>& work)
{
    // The child ends with _exit, which skips exit handlers and does not flush output buffers
    // copied from the parent.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(work() ? 0 : 1);
    int status = 0;
    // A failed fork gives -1 and so returns false, as do a wait that fails, a child ended by a
    // signal and a non-zero exit.
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FilePreferencesStoreTest, TwoProcessesWritingAtOnceKeepEachOthersKeys)
{
    fs::create_directories(m_file.parent_path());
    // Returns the work as a closure with its own copy of the prefix. The store is opened inside
    // it, and so in the child.
    const auto writer = [this](const std::string& prefix) {
        return [this, prefix] {
            auto store = FilePreferencesStore::open(m_file);
            if (!store)
                return false;
            for (int i = 0; i < 20; ++i)
                (*store)->set(std::int64_t{i}, prefix + std::to_string(i));
            return true;
        };
    };
    // Both children are started before either is waited for, so that their writes can overlap. The
    // parent opens the store after both have ended.
    std::vector<pid_t> children;
    for (const char* prefix : {"first.", "second."}) {
        const pid_t child = ::fork();
        if (child == 0)
            ::_exit(writer(prefix)() ? 0 : 1);
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // All 40 keys must be there. If a process saved just its own view of the file, it would drop
    // keys the other had written in the meantime.
    auto store = open(m_file);
    for (const char* prefix : {"first.", "second."})
        for (int i = 0; i < 20; ++i) {
            SCOPED_TRACE(prefix + std::to_string(i));
            EXPECT_EQ(store->objectForKey(prefix + std::to_string(i)), PreferenceValue(std::int64_t{i}));
        }
}

TEST_F(FilePreferencesStoreTest, PicksUpWhatAnotherProcessChanged)
{
    // This store stays open while the child changes the file, so the reads further down must
    // notice the change without a new open.
    auto store = open(m_file);
    store->set(std::string("mine"), "own");
    store->set(std::int64_t{1}, "shared");
    ASSERT_TRUE(inOtherProcess([this] {
        auto other = FilePreferencesStore::open(m_file);
        if (!other || (*other)->stringForKey("own") != "mine")
            return false;
        (*other)->set(std::int64_t{2}, "shared");
        (*other)->set(true, "theirs");
        (*other)->set(std::nullopt, "own");
        return true;
    }));
    EXPECT_EQ(store->integerForKey("shared"), 2);
    EXPECT_TRUE(store->boolForKey("theirs"));
    EXPECT_EQ(store->objectForKey("own"), std::nullopt);

    // This process's next write starts from the file as it is now.
    store->set(std::int64_t{3}, "mineAgain");
    // Released so that the checks read the file: it must hold the child's key next to the one just
    // written.
    store.reset();
    auto reopened = open(m_file);
    EXPECT_TRUE(reopened->boolForKey("theirs"));
    EXPECT_EQ(reopened->integerForKey("mineAgain"), 3);
}

TEST_F(FilePreferencesStoreTest, OpeningRemovesOnlyLeftoversOfInterruptedWrites)
{
    // A leftover is a dot, the file's name, .tmp- and six characters. The kept names each miss by
    // one point: seven characters, another file's name, or no leading dot.
    const std::string stale = "prefs/.com.pellam.corvane.json.tmp-a1B2c3";
    const std::string kept[] = {"prefs/.com.pellam.corvane.json.tmp-a1B2c3d", "prefs/.other.json.tmp-a1B2c3",
                                "prefs/com.pellam.corvane.json.tmp-a1B2c3"};
    m_folder.write(stale, "{");
    for (const auto& name : kept)
        m_folder.write(name, "x");
    auto store = open(m_file);
    EXPECT_FALSE(fs::exists(m_folder / stale));
    for (const auto& name : kept)
        EXPECT_TRUE(fs::exists(m_folder / name)) << name;
}

TEST(FilePreferencesStoreLocationTest, DomainNamesStayInsideTheFolder)
{
    const fs::path folder = "/config/com.pellam.corvane";
    EXPECT_EQ(FilePreferencesStore::fileForDomain(folder, "com.pellam.corvane.beta"),
              folder / "com.pellam.corvane.beta.json");
    // The last name needs its length given, since a plain literal would end at the zero byte and
    // read as the valid name "a".
    const std::string_view bads[] = {"", ".", "..", "../x", "a/b", std::string_view("a\0b", 3)};
    for (const auto bad : bads) {
        SCOPED_TRACE(std::string(bad));
        EXPECT_EQ(FilePreferencesStore::fileForDomain(folder, bad), std::nullopt);
    }
}

TEST(FilePreferencesStoreLocationTest, FolderFollowsTheXdgRules)
{
    struct Case
    {
        const char* xdg;
        const char* home;
        std::optional<fs::path> folder;
    };
    // An unset, empty or relative first value falls back to .config under home. With no absolute
    // home either, there is no folder.
    const Case cases[] = {
        {"/x/config", "/home/u", fs::path("/x/config/com.pellam.corvane")},
        {nullptr, "/home/u", fs::path("/home/u/.config/com.pellam.corvane")},
        {"", "/home/u", fs::path("/home/u/.config/com.pellam.corvane")},
        {"relative/config", "/home/u", fs::path("/home/u/.config/com.pellam.corvane")},
        {nullptr, nullptr, std::nullopt},
        {nullptr, "relative-home", std::nullopt},
    };
    for (const auto& c : cases) {
        // A null pointer must not be turned into a std::string, so unset values get a label for
        // the trace.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(FilePreferencesStore::folderFromEnvironment(c.xdg, c.home), c.folder);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
