// The README's run sequence as an ordinary user runs it (scripts/run): smcsim taking that user's
// writes, the helper started by that user with the build's own requirement (identifier and cdhash
// of corvane.identity), and the build's application, all of one ordinary uid. Run as root (as CI
// runs), every program runs as uid 65534; run by an ordinary user, as that user.
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "app/control/ControllerSettings.h"
#include "csmc/smc.h"
#include "fakes/LineSocketClient.h"
#include "fakes/TempFolder.h"
#include "fakes/TestPaths.h"
#include "integration/IntegrationPrograms.h"
#include "platform/identity/CodeIdentity.h"
#include "platform/settings/FilePreferencesStore.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class RunAsUserTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (root && !fs::exists("/usr/bin/setpriv"))
            GTEST_SKIP() << "setpriv is needed to run the programs as an ordinary user";
        // The programs, their identities and the profile, copied where any user can read them: the
        // build folder may sit where an ordinary user cannot reach it.
        fs::permissions(folder.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
                                           | fs::perms::others_read | fs::perms::others_exec);
        fs::create_directory(bin);
        const fs::path built = fs::path(integrationPrograms::applicationProgram()).parent_path();
        for (const char* name : {"corvane", "corvane.identity", "Info.json"}) {
            if (fs::exists(built / name))
                fs::copy_file(built / name, bin / name);
        }
        fs::copy_file(integrationPrograms::helperProgram(), bin / "corvane-helper");
        fs::copy_file(integrationPrograms::smcsimProgram(), bin / "smcsim");
        fs::copy_file(testPaths::sourceDir() + "/profiles/two-fan-apple-silicon-laptop.json", profile);
        // The user's own folders: the sockets' and the home with its saved modes, fan 0 at a fixed
        // 3000 rpm, which the application puts back at launch once its helper is connected.
        fs::create_directory(runtime);
        {
            auto store = FilePreferencesStore::open(home / ".config/com.pellam.corvane/com.pellam.corvane.json");
            ASSERT_TRUE(store);
            ASSERT_TRUE(storeModesSetting(**store, {{0, FanMode(FanMode::Constant {3000})}}));
        }
        if (root) {
            for (const auto& path : {runtime, home}) {
                ASSERT_EQ(std::system(("chown -R " + std::to_string(user) + ":" + std::to_string(user) + " '"
                                       + path.string() + "'")
                                          .c_str()),
                          0);
            }
        }
        ::setenv(SMC_DEVICE_ENV, smcSocket.c_str(), 1);
        smc_set_transport(nullptr, nullptr);
    }

    void TearDown() override
    {
        app.reset();
        helper.reset();
        smcsim.reset();
        smc_set_transport(nullptr, nullptr);
    }

    // A program run as `uid` (its own group, no other), or as this process's user when it is not
    // root.
    std::unique_ptr<ChildProcess> runAs(uid_t uid, std::vector<std::string> command,
                                        const std::map<std::string, std::string>& environment, const std::string& log)
    {
        if (root) {
            command.insert(command.begin(), {"/usr/bin/setpriv", "--reuid=" + std::to_string(uid),
                                             "--regid=" + std::to_string(uid), "--clear-groups"});
        }
        return std::make_unique<ChildProcess>(command, environment, (folder / log).string());
    }

    // smcsim taking writes from `writer`, and the helper run as that user with the build's
    // requirement, as scripts/run starts them.
    void startSmcAndHelper(uid_t writer)
    {
        smcsim = runAs(writer,
                       {(bin / "smcsim").string(), "--profile", profile.string(), "--socket", smcSocket, "--load",
                        "0", "--writer-uid", std::to_string(writer)},
                       {}, "smcsim.err");
        ASSERT_TRUE(waitUntil([&] { return LineSocketClient(smcSocket, 0ms).connected(); }))
            << TempFolder::read(folder / "smcsim.err");
        const auto identity = readCodeIdentityFile((bin / "corvane.identity").string());
        ASSERT_TRUE(identity.has_value());
        helper = runAs(writer,
                       {(bin / "corvane-helper").string(),
                        "identifier \"com.pellam.corvane\" and cdhash H\"" + identity->cdhash + "\""},
                       {{"TAVELIN_HELPER_SOCKET", helperSocket},
                        {"TAVELIN_DIAGNOSTIC_REPORTS", (runtime / "helper-reports").string()},
                        {SMC_DEVICE_ENV, smcSocket}},
                       "helper.err");
        ASSERT_TRUE(waitUntil([&] { return LineSocketClient(helperSocket, 0ms).connected(); }))
            << TempFolder::read(folder / "helper.err");
    }

    void startApplication()
    {
        app = runAs(user, {(bin / "corvane").string()},
                    {{"QT_QPA_PLATFORM", "offscreen"},
                     {"HOME", home.string()},
                     {"XDG_CONFIG_HOME", (home / ".config").string()},
                     {"XDG_STATE_HOME", (home / ".local/state").string()},
                     {"XDG_DATA_HOME", (home / ".local/share").string()},
                     {"XDG_CACHE_HOME", (home / ".cache").string()},
                     {"TAVELIN_HELPER_SOCKET", helperSocket},
                     {"TAVELIN_DIAGNOSTIC_REPORTS", (home / "reports").string()},
                     {SMC_DEVICE_ENV, smcSocket}},
                    "app.err");
    }

    std::string logs() const
    {
        return "application:\n" + TempFolder::read(folder / "app.err") + "\nhelper:\n"
            + TempFolder::read(folder / "helper.err");
    }

    static double key(const char* name) { return smc_read_number(name); }

    const bool root = ::geteuid() == 0;
    const uid_t user = root ? 65534 : ::geteuid();
    TempFolder folder;
    fs::path bin = folder / "bin";
    fs::path profile = folder / "profile.json";
    fs::path runtime = folder / "runtime";
    fs::path home = folder / "home";
    std::string smcSocket = (runtime / "smc.sock").string();
    std::string helperSocket = (runtime / "helper.sock").string();
    std::unique_ptr<ChildProcess> smcsim;
    std::unique_ptr<ChildProcess> helper;
    std::unique_ptr<ChildProcess> app;
};

