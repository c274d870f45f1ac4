#include "platform/identity/ProcessIntegrity.h"

#include "fakes/TempFolder.h"
#include "platform/identity/ExecutableHashCache.h"
#include "platform/identity/SelfProtection.h"
#include "platform/identity/SocketOwnership.h"

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(ProcessIntegrityTest, ReadsMapsAndStatusTexts)
{
    // A program that is not position-independent sits low, where maps pads its addresses.
    const std::string maps = "00400000-00423000 r-xp 00000000 08:01 77     /usr/bin/python3.11\n"
                             "55d0c0a00000-55d0c0a02000 r--p 00000000 08:01 1234   /usr/bin/true\n"
                             "55d0c0a02000-55d0c0a06000 r-xp 00002000 08:01 1234   /usr/bin/true\n"
                             "7f00aa000000-7f00aa001000 rwxp 00000000 00:00 0 \n"
                             "7f00ab000000-7f00ab001000 r-xp 00000000 00:05 99     /memfd:x (deleted)\n"
                             "7ffd1e3f0000-7ffd1e3f2000 r-xp 00000000 00:00 0      [vdso]\n";
    const auto mappings = executableMappings(maps);
    ASSERT_TRUE(mappings.has_value());
    EXPECT_EQ(*mappings, (std::vector<ExecutableMapping> {
                             {"400000-423000", "/usr/bin/python3.11", true, "08:01", 77},
                             {"55d0c0a02000-55d0c0a06000", "/usr/bin/true", true, "08:01", 1234},
                             {"7f00aa000000-7f00aa001000", "", false, "00:00", 0},
                             {"7f00ab000000-7f00ab001000", "/memfd:x (deleted)", true, "00:05", 99},
                             {"7ffd1e3f0000-7ffd1e3f2000", "[vdso]", false, "00:00", 0},
                         }));
    for (const char* broken : {"55d0c0a02000 r-xp 0 08:01 12 /x\n", "1-2 r-xp 0 08:01 twelve /x\n", "1-2 rx 0 08:01 1\n",
                               "-2 r-xp 0 08:01 1 /x\n", "1-2g r-xp 0 08:01 1 /x\n"})
        EXPECT_FALSE(executableMappings(broken).has_value()) << broken;

    EXPECT_EQ(tracerPid("Name:\tx\nTracerPid:\t0\nUid:\t0\n"), 0);
    EXPECT_EQ(tracerPid("Name:\tx\nTracerPid:\t4242\nUid:\t0\n"), 4242);
    EXPECT_EQ(tracerPid("Name:\tx\nTracerPid:\tmany\n"), std::nullopt);
    EXPECT_EQ(tracerPid("Name:\tTracerPid:\t0\n"), std::nullopt);
    EXPECT_EQ(effectiveUid("Name:\tx\nUid:\t1000\t65534\t1000\t1000\n"), 65534U);
    EXPECT_EQ(effectiveUid("Name:\tx\nUid:\t1000\n"), std::nullopt);
    EXPECT_EQ(processGroups("Name:\tx\nGid:\t1000\t4242\t4241\t4242\n"), (ProcessGroups {1000, 4242, 4241}));
    EXPECT_EQ(processGroups("Name:\tx\nGid:\t1000\t4242\n"), std::nullopt);
}

