// A live controller in this process, with the real helper client and poller, driving a fan through
// a real corvane-helper on a simulated SMC; and every fan back on automatic once control ends.
#include <csignal>
#include <functional>
#include <memory>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "app/control/FanController.h"
#include "app/control/HardwarePolling.h"
#include "app/control/HelperClient.h"
#include "app/hardware/HardwarePoller.h"
#include "app/hardware/LiveHardware.h"
#include "csmc/smc.h"
#include "fakes/LineSocketClient.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/SmcsimProcess.h"
#include "fakes/TempFolder.h"
#include "platform/identity/CodeIdentity.h"
#include "platform/settings/MemoryPreferencesStore.h"
#include "fakes/TestPaths.h"
#include "integration/IntegrationPrograms.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

class FanControllerIntegrationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        smcsim = std::make_unique<ChildProcess>(
            std::vector<std::string>{integrationPrograms::smcsimProgram(), "--profile",
                                     testPaths::sourceDir() + "/profiles/two-fan-apple-silicon-laptop.json", "--socket",
                                     smcSocket, "--load", "0", "--writer-uid", std::to_string(::getuid())},
            std::map<std::string, std::string>{}, (folder / "smcsim.err").string());
        ASSERT_TRUE(LineSocketClient(smcSocket).connected()) << TempFolder::read(folder / "smcsim.err");
        ::setenv(SMC_DEVICE_ENV, smcSocket.c_str(), 1);
        smc_set_transport(nullptr, nullptr);

        // The helper trusts exactly this test program, by identifier and file hash.
        char self[4096] = {};
        ASSERT_GT(::readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const auto identity = readCodeIdentityFile(std::string(self) + ".identity");
        ASSERT_TRUE(identity.has_value()) << "the test program's code identity is written at build time";
        requirement = "identifier \"" + identity->identifier + "\" and cdhash H\"" + identity->cdhash + "\"";
        startHelper();
    }

    void TearDown() override
    {
        endController();
        helper.reset();
        smcsim.reset();
        smc_set_transport(nullptr, nullptr);
    }

    void startHelper()
    {
        helper = std::make_unique<ChildProcess>(
            std::vector<std::string>{integrationPrograms::helperProgram(), requirement},
            std::map<std::string, std::string>{{"TAVELIN_HELPER_SOCKET", helperSocket}, {SMC_DEVICE_ENV, smcSocket}},
            (folder / "helper.err").string());
        ASSERT_TRUE(helper->started());
        ASSERT_TRUE(waitUntil([&] { return LineSocketClient(helperSocket, 0ms).connected(); }))
            << TempFolder::read(folder / "helper.err");
    }

    void startController()
    {
        HelperClient::Options options;
        options.enabled = true;
        options.socketPath = helperSocket;
        options.installedPath = helperSocket;
        client = std::make_unique<HelperClient>(main, options);
        poller = std::make_unique<HardwarePollerAdapter>(std::make_unique<HardwarePoller>(
            std::make_unique<LiveHardware>(), main, main.clock(), HardwarePoller::Environment{}));
        FanController::Options controllerOptions;
        controllerOptions.runsHardware = true;
        FanController::Dependencies dependencies {.defaults = defaults,
                                              .helper = *client,
                                              .mainQueue = main,
                                              .clock = main.clock(),
                                              .calendar = *Calendar::inTimeZone("UTC")};
        dependencies.poller = poller.get();
        controller = std::make_unique<FanController>(std::move(dependencies), controllerOptions);
        ASSERT_TRUE(main.runUntil([&] {
            return std::holds_alternative<HelperStateConnected>(controller->helperState());
        })) << TempFolder::read(folder / "helper.err");
    }

    // One tick on virtual time, then real time for the poll and the helper's replies.
    bool tickUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 50; ++i) {
            main.advanceBy(2s);
            if (main.runUntil(condition, 200ms))
                return true;
        }
        return false;
    }

    const Fan& fan(int index) { return controller->liveFans().at(static_cast<std::size_t>(index)); }

    // The controller, its client (closing the connection) and its poller, so the SMC is this
    // thread's to read again.
    void endController()
    {
        controller.reset();
        client.reset();
        poller.reset();
        main.runUntilIdle();
    }

    static double key(const char* name) { return smc_read_number(name); }

    TempFolder folder;
    std::string smcSocket = (folder / "smc.sock").string();
    std::string helperSocket = (folder / "helper.sock").string();
    std::string requirement;
    std::unique_ptr<ChildProcess> smcsim;
    std::unique_ptr<ChildProcess> helper;

    ManualMainQueue main;
    MemoryPreferencesStore defaults;
    std::unique_ptr<HelperClient> client;
    std::unique_ptr<HardwarePollerAdapter> poller;
    std::unique_ptr<FanController> controller;
};

