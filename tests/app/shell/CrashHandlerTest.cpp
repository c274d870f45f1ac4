/*
 * Crashes a forked child for real, once through a forbidden memory write and once through abort,
 * and checks what the crash handler leaves on disk. The child installs the handler and dies; the
 * parent collects the wait status, inspects the report folder, then reads the report back through
 * CrashReport::find. Writer and reader are thus tested against each other, with the options set in
 * the child as the values expected in the parent.
 */
#include "app/shell/CrashReport.h"
#include "platform/crash/CrashHandler.h"

#include "fakes/TempFolder.h"
#include "platform/json/JsonCodec.h"

#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Not inlined, so the crashed thread's frames name it.
[[gnu::noinline]] void writeToProtectedPage()
{
    // PROT_NONE maps the page without any access rights, so the store below faults. The volatile
    // cast keeps the compiler from dropping a store whose result nobody reads.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

// Runs `crash` in a child with the handler installed; returns how the child ended.
int crashChild(const std::filesystem::path& folder, void (*crash)())
{
    const pid_t child = fork();
    if (child == 0) {
        CrashHandler::Options options;
        options.process = "Corvane";
        options.folder = folder;
        options.bundleID = "com.pellam.corvane";
        options.appVersion = "1.4.0";
        options.appBuild = "140";
        options.osVersion = "Test OS";
        options.model = "Mac15,3";
        // Both exits use _exit, so the child never returns into the test runner or runs its exit
        // handlers. A failed install ends as a normal exit with code 2, which the caller's
        // WIFSIGNALED check rejects.
        if (!CrashHandler::install(options))
            _exit(2);
        crash();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(CrashHandlerTest, ARealCrashLeavesAReportThatTheReaderFinds)
{
    const struct
    {
        const char* name;
        void (*crash)();
        int signal;
    } cases[] = {
        {"protected page", writeToProtectedPage, SIGSEGV},
        {"abort", [] { std::abort(); }, SIGABRT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const auto folder = temp / "state/com.pellam.corvane/DiagnosticReports";
        // find leaves out a file dated exactly at its bound, so the bound is set a second early to
        // keep the new report strictly after it.
        const WallTime before = std::chrono::system_clock::now() - std::chrono::seconds(1);

        const int status = crashChild(folder, c.crash);
        // The process still dies of its own signal, so its parent sees the real cause.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), c.signal);

        struct stat info {};
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // Counts every entry in the folder, whatever its name. The find call below could not show
        // a leftover, because it passes over names that don't look like reports.
        std::size_t files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            ++files;
            EXPECT_EQ(entry.path().extension(), ".ips");
            ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0600u);
        }
        EXPECT_EQ(files, 1u) << "no partial file is left behind";

        const auto reports = CrashReport::find(before, {folder}, "com.pellam.corvane", "/home/nobody", 5);
        ASSERT_EQ(reports.size(), 1u);
        const CrashReport& report = reports[0];
        EXPECT_EQ(report.id.rfind("Corvane-", 0), 0u);
        EXPECT_EQ(report.appVersion, "1.4.0");
        EXPECT_EQ(report.appBuild, "140");
        EXPECT_EQ(report.osVersion, "Test OS");
        EXPECT_EQ(report.model, "Mac15,3");

        const auto summary = json::parse(report.summary);
        ASSERT_TRUE(summary);
        EXPECT_EQ((*summary)["exception"]["signal"], c.signal == SIGSEGV ? "SIGSEGV" : "SIGABRT");
        EXPECT_EQ((*summary)["termination"]["code"], c.signal);
        EXPECT_EQ((*summary)["faultingThread"], 0);
        const auto& thread = (*summary)["threads"][0];
        EXPECT_EQ(thread["triggered"], true);
        ASSERT_GE(thread["frames"].size(), 2u);
        EXPECT_TRUE(thread["frames"][0].contains("imageIndex"));
        // The test program itself is among the images the frames point into.
        bool sawTestProgram = false;
        for (const auto& image : (*summary)["images"])
            sawTestProgram = sawTestProgram || image["name"] == "tavelin_app_tests";
        EXPECT_TRUE(sawTestProgram) << report.summary;
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
