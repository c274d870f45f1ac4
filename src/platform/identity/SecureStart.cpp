#include "platform/identity/SecureStart.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include <sys/auxv.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

namespace tavelin {

namespace {

// Each names data the application reads (a display to draw on, a folder, a language, a time
// zone), never code. XDG_DATA_DIRS and XDG_CONFIG_DIRS lead Qt and GTK to icon themes, MIME and
// desktop entries and settings files; their plugins and modules come from compiled-in folders
// only (the variables that move those are not kept). XDG_CURRENT_DESKTOP, XDG_SESSION_TYPE and
// XDG_SESSION_DESKTOP choose among the platform plugins root installed (X11 or Wayland); the
// theme is one of Qt's own, which they choose only between (secureModePlatformTheme).
constexpr std::string_view keptNames[] = {
    "DISPLAY",
    "WAYLAND_DISPLAY",
    "XAUTHORITY",
    "HOME",
    "USER",
    "LOGNAME",
    "XDG_CONFIG_HOME",
    "XDG_DATA_HOME",
    "XDG_CACHE_HOME",
    "XDG_STATE_HOME",
    "XDG_RUNTIME_DIR",
    "XDG_DATA_DIRS",
    "XDG_CONFIG_DIRS",
    "XDG_DOCUMENTS_DIR",
    "XDG_CURRENT_DESKTOP",
    "XDG_SESSION_TYPE",
    "XDG_SESSION_DESKTOP",
    "LANG",
    "LANGUAGE",
    "TZ",
};
// The locale's categories, and the application's own settings.
constexpr std::string_view keptPrefixes[] = {"LC_", "TAVELIN_", "CVN_"};
// Kept only with an address isLocalBusAddress accepts.
constexpr std::string_view busAddressNames[] = {
    "DBUS_SESSION_BUS_ADDRESS",
    "DBUS_SYSTEM_BUS_ADDRESS",
    "AT_SPI_BUS_ADDRESS",
};

// The desktops for which Qt chooses its GTK theme plugin (as XDG_CURRENT_DESKTOP names them, in
// upper case).
constexpr std::string_view gtkDesktops[] = {"GNOME", "X-CINNAMON", "UNITY", "MATE", "XFCE", "LXDE"};

// Set by prepareEnvironmentAtStart in secure mode, for environmentForChildren.
struct ChildrenEnvironment
{
    bool secureMode = false;
    std::optional<std::string> path;
    bool setNoAtBridge = false;
    bool setNoSessionBus = false;
};
ChildrenEnvironment& childrenEnvironment()
{
    static ChildrenEnvironment state;
    return state;
}

bool isBusAddressName(std::string_view name)
{
    for (const auto bus : busAddressNames)
        if (name == bus)
            return true;
    return false;
}

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return c - 'A' + 10;
}

// The bytes D-Bus lets an address value hold unescaped.
bool isOptionallyEscaped(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '_' ||
           c == '/' || c == '.' || c == '\\' || c == '*';
}

// A value as libdbus reads it: not empty, every byte either unescaped from the set above or a
// %XX escape, and no escaped NUL (which would end a socket path early).
bool isWellFormedValue(std::string_view value)
{
    if (value.empty())
        return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%') {
            if (i + 2 >= value.size() || !isHexDigit(value[i + 1]) || !isHexDigit(value[i + 2]))
                return false;
            if (hexValue(value[i + 1]) == 0 && hexValue(value[i + 2]) == 0)
                return false;
            i += 2;
            continue;
        }
        if (!isOptionallyEscaped(value[i]))
            return false;
    }
    return true;
}

bool isGuid(std::string_view value)
{
    if (value.size() != 32)
        return false;
    for (const char c : value)
        if (!isHexDigit(c))
            return false;
    return true;
}

// One entry of an address list: "unix:" and its keys.
bool isLocalSocketEntry(std::string_view entry)
{
    constexpr std::string_view transport = "unix:";
    if (!entry.starts_with(transport))
        return false;
    std::string_view rest = entry.substr(transport.size());
    int sockets = 0;
    int guids = 0;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view pair = rest.substr(0, comma);
        const std::size_t equals = pair.find('=');
        if (equals == std::string_view::npos)
            return false;
        const std::string_view key = pair.substr(0, equals);
        const std::string_view value = pair.substr(equals + 1);
        if (!isWellFormedValue(value))
            return false;
        if (key == "path" || key == "abstract")
            ++sockets;
        else if (key == "guid" && isGuid(value))
            ++guids;
        else
            return false;
        if (comma == std::string_view::npos)
            break;
        rest = rest.substr(comma + 1);
    }
    return sockets == 1 && guids <= 1;
}

// D-Bus's escaping of a value: every byte outside the optionally-escaped set as %XX.
std::string escapedValue(std::string_view value)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string escaped;
    for (const char c : value) {
        if (isOptionallyEscaped(c)) {
            escaped.push_back(c);
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        escaped += {'%', digits[byte >> 4], digits[byte & 0xf]};
    }
    return escaped;
}