TEST_F(FanControllerIntegrationTest, ConstantSpeedForcesTheFanUntilTheControllerEnds)
{
    startController();
    ASSERT_EQ(controller->liveFans().size(), 2u);
    controller->setModes({{0, FanMode::Constant{3000}}});
    ASSERT_TRUE(tickUntil([&] { return fan(0).isForced && fan(0).targetRPM == 3000; }))
        << TempFolder::read(folder / "helper.err");
    EXPECT_FALSE(fan(1).isForced);
    EXPECT_TRUE(controller->isControllingAnyFan());

    endController();
    EXPECT_TRUE(waitUntil([] { return key("F0Md") == 0 && key("F1Md") == 0 && key("Ftst") == 0; }))
        << "the helper hands a closed connection's fans back";
}

TEST_F(FanControllerIntegrationTest, KilledHelperLeavesNoFanForced)
{
    startController();
    controller->setModes({{0, FanMode::Constant{3000}}, {1, FanMode::Constant{2500}}});
    ASSERT_TRUE(tickUntil([&] { return fan(0).isForced && fan(1).isForced; }));

    helper->signal(SIGKILL);
    helper->wait();
    controller->setModes({{0, FanMode::Constant{3500}}, {1, FanMode::Constant{2500}}});
    ASSERT_TRUE(main.runUntil([&] {
        return std::holds_alternative<HelperStateNotRunning>(controller->helperState());
    })) << "an exchange with no reply marks the helper lost";
    EXPECT_FALSE(controller->isControllingAnyFan());

    // The service manager starts the helper again; it returns what its predecessor forced.
    endController();
    startHelper();
    EXPECT_TRUE(waitUntil([] { return key("F0Md") == 0 && key("F1Md") == 0 && key("Ftst") == 0; }));
}

// A hand-back the SMC will not take (its mode key refuses writes) leaves the fan forced at the
// speed it last had; the controller, and the helper once the controller is gone, run it at its
// maximum instead.
TEST_F(FanControllerIntegrationTest, AFanThatCannotGoBackToAutomaticRunsAtItsMaximum)
{
    startController();
    controller->setModes({{0, FanMode::Constant{2000}}, {1, FanMode::Constant{2000}}});
    ASSERT_TRUE(tickUntil([&] { return fan(0).isForced && fan(1).isForced && fan(0).targetRPM == 2000; }));
    const double maximum = fan(0).maxRPM;

    ASSERT_TRUE(SmcsimProcess::control(smcSocket, "RWRT", 1, "F0Md"));
    ASSERT_TRUE(SmcsimProcess::control(smcSocket, "PRES", 2, "")); // serious: the guard hands both back
    EXPECT_TRUE(tickUntil([&] { return fan(0).targetRPM == maximum && !fan(1).isForced; }))
        << TempFolder::read(folder / "helper.err");
    EXPECT_TRUE(fan(0).isForced);

    // Without a controller the helper keeps trying automatic and leaves the fan at its maximum.
    ASSERT_TRUE(SmcsimProcess::control(smcSocket, "PRES", 4, "")); // pressure follows the model again
    controller->setModes({{0, FanMode::Constant{2000}}});
    ASSERT_TRUE(tickUntil([&] { return fan(0).targetRPM == 2000; }));
    endController();
    EXPECT_TRUE(waitUntil([&] { return key("F0Tg") == maximum; })) << TempFolder::read(folder / "helper.err");
    EXPECT_EQ(key("F0Md"), 1);
    EXPECT_EQ(key("F1Md"), 0);
}