// The auxiliary vector as the kernel writes it: pairs of native words up to a pair of type 0.
TEST(ProcessIntegrityTest, ReadsSecureModeFromTheAuxiliaryVector)
{
    const auto auxv = [](std::vector<unsigned long> words) {
        return std::string(reinterpret_cast<const char*>(words.data()), words.size() * sizeof(unsigned long));
    };
    constexpr unsigned long atSecure = 23;
    constexpr unsigned long atUid = 11;
    struct Case
    {
        std::string name;
        std::string text;
        std::optional<bool> secure;
    };
    const Case cases[] = {
        {"secure", auxv({atUid, 65534, atSecure, 1, 0, 0}), true},
        {"not secure", auxv({atUid, 65534, atSecure, 0, 0, 0}), false},
        {"no such entry", auxv({atUid, 65534, 0, 0}), std::nullopt},
        {"an entry after the end", auxv({atUid, 65534, 0, 0, atSecure, 1}), std::nullopt},
        {"no end", auxv({atUid, 65534, atSecure, 1}), std::nullopt},
        {"cut short", auxv({atSecure, 1, 0, 0}).substr(0, 3 * sizeof(unsigned long) + 4), std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(secureExecution(c.text), c.secure) << c.name;
    // This program's own, as the kernel wrote it.
    const int self = ::open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto own = readProcText(self, "auxv", 4096);
    ::close(self);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(secureExecution(*own), ::getauxval(AT_SECURE) != 0);
}

// This test program runs from root's files, so it passes; each case then maps one piece of code
// from somewhere else into it, which must cost it the trust.
TEST(ProcessIntegrityTest, EveryExecutableMappingMustBeAFileNoOtherUserCouldWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "reading map_files needs root";
    TempFolder folder;
    const int self = ::open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(self, 0);
    ASSERT_TRUE(checkProcessIntegrity(self, 0).has_value());

    const auto codeFile = [&](const std::string& name, uid_t owner, mode_t mode) {
        const auto path = folder.write(name, std::string(4096, '\xc3'));
        EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    };
    struct Case
    {
        std::string name;
        std::function<void*()> map;
        bool trusted;
        uid_t trustedOwner = 0;
    };
    const auto mapFile = [](const std::filesystem::path& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        void* at = ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
        ::close(fd);
        return at;
    };
    const Case cases[] = {
        {"root's read-only file", [&] { return mapFile(codeFile("root", 0, 0755)); }, true},
        {"another user's file", [&] { return mapFile(codeFile("user", 65534, 0755)); }, false},
        {"the helper's own user's file", [&] { return mapFile(codeFile("own", 65534, 0755)); }, true, 65534},
        {"root's file the group may write", [&] { return mapFile(codeFile("group", 0, 0775)); }, false},
        {"root's file anyone may write", [&] { return mapFile(codeFile("world", 0, 0757)); }, false},
        {"anonymous memory",
         [] { return ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); }, false},
    };
    // A memo of earlier checks (as a connection's re-checks keep one) must not hide a new mapping.
    MappingMemo memo;
    ASSERT_TRUE(checkProcessIntegrity(self, 0, {}, &memo).has_value());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        void* mapped = c.map();
        ASSERT_NE(mapped, MAP_FAILED);
        const auto checked = checkProcessIntegrity(self, c.trustedOwner);
        const auto remembered = checkProcessIntegrity(self, c.trustedOwner, {}, &memo);
        const auto again = checkProcessIntegrity(self, c.trustedOwner, {}, &memo);
        ::munmap(mapped, 4096);
        EXPECT_EQ(remembered.has_value(), checked.has_value());
        EXPECT_EQ(again.has_value(), checked.has_value());
        if (c.trusted)
            EXPECT_TRUE(checked.has_value());
        else
            EXPECT_EQ(checked.error(), CodeIdentityError::untrustedMapping);
    }
    EXPECT_TRUE(checkProcessIntegrity(self, 0).has_value());
    ::close(self);
}

// A helper that an ordinary user starts may not open map_files: it finds each mapped file by its
// name and takes it only when it is the very file mapped. Checker and checked run as one ordinary
// user (uid 65534 when this test runs as root), the checked one dumpable, as a build is.
TEST(ProcessIntegrityTest, WithoutMapFilesEachMappedFileIsFoundByItsName)
{
    TempFolder folder;
    std::filesystem::permissions(folder.path(), std::filesystem::perms::owner_all
                                                    | std::filesystem::perms::group_read
                                                    | std::filesystem::perms::group_exec
                                                    | std::filesystem::perms::others_read
                                                    | std::filesystem::perms::others_exec);
    const bool root = ::geteuid() == 0;
    const uid_t user = root ? 65534 : ::geteuid();
    const auto becomeUser = [&] {
        return !root
            || (::setresgid(user, user, user) == 0 && ::setresuid(user, user, user) == 0
                && ::prctl(PR_SET_DUMPABLE, 1) == 0);
    };
    const auto codeFile = [&](const std::string& name, mode_t mode) {
        const auto path = folder.write(name, std::string(4096, '\xc3'));
        EXPECT_EQ(::chown(path.c_str(), user, user), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path;
    };
    struct Case
    {
        std::string name;
        std::filesystem::path file;
        std::function<void(const std::filesystem::path&)> afterMapping;
        bool trusted;
    };
    const Case cases[] = {
        {"the user's own file", codeFile("own", 0755), {}, true},
        {"a file anyone may write", codeFile("world", 0757), {}, false},
        {"a file put in its place after it was mapped", codeFile("replaced", 0755),
         [&](const std::filesystem::path& path) { std::filesystem::rename(codeFile("other", 0755), path); }, false},
        {"a file removed after it was mapped", codeFile("removed", 0755),
         [](const std::filesystem::path& path) { std::filesystem::remove(path); }, false},
    };
    constexpr int outOfReach = 77;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t target = ::fork();
        if (target == 0) {
            const int fd = ::open(c.file.c_str(), O_RDONLY | O_CLOEXEC);
            void* at = ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
            const bool ok = at != MAP_FAILED && becomeUser();
            (void)!::write(ready[1], ok ? "y" : "n", 1);
            ::pause();
            ::_exit(0);
        }
        ASSERT_GT(target, 0);
        char mapped = 0;
        ASSERT_EQ(::read(ready[0], &mapped, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        if (c.afterMapping)
            c.afterMapping(c.file);
        const pid_t checker = ::fork();
        if (checker == 0) {
            if (!becomeUser())
                ::_exit(100);
            // The test program's own folder must be reachable by the user, as a build's is.
            char self[4096] = {};
            if (::readlink("/proc/self/exe", self, sizeof self - 1) <= 0 || ::open(self, O_PATH | O_CLOEXEC) < 0)
                ::_exit(outOfReach);
            const std::string path = "/proc/" + std::to_string(target);
            const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir < 0)
                ::_exit(101);
            const auto checked = checkProcessIntegrity(dir, ::geteuid());
            ::_exit(checked ? 0 : 1 + static_cast<int>(checked.error()));
        }
        int status = -1;
        EXPECT_EQ(::waitpid(checker, &status, 0), checker);
        ::kill(target, SIGKILL);
        ::waitpid(target, nullptr, 0);
        ASSERT_EQ(mapped, 'y');
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == outOfReach)
            GTEST_SKIP() << "the test program's folder is out of reach of uid " << user;
        EXPECT_EQ(WEXITSTATUS(status), c.trusted ? 0 : 1 + static_cast<int>(CodeIdentityError::untrustedMapping));
    }
}

