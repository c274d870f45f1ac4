#include "platform/identity/SecureStart.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "fakes/TempFolder.h"

extern char** environ;

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The whole process environment, put back when the test ends: secure mode rebuilds all of it.
class SavedEnvironment
{
public:
    SavedEnvironment()
    {
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
            m_entries.emplace_back(*entry);
    }
    ~SavedEnvironment()
    {
        ::clearenv();
        for (const auto& entry : m_entries) {
            const auto equals = entry.find('=');
            if (equals != std::string::npos)
                ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
        }
    }

private:
    std::vector<std::string> m_entries;
};

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

const std::string sessionBus = "unix:path=/run/user/1000/bus";

// Binds a Unix socket at `path`, as a bus daemon would; closed again at once (the name stays).
bool bindSocketAt(const std::filesystem::path& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

TEST(SecureStartTest, SecureModeKeepsOnlyWhatTheApplicationNeedsAndRegularExpressionsNeverCompile)
{
    struct Variable
    {
        const char* name;
        std::string value;
        bool kept;
    };
    const Variable variables[] = {
        // The display, the user, the folders, the desktop, the locale, the time zone.
        {"DISPLAY", ":0", true},
        {"WAYLAND_DISPLAY", "wayland-0", true},
        {"XAUTHORITY", "/home/user/.Xauthority", true},
        {"HOME", "/home/user", true},
        {"USER", "user", true},
        {"LOGNAME", "user", true},
        {"XDG_CONFIG_HOME", "/home/user/.config", true},
        {"XDG_RUNTIME_DIR", "/run/user/1000", true},
        {"XDG_DATA_DIRS", "/usr/share", true},
        {"XDG_DOCUMENTS_DIR", "/home/user/Documents", true},
        {"XDG_CURRENT_DESKTOP", "GNOME", true},
        {"XDG_SESSION_TYPE", "x11", true},
        {"LANG", "de_DE.UTF-8", true},
        {"LANGUAGE", "de", true},
        {"LC_TIME", "en_GB.UTF-8", true},
        {"TZ", "Europe/Berlin", true},
        // Its own.
        {"TAVELIN_HELPER_SOCKET", "/run/corvane.sock", true},
        {"CVN_SNAPSHOT", "/tmp/pictures", true},
        // Local bus addresses.
        {"DBUS_SESSION_BUS_ADDRESS", sessionBus, true},
        {"DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/run/dbus/system_bus_socket", true},
        // Every Qt variable, code loaders of the libraries, and whatever else.
        {"QT_PLUGIN_PATH", "/home/user/evil", false},
        {"QT_QPA_PLATFORM", "offscreen", false},
        {"QT_QPA_PLATFORMTHEME", "evil", false},
        {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", false},
        {"QT_SCALE_FACTOR", "2", false},
        {"GTK_MODULES", "evil", false},
        {"GIO_EXTRA_MODULES", "/home/user/evil", false},
        {"OPENSSL_CONF", "/home/user/evil.cnf", false},
        {"PATH", "/home/user/bin:/usr/bin", false},
        {"BROWSER", "/home/user/evil", false},
        {"SHELL", "/bin/bash", false},
        {"SESSION_MANAGER", "local/host:@/tmp/.ICE-unix/1", false},
        {"NO_AT_BRIDGE", "0", false},
        // Near misses of kept names.
        {"LC_", "C", false},
        {"TAVELIN", "x", false},
        {"XDG_CONFIG_HOMES", "/home/user", false},
        {"DISPLAY2", ":1", false},
    };
    const SavedEnvironment saved;
    for (const bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "secure" : "ordinary");
        ::clearenv();
        for (const auto& variable : variables)
            ::setenv(variable.name, variable.value.c_str(), 1);
        ::setenv("QT_ENABLE_REGEXP_JIT", "1", 1);

        const auto start = prepareEnvironmentAtStart(secure);
        EXPECT_EQ(start.secureMode, secure);
        EXPECT_STREQ(::getenv("QT_ENABLE_REGEXP_JIT"), "0");
        std::vector<std::string> dropped;
        for (const auto& variable : variables) {
            const char* value = ::getenv(variable.name);
            if (!secure || variable.kept) {
                EXPECT_EQ(value, variable.value) << variable.name;
                continue;
            }
            if (std::string_view(variable.name) != "NO_AT_BRIDGE") {
                EXPECT_EQ(value, nullptr) << variable.name;
            }
            dropped.emplace_back(variable.name);
        }
        if (secure)
            dropped.emplace_back("QT_ENABLE_REGEXP_JIT");
        EXPECT_EQ(sorted(start.dropped), sorted(dropped));
        EXPECT_TRUE(start.refusedBuses.empty());
    }
}

// A bus address that is not a local socket is removed and named; without a checked accessibility
// bus, GTK's bridge is off in this process, never in the programs it starts, which get the PATH it
// started with back.
TEST(SecureStartTest, RefusedBusesAreRemovedAndChildrenGetTheUsersPath)
{
    const SavedEnvironment saved;
    struct Case
    {
        const char* name;
        const char* accessibility;
        bool bridgeOff;
    };
    const Case cases[] = {
        {"no accessibility bus", nullptr, true},
        {"a refused one", "unixexec:path=/home/user/evil", true},
        {"a local one", "unix:abstract=/tmp/dbus-a11y", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ::clearenv();
        ::setenv("PATH", "/home/user/bin:/usr/bin", 1);
        ::setenv("HOME", "/home/user", 1);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unixexec:path=/home/user/evil,argv1=x", 1);
        if (c.accessibility)
            ::setenv("AT_SPI_BUS_ADDRESS", c.accessibility, 1);

        const auto start = prepareEnvironmentAtStart(true);
        std::vector<std::string> refused{"DBUS_SESSION_BUS_ADDRESS"};
        if (c.accessibility && !c.bridgeOff) {
            EXPECT_STREQ(::getenv("AT_SPI_BUS_ADDRESS"), c.accessibility);
        } else {
            EXPECT_EQ(::getenv("AT_SPI_BUS_ADDRESS"), nullptr);
            if (c.accessibility)
                refused.emplace_back("AT_SPI_BUS_ADDRESS");
        }
        EXPECT_EQ(sorted(start.refusedBuses), sorted(refused));
        EXPECT_EQ(::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
        EXPECT_EQ(::getenv("PATH"), nullptr);
        EXPECT_EQ(::getenv("NO_AT_BRIDGE") != nullptr, c.bridgeOff);

        auto children = environmentForChildren();
        std::vector<std::string> expected{"HOME=/home/user", "QT_ENABLE_REGEXP_JIT=0", "PATH=/home/user/bin:/usr/bin"};
        if (!c.bridgeOff)
            expected.emplace_back(std::string("AT_SPI_BUS_ADDRESS=") + c.accessibility);
        EXPECT_EQ(sorted(children), sorted(expected));
    }

    // Outside secure mode the children get this process's environment as it stands.
    ::clearenv();
    ::setenv("PATH", "/usr/bin", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "tcp:host=localhost,port=1", 1);
    const auto ordinary = prepareEnvironmentAtStart(false);
    EXPECT_TRUE(ordinary.refusedBuses.empty());
    EXPECT_EQ(
        sorted(environmentForChildren()),
        sorted({"PATH=/usr/bin", "DBUS_SESSION_BUS_ADDRESS=tcp:host=localhost,port=1", "QT_ENABLE_REGEXP_JIT=0"}));
}

// In secure mode Qt gets one of its own themes: Qt's GNOME theme where Qt would load its GTK theme
// plugin, else the generic one, whatever the desktop's name says. Outside secure mode Qt chooses.
TEST(SecureStartTest, InSecureModeTheDesktopsNameChoosesOnlyAmongQtsOwnThemes)
{
    const SavedEnvironment saved;
    struct Case
    {
        const char* desktop;
        std::string_view theme;
    };
    const Case cases[] = {
        {"GNOME", "gnome"},
        {"XFCE", "gnome"},
        {"X-Cinnamon", "gnome"},
        {"MATE", "gnome"},
        {"Unity", "gnome"},
        {"LXDE", "gnome"},
        {"ubuntu:GNOME", "gnome"},
        {"gnome", "gnome"},
        {"KDE", "generic"},
        // Names of theme plugins, which Qt would load for an unknown desktop of that name.
        {"gtk3", "generic"},
        {"xdgdesktopportal", "generic"},
        {"GNOMEX", "generic"},
        {"X-GNOME", "generic"},
        {"", "generic"},
        {nullptr, "generic"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desktop != nullptr ? c.desktop : "(not set)");
        EXPECT_EQ(secureModePlatformTheme(c.desktop), c.theme);
        ::clearenv();
        if (c.desktop != nullptr)
            ::setenv("XDG_CURRENT_DESKTOP", c.desktop, 1);
        EXPECT_EQ(prepareEnvironmentAtStart(true).platformTheme, c.theme);
        EXPECT_EQ(prepareEnvironmentAtStart(false).platformTheme, "");
    }
}

TEST(SecureStartTest, TheSessionBusIsAdvertisedByItsAddressOrTheUsersRuntimeSocket)
{
    TempFolder withSocket;
    ASSERT_TRUE(bindSocketAt(withSocket / "bus"));
    TempFolder withFile;
    withFile.write("bus", "");
    TempFolder empty;
    const struct
    {
        const char* address;
        std::optional<std::string> runtime;
        bool advertised;
    } cases[] = {
        {"unix:path=/run/user/1000/bus", std::nullopt, true},
        {nullptr, withSocket.path().string(), true},
        {"", withSocket.path().string(), true},
        {nullptr, std::nullopt, false},
        {"", empty.path().string(), false},
        {nullptr, withFile.path().string(), false},
        {nullptr, "relative/folder", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sessionBusIsAdvertised(c.address, c.runtime ? c.runtime->c_str() : nullptr), c.advertised)
            << (c.address ? c.address : "(no address)") << ", " << c.runtime.value_or("(no runtime folder)");
    }
}

// Without a session bus to find, this process runs with an address that refuses at once (libdbus
// would autolaunch one), and the programs it starts get the environment as the user left it.
TEST(SecureStartTest, WithoutAnAdvertisedSessionBusTheProcessNeverStartsOne)
{
    const SavedEnvironment saved;
    TempFolder runtime;
    ::clearenv();
    ::setenv("PATH", "/usr/bin", 1);
    ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    EXPECT_FALSE(prepareEnvironmentAtStart(false).secureMode);
    EXPECT_STREQ(::getenv("DBUS_SESSION_BUS_ADDRESS"), noSessionBusAddress);
    EXPECT_TRUE(isLocalBusAddress(noSessionBusAddress));
    EXPECT_EQ(sorted(environmentForChildren()),
              sorted({"PATH=/usr/bin", "XDG_RUNTIME_DIR=" + runtime.path().string(), "QT_ENABLE_REGEXP_JIT=0"}));

    // The user's bus in the runtime folder is found by libdbus itself: nothing changes.
    ASSERT_TRUE(bindSocketAt(runtime / "bus"));
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    prepareEnvironmentAtStart(false);
    EXPECT_EQ(::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
}

TEST(SecureStartTest, OnlyLocalSocketBusAddressesAreAccepted)
{
    const std::string guid = "0123456789abcdef0123456789ABCDEF";
    struct Case
    {
        std::string address;
        bool accepted;
    };
    const Case cases[] = {
        {"unix:path=/run/user/1000/bus", true},
        {"unix:abstract=/tmp/dbus-XyZ09", true},
        {"unix:abstract=/tmp/dbus-x,guid=" + guid, true},
        {"unix:guid=" + guid + ",path=/run/user/1000/bus", true},
        {"unix:path=/run/user/1000/bus;unix:abstract=/tmp/dbus-x", true},
        {"unix:path=/tmp/a%20b%3bc", true},
        {"unix:path=/a-b_c.d\\e*f", true},
        // Other transports, which start programs or leave the machine.
        {"unixexec:path=/bin/sh,argv1=-c,argv2=id", false},
        {"tcp:host=localhost,port=1234", false},
        {"nonce-tcp:host=localhost,port=1234,noncefile=/tmp/n", false},
        {"autolaunch:", false},
        {"autolaunch:scope=*user", false},
        {"launchd:env=DBUS_LAUNCHD_SESSION_BUS_SOCKET", false},
        {"systemd:", false},
        {"UNIX:path=/run/user/1000/bus", false},
        {"unix :path=/run/user/1000/bus", false},
        // A refused address anywhere in the list.
        {"unix:path=/run/user/1000/bus;unixexec:path=/bin/sh", false},
        {"unixexec:path=/bin/sh;unix:path=/run/user/1000/bus", false},
        // Keys for listening, unknown keys, repeated or missing socket keys.
        {"unix:tmpdir=/tmp", false},
        {"unix:dir=/tmp", false},
        {"unix:runtime=yes", false},
        {"unix:path=/a,abstract=/b", false},
        {"unix:path=/a,path=/b", false},
        {"unix:path=/a,guid=" + guid + ",guid=" + guid, false},
        {"unix:path=/a,argv0=x", false},
        {"unix:guid=" + guid, false},
        {"unix:path=/a,guid=xyz", false},
        // Empty parts.
        {"", false},
        {"unix:", false},
        {"unix:path=", false},
        {"unix:path", false},
        {"unix:=/a", false},
        {"unix:path=/a,", false},
        {"unix:path=/a;", false},
        {";unix:path=/a", false},
        {"unix:path=/a;;unix:path=/b", false},
        // Escapes: malformed, a NUL, characters D-Bus wants escaped.
        {"unix:path=/a%2", false},
        {"unix:path=/a%zz", false},
        {"unix:path=/a%00b", false},
        {"unix:path=/a b", false},
        {"unix:path=/a:b", false},
        {"unix:path=/a=b", false},
        {std::string("unix:path=/a\0b", 14), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isLocalBusAddress(c.address), c.accepted) << c.address;
}

TEST(SecureStartTest, SessionBusAddressFromTheEnvironmentOrTheRuntimeFolder)
{
    const SavedEnvironment saved;
    const std::string withGuid = "unix:path=/run/user/1000/bus,guid=0123456789abcdef0123456789abcdef";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", withGuid.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
    EXPECT_EQ(sessionBusAddress(), withGuid);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unixexec:path=/bin/sh", 1);
    EXPECT_EQ(sessionBusAddress(), std::nullopt);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(sessionBusAddress(), sessionBus);
    // A folder name cannot add an address of its own: it is escaped.
    ::setenv("XDG_RUNTIME_DIR", "/tmp/x;unixexec:path=/bin/sh,argv1=y", 1);
    EXPECT_EQ(sessionBusAddress(), "unix:path=/tmp/x%3bunixexec%3apath%3d/bin/sh%2cargv1%3dy/bus");
    ::setenv("XDG_RUNTIME_DIR", "relative", 1);
    EXPECT_EQ(sessionBusAddress(), std::nullopt);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