// Qt compares the desktop names in upper case.
bool isGtkDesktop(std::string_view name)
{
    std::string upper(name);
    for (char& c : upper)
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    return std::find(std::begin(gtkDesktops), std::end(gtkDesktops), upper) != std::end(gtkDesktops);
}

} // namespace

bool runsInSecureMode()
{
    return ::getauxval(AT_SECURE) != 0;
}

bool keepsVariableInSecureMode(std::string_view name)
{
    for (const auto kept : keptNames)
        if (name == kept)
            return true;
    for (const auto prefix : keptPrefixes)
        if (name.size() > prefix.size() && name.starts_with(prefix))
            return true;
    return false;
}

bool isLocalBusAddress(std::string_view address)
{
    if (address.empty())
        return false;
    while (true) {
        const std::size_t semicolon = address.find(';');
        if (!isLocalSocketEntry(address.substr(0, semicolon)))
            return false;
        if (semicolon == std::string_view::npos)
            return true;
        address = address.substr(semicolon + 1);
    }
}

std::string_view secureModePlatformTheme(const char* currentDesktop)
{
    std::string_view names = currentDesktop != nullptr ? currentDesktop : "";
    while (!names.empty()) {
        const std::size_t colon = names.find(':');
        if (isGtkDesktop(names.substr(0, colon)))
            return "gnome";
        if (colon == std::string_view::npos)
            break;
        names = names.substr(colon + 1);
    }
    return "generic";
}

StartEnvironment prepareEnvironmentAtStart()
{
    return prepareEnvironmentAtStart(runsInSecureMode());
}

StartEnvironment prepareEnvironmentAtStart(bool secureMode)
{
    StartEnvironment result;
    result.secureMode = secureMode;
    ChildrenEnvironment& children = childrenEnvironment();
    children = {};
    children.secureMode = secureMode;
    if (secureMode) {
        // The environment is rebuilt from what is kept, so nothing else survives: neither a second
        // entry of a kept name (getenv reads the first, a library walking environ may read the
        // other) nor an entry without a name.
        std::vector<std::pair<std::string, std::string>> kept;
        for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
            const std::string_view variable(*entry);
            const std::size_t equals = variable.find('=');
            if (equals == std::string_view::npos || equals == 0) {
                result.dropped.emplace_back("(an entry without a name)");
                continue;
            }
            const std::string name(variable.substr(0, equals));
            const std::string value(variable.substr(equals + 1));
            bool again = false;
            for (const auto& [keptName, keptValue] : kept)
                again = again || keptName == name;
            if (name == "PATH" && !children.path)
                children.path = value;
            if (again) {
                result.dropped.push_back(name);
            } else if (isBusAddressName(name)) {
                if (isLocalBusAddress(value))
                    kept.emplace_back(name, value);
                else
                    result.refusedBuses.push_back(name);
            } else if (keepsVariableInSecureMode(name)) {
                kept.emplace_back(name, value);
            } else {
                result.dropped.push_back(name);
            }
        }
        ::clearenv();
        for (const auto& [name, value] : kept)
            ::setenv(name.c_str(), value.c_str(), 1);
        result.platformTheme = secureModePlatformTheme(::getenv("XDG_CURRENT_DESKTOP"));
        if (::getenv("AT_SPI_BUS_ADDRESS") == nullptr) {
            ::setenv("NO_AT_BRIDGE", "1", 1);
            children.setNoAtBridge = true;
        }
    }
    if (!secureMode && !sessionBusIsAdvertised(::getenv("DBUS_SESSION_BUS_ADDRESS"), ::getenv("XDG_RUNTIME_DIR"))) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", noSessionBusAddress, 1);
        children.setNoSessionBus = true;
    }
    ::setenv("QT_ENABLE_REGEXP_JIT", "0", 1);
    return result;
}

bool sessionBusIsAdvertised(const char* address, const char* runtimeFolder)
{
    if (address != nullptr && *address != '\0')
        return true;
    if (runtimeFolder == nullptr || *runtimeFolder != '/')
        return false;
    struct stat info
    {
    };
    const std::string socket = std::string(runtimeFolder) + "/bus";
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

std::optional<std::string> sessionBusAddress()
{
    const char* address = ::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0')
        return isLocalBusAddress(address) ? std::optional<std::string>(address) : std::nullopt;
    const char* runtime = ::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime != '/')
        return std::nullopt;
    std::string fromFolder = "unix:path=" + escapedValue(std::string(runtime) + "/bus");
    if (!isLocalBusAddress(fromFolder))
        return std::nullopt;
    return fromFolder;
}

std::vector<std::string> environmentForChildren()
{
    const ChildrenEnvironment& children = childrenEnvironment();
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        if (children.setNoAtBridge && variable.starts_with("NO_AT_BRIDGE="))
            continue;
        if (children.setNoSessionBus && variable.starts_with("DBUS_SESSION_BUS_ADDRESS="))
            continue;
        if (children.secureMode && variable.starts_with("PATH="))
            continue;
        environment.emplace_back(variable);
    }
    if (children.secureMode && children.path)
        environment.push_back("PATH=" + *children.path);
    return environment;
}

} // namespace tavelin
