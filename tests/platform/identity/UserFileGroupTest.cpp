#include "platform/identity/UserFileGroup.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fakes/TempFolder.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

constexpr uid_t user = 65534;
constexpr gid_t userGroup = 65534;
constexpr uid_t otherUser = 65533;

// A group id no group of this system has, standing in for the product group.
gid_t unusedGroup()
{
    for (gid_t gid = 42420;; ++gid)
        if (::getgrgid(gid) == nullptr)
            return gid;
}

// Runs `body` in a child process that holds the credentials of the setgid application started by
// `user`: real group the user's, effective and saved group (and so the file-system group) the
// product group, no supplementary groups. The child's exit status: 0 when `body` returned true.
int runAsTheApplication(gid_t productGroup, const std::function<bool()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        const bool became = ::setgroups(0, nullptr) == 0 && ::setresgid(userGroup, productGroup, productGroup) == 0 &&
                            ::setresuid(user, user, user) == 0;
        ::_exit(became ? (body() ? 0 : 1) : 2);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class UserFileGroupTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as another user with a group it is not a member of";
        ASSERT_EQ(::chmod(folder.path().c_str(), 0755), 0);
        std::filesystem::create_directory(home);
        ASSERT_EQ(::chown(home.c_str(), user, userGroup), 0);
    }

    // Makes a folder or file of `owner` with the group and mode given (the mode exactly, setgid too).
    void make(const std::filesystem::path& path, bool isFolder, uid_t owner, gid_t group, mode_t mode)
    {
        if (isFolder)
            std::filesystem::create_directory(path);
        else
            folder.write(path.lexically_relative(folder.path()).string(), "x");
        ASSERT_EQ(::chown(path.c_str(), owner, group), 0) << path;
        ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }

    TempFolder folder;
    std::filesystem::path home = folder / "home";
    gid_t product = unusedGroup();
};

