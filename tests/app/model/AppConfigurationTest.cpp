#include "app/model/AppConfiguration.h"

#include <gtest/gtest.h>

#include "fakes/TempFolder.h"
#include "platform/Log.h"
#include "platform/json/JsonCodec.h"
#include "platform/settings/FilePreferencesStore.h"
#include "platform/settings/MemoryPreferencesStore.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using json::Json;
using Channel = AppConfiguration::Channel;

// Keeps the expected error lines of the fallback out of the test output.
class QuietLog
{
public:
    QuietLog() { m_previous = Log::setSink(std::make_shared<Discard>()); }
    ~QuietLog() { Log::setSink(m_previous); }

private:
    struct Discard final : LogSink
    {
        void write(LogCategory, LogLevel, std::string_view) override {}
    };
    std::shared_ptr<LogSink> m_previous;
};

std::optional<std::filesystem::path> storeFile(const std::shared_ptr<PreferencesStore>& store)
{
    if (const auto* file = dynamic_cast<const FilePreferencesStore*>(store.get()))
        return file->path().filename();
    return std::nullopt;
}

TEST(AppConfigurationTest, ChannelDecidesHelperAccessAndSettingsStore)
{
    TempFolder folder;
    struct Case
    {
        const char* name;
        Json channelValue; // null: key absent
        Channel channel;
        bool allowsHelper;
        const char* settingsFile;
    };
    const Case cases[] = {
        {"absent", nullptr, Channel::development, false, "com.pellam.corvane.development.json"},
        {"empty", "", Channel::development, false, "com.pellam.corvane.development.json"},
        {"capitalised", "Local", Channel::development, false, "com.pellam.corvane.development.json"},
        {"number", 3, Channel::development, false, "com.pellam.corvane.development.json"},
        {"development", "development", Channel::development, false, "com.pellam.corvane.development.json"},
        {"test", "test", Channel::test, false, "com.pellam.corvane.test.json"},
        {"local", "local", Channel::local, true, "com.pellam.corvane.json"},
        {"beta", "beta", Channel::beta, true, "com.pellam.corvane.beta.json"},
        {"production", "production", Channel::production, true, "com.pellam.corvane.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json info = {{"CFBundleIdentifier", "com.pellam.corvane"}};
        if (!c.channelValue.is_null())
            info["TavelinChannel"] = c.channelValue;
        const AppConfiguration configuration(info);
        EXPECT_EQ(configuration.channel, c.channel);
        EXPECT_EQ(configuration.allowsHelperTransport(), c.allowsHelper);
        EXPECT_EQ(configuration.allowsLoginRegistration(), c.allowsHelper);
        EXPECT_EQ(storeFile(configuration.defaults(folder.path())), c.settingsFile);
        // The views' own preferences are in the standard settings whatever the channel.
        EXPECT_EQ(storeFile(configuration.standardDefaults(folder.path())), "com.pellam.corvane.json");
    }
}

TEST(AppConfigurationTest, BundleNamedLikeItsSuiteUsesTheStandardSettings)
{
    TempFolder folder;
    const AppConfiguration testBuild(
        Json{{"TavelinChannel", "test"}, {"CFBundleIdentifier", "com.pellam.corvane.test"}});
    const AppConfiguration localBuild(
        Json{{"TavelinChannel", "local"}, {"CFBundleIdentifier", "com.pellam.corvane.test"}});
    const auto store = testBuild.defaults(folder.path());
    EXPECT_EQ(store, localBuild.defaults(folder.path())) << "one shared standard store";
    EXPECT_EQ(storeFile(store), "com.pellam.corvane.test.json");
}

TEST(AppConfigurationTest, SettingsSurviveBetweenStoresOfTheSameChannel)
{
    TempFolder folder;
    const AppConfiguration beta(Json{{"TavelinChannel", "beta"}});
    beta.defaults(folder.path())->set(std::string("fahrenheit"), "unit");
    EXPECT_EQ(beta.defaults(folder.path())->stringForKey("unit"), "fahrenheit");
    EXPECT_EQ(AppConfiguration(Json{{"TavelinChannel", "local"}}).defaults(folder.path())->stringForKey("unit"),
              std::nullopt)
        << "channels keep their settings apart";
}

TEST(AppConfigurationTest, UnopenableSettingsFallBackToAnEmptyMemoryStore)
{
    QuietLog quiet;
    TempFolder folder;
    const auto notAFolder = folder.write("config", "a file where the folder should be");
    struct Case
    {
        const char* name;
        Json info;
        std::optional<std::filesystem::path> settingsFolder;
    };
    const Case cases[] = {
        {"folder blocked by a file", {{"TavelinChannel", "beta"}}, notAFolder / "corvane"},
        {"no home folder", {{"TavelinChannel", "production"}}, std::nullopt},
        {"identifier that is no file name",
         {{"TavelinChannel", "local"}, {"CFBundleIdentifier", "../escape"}},
         folder.path()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppConfiguration configuration(c.info);
        const auto store = configuration.defaults(c.settingsFolder);
        const auto* memory = dynamic_cast<const MemoryPreferencesStore*>(store.get());
        ASSERT_NE(memory, nullptr);
        EXPECT_TRUE(memory->values().empty());
        EXPECT_NE(store, configuration.defaults(c.settingsFolder)) << "a new memory store every time";
    }
    EXPECT_EQ(TempFolder::read(notAFolder), "a file where the folder should be");
    EXPECT_FALSE(std::filesystem::exists(folder.path().parent_path() / "escape.json"));
}

TEST(AppConfigurationTest, HttpsUrlAcceptsOnlyPlainHttpsAddresses)
{
    struct Case
    {
        Json value;
        bool accepted;
    };
    const Case cases[] = {
        {"https://example.com/support", true},
        {"https://example.com:8443/feed.json?channel=beta", true},
        {"https://example.com", true},
        {"http://example.com/", false},
        {"HTTPS://example.com/", false},
        {"https://ann@example.com/", false},
        {"https://:secret@example.com/", false},
        {"https://ann:secret@example.com/", false},
        {"https://example.com/#top", false},
        {"https://example.com/#", false},
        {"https:///path", false},
        {"https:example.com", false},
        {"https://exa mple.com/", false},
        {"", false},
        {42, false},
        {Json::array({"https://example.com"}), false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        const auto url = AppConfiguration::httpsURL(c.value);
        EXPECT_EQ(url.has_value(), c.accepted);
        if (url) {
            EXPECT_EQ(url->text, c.value.get<std::string>()) << "the address as given";
        }
    }
}

TEST(AppConfigurationTest, ReadsEveryFieldFromTheDictionary)
{
    const AppConfiguration configuration(Json{
        {"TavelinChannel", "production"},
        {"TavelinSupportURL", "https://example.com/help"},
        {"TavelinTeamIdentifier", ""},
        {"TavelinUpdateFeedURL", "http://example.com/feed"},
        {"TavelinUpdatePublicKey", ""},
        {"TavelinCrashReportServiceURL", "https://reports.example.com"},
        {"TavelinCrashReportProductID", ""},
        {"CFBundleIdentifier", "com.pellam.corvane"},
    });
    EXPECT_EQ(configuration.channel, Channel::production);
    ASSERT_TRUE(configuration.supportURL);
    EXPECT_EQ(configuration.supportURL->host, "example.com");
    EXPECT_EQ(configuration.teamID, "") << "an empty team identifier is present";
    EXPECT_EQ(configuration.updatePublicKey, "");
    EXPECT_EQ(configuration.feedURL, std::nullopt) << "read through the https check";
    ASSERT_TRUE(configuration.crashReportServiceURL);
    EXPECT_EQ(configuration.crashReportProductID, std::nullopt) << "an empty product id is absent";
    EXPECT_EQ(configuration.bundleIdentifier, "com.pellam.corvane");

    const AppConfiguration wrongKinds(Json{{"TavelinTeamIdentifier", 7}, {"TavelinCrashReportProductID", true}});
    EXPECT_EQ(wrongKinds.teamID, std::nullopt);
    EXPECT_EQ(wrongKinds.crashReportProductID, std::nullopt);
    EXPECT_EQ(AppConfiguration(Json::array()), AppConfiguration());
}

TEST(AppConfigurationTest, ProductGroupIsAGroupNameOrNumberOnly)
{
    const std::pair<Json, std::optional<std::string>> cases[] = {
        {"corvane", "corvane"},
        {"_tavelin-users2", "_tavelin-users2"},
        {"991", "991"},
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {7, std::nullopt},
        {"Corvane", std::nullopt},
        {"-corvane", std::nullopt},
        {"2x", std::nullopt},
        {"corvane\" and identifier \"x", std::nullopt},
        {std::string(33, 'a'), std::nullopt},
    };
    for (const auto& [value, expected] : cases) {
        Json info = Json::object();
        if (!value.is_null())
            info["TavelinProductGroup"] = value;
        EXPECT_EQ(AppConfiguration(info).productGroup, expected) << value.dump();
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