// Forks a child that runs `setUp` and then waits, checks the child as the helper would (with
// `isRequiredGroup` for the group it must hold), and ends it. Gives whether the set-up succeeded
// and the check's verdict.
template <class SetUp> auto checkChild(SetUp setUp, const GroupPolicy& isRequiredGroup = {})
{
    int ready[2];
    EXPECT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const char done = setUp() ? 'y' : 'n';
        (void)!::write(ready[1], &done, 1);
        ::pause();
        ::_exit(0);
    }
    EXPECT_GT(child, 0);
    char done = 0;
    EXPECT_EQ(::read(ready[0], &done, 1), 1);
    const std::string path = "/proc/" + std::to_string(child);
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto checked = checkProcessIntegrity(dir, 0, isRequiredGroup);
    ::close(dir);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    return std::pair {done == 'y', checked};
}

// A process that moved into a namespace of its own is refused, whichever namespace it is.
TEST(ProcessIntegrityTest, ProcessInANamespaceOfItsOwnIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a mount namespace of its own needs root";
    for (const int kind : {0, CLONE_NEWUSER, CLONE_NEWNS}) {
        SCOPED_TRACE(kind);
        const auto [moved, checked] = checkChild([kind] { return kind == 0 || ::unshare(kind) == 0; });
        ASSERT_TRUE(moved);
        if (kind == 0)
            EXPECT_TRUE(checked.has_value());
        else
            EXPECT_EQ(checked.error(), CodeIdentityError::foreignNamespace);
    }
}

// A re-check reads through what its memo keeps open: what happens to the process after the memo
// was made must show all the same.
TEST(ProcessIntegrityTest, MemoOfAnUntracedProcessSeesATracerAttachLaterAndItsEnd)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    const std::string path = "/proc/" + std::to_string(child);
    const int dir = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // As the helper of this program's own user checks it.
    const uid_t owner = ::geteuid();
    MappingMemo memo;
    const auto before = checkProcessIntegrity(dir, owner, {}, &memo);
    const bool attached = ::ptrace(PTRACE_SEIZE, child, nullptr, nullptr) == 0;
    const auto traced = checkProcessIntegrity(dir, owner, {}, &memo);
    if (attached)
        ::ptrace(PTRACE_DETACH, child, nullptr, nullptr);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    const auto gone = checkProcessIntegrity(dir, owner, {}, &memo);
    ::close(dir);
    EXPECT_TRUE(before.has_value());
    ASSERT_TRUE(attached);
    EXPECT_EQ(traced.error(), CodeIdentityError::traced);
    EXPECT_EQ(gone.error(), CodeIdentityError::processChanged);
}

// A child that asked to be traced by this process.
TEST(ProcessIntegrityTest, TracedProcessIsRefused)
{
    const auto [traced, checked] = checkChild([] { return ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0; });
    ASSERT_TRUE(traced);
    EXPECT_EQ(checked.error(), CodeIdentityError::traced);
}

