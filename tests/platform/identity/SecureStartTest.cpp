#include "platform/identity/SecureStart.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Saves the variables a test changes and puts them back.
class SavedEnvironment
{
public:
    explicit SavedEnvironment(std::vector<std::string> names)
        : m_names(std::move(names))
    {
        for (const auto& name : m_names) {
            const char* value = ::getenv(name.c_str());
            m_values.push_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~SavedEnvironment()
    {
        for (std::size_t i = 0; i < m_names.size(); ++i) {
            if (m_values[i])
                ::setenv(m_names[i].c_str(), m_values[i]->c_str(), 1);
            else
                ::unsetenv(m_names[i].c_str());
        }
    }

private:
    std::vector<std::string> m_names;
    std::vector<std::optional<std::string>> m_values;
};

TEST(SecureStartTest, SecureModeClearsWhatLoadsCodeAndRegularExpressionsNeverCompile)
{
    const std::vector<std::string> loading {"QT_PLUGIN_PATH", "QT_QPA_PLATFORM_PLUGIN_PATH", "QT_QPA_PLATFORMTHEME",
                                            "QT_STYLE_OVERRIDE", "QT_IM_MODULE", "GTK_MODULES", "GIO_EXTRA_MODULES"};
    std::vector<std::string> touched = loading;
    touched.insert(touched.end(), {"QT_ENABLE_REGEXP_JIT", "HOME", "QT_QPA_PLATFORM"});
    const SavedEnvironment saved(touched);
    for (const bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "secure" : "ordinary");
        for (const auto& name : loading)
            ::setenv(name.c_str(), "/home/user/evil", 1);
        ::setenv("QT_ENABLE_REGEXP_JIT", "1", 1);
        ::setenv("HOME", "/home/user", 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);

        const auto start = prepareEnvironmentAtStart(secure);
        EXPECT_EQ(start.secureMode, secure);
        EXPECT_STREQ(::getenv("QT_ENABLE_REGEXP_JIT"), "0");
        // What picks no code stays.
        EXPECT_STREQ(::getenv("HOME"), "/home/user");
        EXPECT_STREQ(::getenv("QT_QPA_PLATFORM"), "offscreen");
        for (const auto& name : loading)
            EXPECT_EQ(::getenv(name.c_str()) == nullptr, secure) << name;
        EXPECT_EQ(start.cleared, secure ? loading : std::vector<std::string> {});
    }
}

TEST(SecureStartTest, SessionBusAddressFromTheEnvironmentOrTheRuntimeFolder)
{
    const SavedEnvironment saved({"DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR"});
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus,guid=1", 1);
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(sessionBusAddress(), "unix:path=/run/user/1000/bus,guid=1");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(sessionBusAddress(), "unix:path=/run/user/1000/bus");
    ::setenv("XDG_RUNTIME_DIR", "relative", 1);
    EXPECT_EQ(sessionBusAddress(), std::nullopt);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