// Before the switch a new folder takes the product group; after it, the user's group, also in a
// thread started afterwards. The effective and saved group stay the product group, which the
// helper checks, and the process stays non-dumpable.
TEST_F(UserFileGroupTest, AfterTheSwitchTheProcessAndItsThreadsCreateWithTheUsersGroup)
{
    const auto groupOf = [](const std::filesystem::path& path) {
        struct stat info
        {
        };
        return ::lstat(path.c_str(), &info) == 0 ? info.st_gid : static_cast<gid_t>(-1);
    };
    const int status = runAsTheApplication(product, [&] {
        ::umask(002);
        ::prctl(PR_SET_DUMPABLE, 0);
        if (::mkdir((home / "before").c_str(), 0777) != 0 || !createFilesWithTheUsersGroup())
            return false;
        std::thread([&] {
            ::close(::open((home / "from-a-thread").c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0666));
        }).join();
        gid_t real = 0, effective = 0, saved = 0;
        ::getresgid(&real, &effective, &saved);
        return ::mkdir((home / "after").c_str(), 0777) == 0 && real == userGroup && effective == product &&
               saved == product && ::prctl(PR_GET_DUMPABLE) == 0;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(groupOf(home / "before"), product);
    EXPECT_EQ(groupOf(home / "after"), userGroup);
    EXPECT_EQ(groupOf(home / "from-a-thread"), userGroup);
}

// Credentials are per thread: with a second thread running, nothing is switched (that thread would
// go on creating with the product group), and the caller learns it.
TEST_F(UserFileGroupTest, WithASecondThreadRunningTheGroupIsNotSwitched)
{
    const int status = runAsTheApplication(product, [&] {
        std::thread running([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
        const bool switched = createFilesWithTheUsersGroup();
        running.join();
        gid_t real = 0, effective = 0, saved = 0;
        ::getresgid(&real, &effective, &saved);
        return !switched && static_cast<gid_t>(::setfsgid(static_cast<gid_t>(-1))) == effective;
    });
    EXPECT_EQ(status, 0);
}

// The folders an earlier version left, with what other users of the product group could have
// planted while they were writable by it. The mend runs as the application runs.
TEST_F(UserFileGroupTest, AnEarlierVersionsFoldersAreMendedWithoutFollowingWhatWasPlanted)
{
    const auto outside = folder / "outside";
    make(outside, true, user, product, 0775);
    make(outside / "target", false, user, product, 0664);
    make(outside / "com.pellam.corvane", true, user, product, 0775);

    make(home / ".config", true, user, product, 0775);
    make(home / ".config/com.pellam.corvane", true, user, product, 0775);
    make(home / ".config/com.pellam.corvane/com.pellam.corvane.json", false, user, product, 0664);
    make(home / ".config/com.pellam.corvane/com.pellam.corvane.launch", false, user, userGroup, 0600);
    make(home / ".config/com.pellam.corvane/theirs", true, otherUser, product, 0777);
    make(home / ".config/com.pellam.corvane/theirs/inside", false, user, product, 0664);
    // The user's own link is left as it is; another user's, set aside like that user's folder.
    std::filesystem::create_symlink(outside / "target", home / ".config/com.pellam.corvane/link");
    ASSERT_EQ(::lchown((home / ".config/com.pellam.corvane/link").c_str(), user, product), 0);
    std::filesystem::create_symlink(outside / "target", home / ".config/com.pellam.corvane/com.pellam.corvane.plist");
    ASSERT_EQ(::lchown((home / ".config/com.pellam.corvane/com.pellam.corvane.plist").c_str(), otherUser, product), 0);
    ASSERT_EQ(::mkfifo((home / ".config/com.pellam.corvane/pipe").c_str(), 0664), 0);
    ASSERT_EQ(::chown((home / ".config/com.pellam.corvane/pipe").c_str(), user, product), 0);
    ASSERT_EQ(::chmod((home / ".config/com.pellam.corvane/pipe").c_str(), 0664), 0);
    make(home / ".config/autostart", true, user, product, 0775);
    make(home / ".config/autostart/com.pellam.corvane.desktop", false, user, product, 0664);
    make(home / ".config/autostart/other.desktop", false, user, product, 0664);
    make(home / ".local", true, user, product, 0775);
    // Another user's copy put a link where the data folder was.
    std::filesystem::create_symlink(outside, home / ".local/share");
    make(home / ".local/state", true, user, product, 0775);
    make(home / ".local/state/com.pellam.corvane", true, user, product, 02775);
    make(home / ".local/state/com.pellam.corvane/DiagnosticReports", true, user, product, 0700);
    make(home / ".local/state/com.pellam.corvane/DiagnosticReports/Corvane-1.ips", false, user, product, 0600);
    // Another user's folder in place of the application's own.
    make(home / ".cache", true, user, product, 0775);
    make(home / ".cache/com.pellam.corvane", true, otherUser, product, 0777);

    const int status = runAsTheApplication(product, [&] {
        if (!createFilesWithTheUsersGroup())
            return false;
        auto mend = mendProductGroupLeftovers(userFilePlaces(home.string(), {}, {}, {}, {}), user, userGroup, product);
        std::sort(mend.foreign.begin(), mend.foreign.end());
        const std::vector<std::filesystem::path> setAside{home / ".cache/com.pellam.corvane",
                                                          home / ".config/com.pellam.corvane/com.pellam.corvane.plist",
                                                          home / ".config/com.pellam.corvane/theirs"};
        return mend.foreign == setAside && mend.foreignLeft.empty() && !mend.bounded;
    });
    EXPECT_EQ(status, 0);

    struct Expected
    {
        const char* path;
        gid_t group;
        mode_t mode;
    };
    const Expected expected[] = {
        // Not the application's: the group it gave them goes, the mode stays.
        {"home/.config", userGroup, 0775},
        {"home/.config/autostart", userGroup, 0775},
        {"home/.local", userGroup, 0775},
        {"home/.local/state", userGroup, 0775},
        // The application's own.
        {"home/.config/com.pellam.corvane", userGroup, 0755},
        {"home/.config/com.pellam.corvane/com.pellam.corvane.json", userGroup, 0644},
        {"home/.config/com.pellam.corvane/com.pellam.corvane.launch", userGroup, 0600},
        {"home/.config/autostart/com.pellam.corvane.desktop", userGroup, 0644},
        {"home/.local/state/com.pellam.corvane", userGroup, 0755},
        {"home/.local/state/com.pellam.corvane/DiagnosticReports", userGroup, 0700},
        {"home/.local/state/com.pellam.corvane/DiagnosticReports/Corvane-1.ips", userGroup, 0600},
        // Left alone but for a new name: other users' entries and what they hold. Left alone: the
        // user's pipe (never opened), another program's autostart entry, and whatever a link leads to.
        {"home/.config/com.pellam.corvane/theirs.uid-65533", product, 0777},
        {"home/.config/com.pellam.corvane/theirs.uid-65533/inside", product, 0664},
        {"home/.config/com.pellam.corvane/com.pellam.corvane.plist.uid-65533", product, 0777},
        {"home/.cache", userGroup, 0775},
        {"home/.cache/com.pellam.corvane.uid-65533", product, 0777},
        {"home/.config/com.pellam.corvane/pipe", product, 0664},
        {"home/.config/autostart/other.desktop", product, 0664},
        {"outside", product, 0775},
        {"outside/target", product, 0664},
        {"outside/com.pellam.corvane", product, 0775},
    };
    for (const auto& entry : expected) {
        SCOPED_TRACE(entry.path);
        struct stat info
        {
        };
        ASSERT_EQ(::lstat((folder / entry.path).c_str(), &info), 0);
        EXPECT_EQ(info.st_gid, entry.group);
        EXPECT_EQ(info.st_mode & 07777, entry.mode) << std::oct << (info.st_mode & 07777);
    }
}

// A planted tree deeper or larger than any the application makes is not walked to its end.
TEST_F(UserFileGroupTest, APlantedTreeIsWalkedOnlyToTheBound)
{
    auto deep = home / ".config";
    make(deep, true, user, product, 0775);
    deep /= "com.pellam.corvane";
    for (int level = 0; level < 12; ++level, deep /= "d")
        make(deep, true, user, product, 0775);
    const int status = runAsTheApplication(product, [&] {
        return createFilesWithTheUsersGroup() &&
               mendProductGroupLeftovers(userFilePlaces(home.string(), {}, {}, {}, {}), user, userGroup, product, 10000,
                                         4)
                   .bounded;
    });
    EXPECT_EQ(status, 0);
}

TEST(UserFilePlacesTest, AnAbsoluteXdgFolderWinsAndARelativeOneIsIgnored)
{
    const auto places =
        userFilePlaces("/home/u", std::string("/x/config"), std::string("relative"), std::string(""), std::nullopt);
    ASSERT_EQ(places.places.size(), 5u);
    EXPECT_EQ(places.places[0].base.start, "/x/config");
    EXPECT_TRUE(places.places[0].base.below.empty());
    EXPECT_TRUE(places.places[0].base.startMayBeMended);
    EXPECT_EQ(places.places[1].between, std::vector<std::string>{"autostart"});
    EXPECT_EQ(places.places[1].own, "com.pellam.corvane.desktop");
    EXPECT_EQ(places.places[2].base.start, "/home/u");
    EXPECT_EQ(places.places[2].base.below, (std::vector<std::string>{".local", "share"}));
    EXPECT_FALSE(places.places[2].base.startMayBeMended);
    EXPECT_EQ(places.places[3].base.below, (std::vector<std::string>{".local", "state"}));
    EXPECT_EQ(places.places[4].base.below, std::vector<std::string>{".cache"});
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