// Two processes of one ordinary user: the second may attach to the first only while the first
// has not made itself non-dumpable. A root helper trusts neither (the kernel did not start either
// setgid); a helper of that same user trusts both, since the user could attach to it as well.
TEST(ProcessIntegrityTest, NonDumpableProcessCannotBeAttachedByItsUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run both processes as another user";
    for (const bool protect : {false, true}) {
        SCOPED_TRACE(protect ? "non-dumpable" : "dumpable");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t target = ::fork();
        if (target == 0) {
            // Changing user made it non-dumpable already; an ordinary start of a program does not.
            // The pipe moves to standard output, which the protection keeps open.
            const bool ok = ::dup2(ready[1], STDOUT_FILENO) == STDOUT_FILENO && ::setresgid(65534, 65534, 65534) == 0
                && ::setresuid(65534, 65534, 65534) == 0 && ::prctl(PR_SET_DUMPABLE, 1) == 0
                && (!protect || (protectProcessAtStart(true) && ::fcntl(ready[0], F_GETFD) == -1));
            (void)!::write(STDOUT_FILENO, ok ? "y" : "n", 1);
            ::pause();
            ::_exit(0);
        }
        char started = 0;
        ASSERT_EQ(::read(ready[0], &started, 1), 1);
        ASSERT_EQ(started, 'y');
        const pid_t attacker = ::fork();
        if (attacker == 0) {
            const bool attached = ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0
                && ::ptrace(PTRACE_ATTACH, target, nullptr, nullptr) == 0;
            ::_exit(attached ? 0 : 1);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(attacker, &status, 0), attacker);
        // The helper's view, running as that user (no group needed).
        const std::string folder = "/proc/" + std::to_string(target);
        const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const auto checked = checkProcessIntegrity(dir, 65534);
        // As root: an ordinary user's process the kernel did not start setgid to the required
        // group was exposed to its user until it protected itself, whatever group it names.
        const auto withoutGroup = checkProcessIntegrity(dir, 0);
        const auto otherGroup = checkProcessIntegrity(dir, 0, [](gid_t) { return false; });
        const auto ownGroup = checkProcessIntegrity(dir, 0, [](gid_t gid) { return gid == 65534; });
        ::close(dir);
        EXPECT_TRUE(checked.has_value());
        EXPECT_EQ(withoutGroup.error(), CodeIdentityError::groupUnmet);
        EXPECT_EQ(otherGroup.error(), CodeIdentityError::groupUnmet);
        EXPECT_EQ(ownGroup.error(), CodeIdentityError::notStartedSetgid);
        ::kill(target, SIGKILL);
        ::waitpid(target, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        EXPECT_EQ(WEXITSTATUS(status), protect ? 1 : 0);
    }
}

// An ordinary user's process that holds the required group without the kernel having started it
// setgid: with the group as its real one too, or as effective and saved group with secure mode
// off (root gave it the group here; nobody else can). Neither is trusted, nor is one that holds
// the group only in part.
TEST(ProcessIntegrityTest, GroupPeerMustHaveBeenStartedSetgid)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a process the group";
    constexpr gid_t group = 4242;
    struct Case
    {
        gid_t real;
        gid_t effective;
        gid_t saved;
        CodeIdentityError refusal;
    };
    const Case cases[] = {
        {65534, group, group, CodeIdentityError::notStartedSetgid},
        {group, group, group, CodeIdentityError::notStartedSetgid},
        {65534, group, 65534, CodeIdentityError::groupUnmet},
        {65534, 65534, group, CodeIdentityError::groupUnmet},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.real) + " " + std::to_string(c.effective) + " " + std::to_string(c.saved));
        const auto [ready, checked] = checkChild(
            [&c] {
                return ::setgroups(0, nullptr) == 0 && ::setresgid(c.real, c.effective, c.saved) == 0
                    && ::setresuid(65534, 65534, 65534) == 0 && ::prctl(PR_SET_DUMPABLE, 0) == 0;
            },
            [](gid_t gid) { return gid == group; });
        ASSERT_TRUE(ready);
        ASSERT_FALSE(checked.has_value());
        EXPECT_EQ(checked.error(), c.refusal);
    }
}