// Fan 1's mode key refuses every write from the start: fan 0 is still controlled, handed back under
// serious thermal pressure, and nothing is left forced once the controller ends.
TEST_F(FanControllerIntegrationTest, AFanThatRefusesItsModeLeavesTheOtherUnderControl)
{
    ASSERT_TRUE(SmcsimProcess::control(smcSocket, "RWRT", 1, "F1Md"));
    startController();
    controller->setModes({{0, FanMode::Constant{2400}}, {1, FanMode::Constant{2400}}});
    ASSERT_TRUE(tickUntil([&] { return fan(0).isForced && fan(0).targetRPM == 2400; }))
        << TempFolder::read(folder / "helper.err");
    EXPECT_FALSE(fan(1).isForced);

    ASSERT_TRUE(SmcsimProcess::control(smcSocket, "PRES", 2, ""));
    EXPECT_TRUE(tickUntil([&] { return !fan(0).isForced; }));
    EXPECT_EQ(key("F0Md"), 0);

    endController();
    EXPECT_TRUE(waitUntil([] { return key("F0Md") == 0 && key("F1Md") == 0 && key("Ftst") == 0; }));
}

// Fan 1 refuses manual mode and is the first fan forced after the unlock, so the helper is patient
// with it (15 s). A preset then gives fan 0 a speed: its command reaches the helper behind fan 1's
// on the one connection and fan 0 runs at that speed within a second.
TEST_F(FanControllerIntegrationTest, AnotherFansSpeedWaitsForNoForcingAttempts)
{
    ASSERT_TRUE(SmcsimProcess::control(smcSocket, "RWRT", 1, "F1Md"));
    startController();
    controller->setModes({{1, FanMode::Constant{3000}}});
    // A few of fan 1's attempts in.
    (void)main.runUntil([] { return false; }, 300ms);
    const auto applied = std::chrono::steady_clock::now();
    controller->setModes({{0, FanMode::Constant{5700}}, {1, FanMode::Constant{3000}}});
    ASSERT_TRUE(tickUntil([&] { return fan(0).isForced && fan(0).targetRPM == 5700; }))
        << TempFolder::read(folder / "helper.err");
    EXPECT_LT(std::chrono::steady_clock::now() - applied, 1s);
    EXPECT_FALSE(fan(1).isForced);
    // Fan 1 is being tried again meanwhile, patiently; quitting does not wait for that either.
    const auto quitting = std::chrono::steady_clock::now();
    EXPECT_TRUE(controller->restoreAutomatic());
    EXPECT_LT(std::chrono::steady_clock::now() - quitting, 5s);
}

TEST_F(FanControllerIntegrationTest, AHelperKilledWhileSpeedsAreSteadyIsNoticed)
{
    startController();
    controller->setModes({{0, FanMode::Constant{3000}}});
    ASSERT_TRUE(tickUntil([&] { return fan(0).isForced && fan(0).targetRPM == 3000; }));
    helper->signal(SIGKILL);
    helper->wait();
    EXPECT_TRUE(tickUntil([&] { return std::holds_alternative<HelperStateNotRunning>(controller->helperState()); }))
        << "nothing needs sending, yet the helper's death shows";
    EXPECT_FALSE(controller->isHardwareControlReady());
}

TEST_F(FanControllerIntegrationTest, AStoppedHelperHoldsTheReturnToAutomaticForSecondsOnly)
{
    startController();
    controller->setModes({{0, FanMode::Constant{3000}}});
    ASSERT_TRUE(tickUntil([&] { return fan(0).isForced; }));
    helper->signal(SIGSTOP);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(controller->restoreAutomatic());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s) << "not two 60 s receive time-outs";
    helper->signal(SIGCONT);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