TEST_F(RunAsUserTest, TheHelperTheUserStartsDrivesTheFansForTheBuildsOwnApplication)
{
    startSmcAndHelper(user);
    startApplication();
    EXPECT_TRUE(waitUntil([&] { return key("F0Md") == 1 && key("F0Tg") == 3000; }, 60s)) << logs();
    EXPECT_EQ(TempFolder::read(folder / "helper.err").find("The executable could not be read."), std::string::npos)
        << logs();
    // Quitting hands the fan back.
    app->signal(SIGTERM);
    EXPECT_TRUE(waitUntil([&] { return key("F0Md") == 0; }, 30s)) << logs();
}

// A helper of another ordinary user can neither read nor signal the application's process, so it
// refuses it; the application, told only "DENIED", works out why for its banner.
TEST_F(RunAsUserTest, AHelperOfAnotherUserCannotReadTheApplicationAndItSaysSo)
{
    if (!root)
        GTEST_SKIP() << "needs root to run the helper as another user than the application";
    constexpr uid_t otherUser = 65533;
    ASSERT_EQ(::chown(runtime.c_str(), otherUser, otherUser), 0);
    ASSERT_EQ(::chmod(runtime.c_str(), 0755), 0);
    startSmcAndHelper(otherUser);
    startApplication();
    EXPECT_TRUE(waitUntil(
        [&] {
            return TempFolder::read(folder / "helper.err").find(" uid 65534: ") != std::string::npos;
        },
        60s))
        << logs();
    // Without a journal the application logs to its standard error.
    if (!fs::exists("/run/systemd/journal/socket")) {
        EXPECT_TRUE(waitUntil(
            [&] {
                return TempFolder::read(folder / "app.err")
                           .find("Helper: unauthorized (it cannot read this program's executable)")
                    != std::string::npos;
            },
            30s))
            << logs();
    }
    EXPECT_EQ(key("F0Md"), 0);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