// The kernel's rule for reading another process's /proc files, which decides whether a helper can
// check a client at all.
TEST(SelfProtectionTest, AReaderWithoutTheTraceRightReadsOnlyADumpableProcessOfItsOwnIds)
{
    constexpr uid_t user = 1001;
    constexpr gid_t group = 1001;
    constexpr gid_t productGroup = 998;
    const auto makeAccess = [](bool mayTrace, uid_t readerUid, gid_t readerGid, gid_t effectiveGroup, bool dumpable) {
        ProcessReadAccess access;
        access.readerUid = readerUid;
        access.readerGid = readerGid;
        access.readerMayTrace = mayTrace;
        access.uids[0] = access.uids[1] = access.uids[2] = user;
        access.gids[0] = group;
        access.gids[1] = access.gids[2] = effectiveGroup;
        access.dumpable = dumpable;
        return access;
    };
    struct Case
    {
        std::string name;
        ProcessReadAccess access;
        bool readable;
    };
    const Case cases[] = {
        {"its own user's helper, a dumpable build", makeAccess(false, user, group, group, true), true},
        {"its own user's helper, a non-dumpable build", makeAccess(false, user, group, group, false), false},
        {"its own user's helper, the setgid copy", makeAccess(false, user, group, productGroup, false), false},
        {"its own user's helper, the setgid copy left dumpable", makeAccess(false, user, group, productGroup, true), false},
        {"another user's helper", makeAccess(false, 1002, 1002, group, true), false},
        {"a root helper", makeAccess(true, 0, 0, productGroup, false), true},
        {"a root helper without the trace right", makeAccess(false, 0, 0, group, true), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mayReadProcess(c.access), c.readable) << c.name;
}

// This process as its own helper's client, over a socket pair: started as the application starts
// outside secure mode it stays readable to its own user; non-dumpable, it is not (unless the
// reader may trace, as root may).
TEST(SelfProtectionTest, OutsideSecureModeTheApplicationStaysReadableToItsOwnUsersHelper)
{
    const pid_t child = ::fork();
    if (child == 0) {
        if (::geteuid() == 0 && (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(10);
        // Changing user made it non-dumpable; a program's ordinary start does not.
        if (::prctl(PR_SET_DUMPABLE, 1) != 0 || !protectProcessAtStart(false) || ::prctl(PR_GET_DUMPABLE) != 1)
            ::_exit(11);
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
            ::_exit(12);
        if (peerMayReadThisProcess(pair[0]) != true)
            ::_exit(13);
        if (::prctl(PR_SET_DUMPABLE, 0) != 0 || peerMayReadThisProcess(pair[0]) != false)
            ::_exit(14);
        ::_exit(0);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SocketOwnershipTest, FindsWhoHoldsTheOtherEndOfAConnection)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    struct stat other {};
    ASSERT_EQ(::fstat(pair[1], &other), 0);
    const auto peer = peerSocketInode(pair[0]);
    ASSERT_TRUE(peer.has_value());
    EXPECT_EQ(*peer, other.st_ino);
    const int self = ::open("/proc/self", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_TRUE(processHoldsSocket(self, *peer));
    // Held only on standard input: inherited, so not counted.
    const int savedInput = ::dup(STDIN_FILENO);
    ASSERT_EQ(::dup2(pair[1], STDIN_FILENO), STDIN_FILENO);
    ::close(pair[1]);
    EXPECT_FALSE(processHoldsSocket(self, *peer));
    ASSERT_EQ(::dup2(savedInput, STDIN_FILENO), STDIN_FILENO);
    ::close(savedInput);
    EXPECT_FALSE(processHoldsSocket(self, *peer));
    ::close(self);
    ::close(pair[0]);

    const int notASocket = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(peerSocketInode(notASocket), std::nullopt);
    ::close(notASocket);
}

TEST(ExecutableHashCacheTest, RemembersAFileUntilItChanges)
{
    TempFolder folder;
    const auto path = folder.write("program", "first");
    ExecutableHashCache cache(2);
    const auto hashOf = [&] {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info {};
        ::fstat(fd, &info);
        auto hash = cache.hashOf(fd, info);
        ::close(fd);
        return std::make_pair(info, hash);
    };
    const auto [info, first] = hashOf();
    ASSERT_TRUE(first.has_value());
    // Served from the cache: a planted entry for the same file comes back as it is.
    cache.insert(info, "planted");
    EXPECT_EQ(hashOf().second, "planted");

    // Rewritten in place with the same size and the old modification time: the change time moves.
    const timespec times[2] = {info.st_atim, info.st_mtim};
    folder.write("program", "other");
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    const auto [changedInfo, changed] = hashOf();
    ASSERT_TRUE(changed.has_value());
    EXPECT_NE(*changed, "planted");
    EXPECT_NE(*changed, *first);

    // Bounded: two newer files push the oldest out.
    struct stat a = changedInfo;
    struct stat b = changedInfo;
    a.st_ino += 1;
    b.st_ino += 2;
    cache.insert(a, "a");
    cache.insert(b, "b");
    EXPECT_EQ(cache.find(changedInfo), std::nullopt);
    EXPECT_EQ(cache.find(b), "b");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
