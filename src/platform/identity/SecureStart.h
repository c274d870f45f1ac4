#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavelin {

// What the application does to its own environment before any library reads it. Call first thing
// in main(), before protectProcessAtStart() and before Qt is touched.
// - Always: Qt's regular expressions run without their just-in-time compiler. The compiler maps
//   writable and executable anonymous memory, and the helper refuses a client whose process holds
//   executable memory that no file backs (Qt's TLS back end compiles a pattern on the first HTTPS
//   request).
// - In secure mode (a setgid installation: the process holds the product group, which its user
//   does not), the environment is cut down to the variables the application needs, and these
//   name only data (display, folders, locale, time zone, its own settings). Every other variable
//   is removed: what the user does not put there, no library can take code from. A bus address
//   stays only when each address in it is a local socket (`unix:path=` or `unix:abstract=`): libdbus
//   starts a program for `unixexec:`, and that program would hold the group. Without a checked
//   accessibility bus address, GTK's accessibility bridge is turned off (NO_AT_BRIDGE=1), since it
//   would take an address from the X root window, where any program of the user may write one.
// - Outside secure mode, where no session bus is advertised (see sessionBusIsAdvertised), the
//   session bus address is set to one that refuses at once (noSessionBusAddress). libdbus would
//   otherwise autolaunch a bus of this process's own on its first use of the session bus, which
//   Qt's accessibility bridge makes while the first window is built: it runs dbus-launch, searched
//   along PATH, and waits for it, for a bus no service of the desktop listens on. (In secure mode
//   libdbus autolaunches nothing.) The programs this process starts do not inherit that address.
struct StartEnvironment
{
    bool secureMode = false;
    // The variables removed, in the order the environment held them; empty outside secure mode.
    std::vector<std::string> dropped;
    // The bus address variables removed because an address in them is not a local socket.
    std::vector<std::string> refusedBuses;
    // In secure mode, the platform theme Qt is to use (secureModePlatformTheme); empty otherwise.
    std::string platformTheme;
};

StartEnvironment prepareEnvironmentAtStart();
// The same with the mode given, for tests.
StartEnvironment prepareEnvironmentAtStart(bool secureMode);

// Whether the secure-mode environment keeps the variable `name` (bus addresses aside: those are
// kept by their value, see isLocalBusAddress).
bool keepsVariableInSecureMode(std::string_view name);

// Whether `address` is a D-Bus address list (`;`-separated) of which every entry connects to a
// local socket: transport `unix` with exactly one `path=` or `abstract=` key, a `guid=` of 32 hex
// digits at most once besides, and values in D-Bus's escaping (unescaped only [-0-9A-Za-z_/.\*],
// else %XX, never %00). Anything else (other transports, listening keys such as `tmpdir=` or
// `runtime=`, an empty entry, an unknown key) is refused.
bool isLocalBusAddress(std::string_view address);

// The platform theme the application names to Qt in secure mode, for the desktop names in
// `currentDesktop` (XDG_CURRENT_DESKTOP, `:`-separated, any case): the name of a theme built into
// Qt's GUI library, never that of a plugin the desktop would lead Qt to. On the desktops for which
// Qt would load its GTK theme plugin (GNOME, Cinnamon, Unity, MATE, Xfce, LXDE) that is Qt's own
// GNOME theme, "gnome": GTK refuses to start in a setgid process, which ends it, and would
// otherwise load the modules the user's GTK settings name. Elsewhere it is "generic". The
// desktop's name chooses between these two only.
std::string_view secureModePlatformTheme(const char* currentDesktop);

// Whether the kernel started this process in secure mode (AT_SECURE).
bool runsInSecureMode();

// Whether the user's session bus can be found without starting one: an address in `address`
// (DBUS_SESSION_BUS_ADDRESS), or a socket of this user's named "bus" in `runtimeFolder`
// (XDG_RUNTIME_DIR), where libdbus looks before it falls back to autolaunching a bus.
bool sessionBusIsAdvertised(const char* address, const char* runtimeFolder);

// The session bus address this process runs with where none is advertised: a connection to it is
// refused at once (no socket can exist there).
inline constexpr const char* noSessionBusAddress = "unix:path=/dev/null";

// The session bus's address as this process reads it: DBUS_SESSION_BUS_ADDRESS, else the bus
// socket in XDG_RUNTIME_DIR (escaped, so a folder name cannot add an address of its own). In
// secure mode libdbus reads neither (nor autolaunches), so the application connects by this
// address itself. Absent when neither gives one that isLocalBusAddress accepts.
std::optional<std::string> sessionBusAddress();

// The environment for a program this process starts to run as its user (see SpawnChild.h): this
// process's own, and in secure mode with the PATH it started with back, and without the
// NO_AT_BRIDGE it set for itself. Such a program holds no product group, so what the user chose
// is the user's business again.
std::vector<std::string> environmentForChildren();

} // namespace tavelin
