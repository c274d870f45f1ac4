#include "app/shell/ApplicationControllerFactory.h"

#include <gtest/gtest.h>

#include "app/shell/FixtureHelper.h"
#include "fakes/ManualMainQueue.h"
#include "platform/settings/MemoryPreferencesStore.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

ApplicationControllerFactory::Environment environment(ManualMainQueue& main,
                                                      AppConfiguration::Channel channel,
                                                      std::optional<std::string> fixtureValue)
{
    ApplicationControllerFactory::Environment result;
    result.mainQueue = &main;
    result.clock = &main.clock();
    result.configuration.channel = channel;
    result.environmentVariable = [fixtureValue](const char* name) -> std::optional<std::string> {
        if (std::string(name) == ApplicationControllerFactory::fixtureVariable)
            return fixtureValue;
        return std::nullopt;
    };
    return result;
}

TEST(ApplicationControllerFactoryTest, FixtureOnlyInTheTestChannelWithTheVariableSet)
{
    ManualMainQueue main;
    using Channel = AppConfiguration::Channel;
    EXPECT_TRUE(ApplicationControllerFactory::usesFixture(environment(main, Channel::test, "")));
    EXPECT_TRUE(ApplicationControllerFactory::usesFixture(environment(main, Channel::test, "0")));
    EXPECT_FALSE(ApplicationControllerFactory::usesFixture(environment(main, Channel::test, std::nullopt)));
    EXPECT_FALSE(ApplicationControllerFactory::usesFixture(environment(main, Channel::production, "1")));
    EXPECT_FALSE(ApplicationControllerFactory::usesFixture(environment(main, Channel::development, "1")));
}

TEST(ApplicationControllerFactoryTest, FixtureControllerRunsFromMemoryWithTheHelperConnected)
{
    ManualMainQueue main;
    auto composition = ApplicationControllerFactory::make(environment(main, AppConfiguration::Channel::test, ""));
    ASSERT_TRUE(composition->isFixture);
    FanController& controller = *composition->controller;
    EXPECT_EQ(controller.helperState(), HelperState(HelperStateChecking {})) << "the version reply is posted";
    main.runUntilIdle();
    EXPECT_EQ(controller.helperState(), HelperState(HelperStateConnected {}));
    ASSERT_EQ(controller.liveFans().size(), 1u);
    EXPECT_EQ(controller.liveFans()[0].name, "Example Fan");
    ASSERT_EQ(controller.liveSensors().size(), 2u);
    EXPECT_EQ(controller.liveSensors()[1].name, "GPU Average (fixture)");
    EXPECT_EQ(controller.journal(), nullptr);
    EXPECT_FALSE(controller.isControlSuspended());

    controller.apply(Preset::fullBlast(), true);
    main.runUntilIdle();
    EXPECT_EQ(controller.modes().at(0), FanMode(FanMode::Constant {6000}));
    EXPECT_FALSE(controller.lastError());
    auto* store = dynamic_cast<MemoryPreferencesStore*>(composition->defaults.get());
    ASSERT_NE(store, nullptr);
    EXPECT_FALSE(store->objectForKey("session.running")) << "a fixture run leaves no launch mark";
}

TEST(ApplicationControllerFactoryTest, FixtureHelperAnswersOKAndRefusesInstallation)
{
    ManualMainQueue main;
    FixtureHelper helper(main);
    std::vector<std::string> replies;
    helper.send("VERSION", [&](std::optional<std::string> reply) { replies.push_back(reply.value_or("none")); });
    helper.send("SET 0 3000", [&](std::optional<std::string> reply) { replies.push_back(reply.value_or("none")); });
    EXPECT_TRUE(replies.empty()) << "never inside send()";
    main.runUntilIdle();
    EXPECT_EQ(replies, (std::vector<std::string> {"OK 2", "OK"}));
    EXPECT_EQ(helper.sendSync("VERSION"), "OK");
    EXPECT_TRUE(helper.isInstalled());
    EXPECT_EQ(helper.install().error(), "Helper access is disabled in this isolated development/test build.");
    EXPECT_EQ(helper.uninstall().error(), FixtureHelper::isolatedBuildText);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
