#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tavelin {

// What the application does to its own environment before any library reads it. Call first thing
// in main(), before protectProcessAtStart() and before Qt is touched.
// - Always: Qt's regular expressions run without their just-in-time compiler. The compiler maps
//   writable and executable anonymous memory, and the helper refuses a client whose process holds
//   executable memory that no file backs (Qt's TLS back end compiles a pattern on the first HTTPS
//   request).
// - In secure mode (a setgid installation: the loader then ignores LD_PRELOAD and the like), every
//   variable that makes Qt or a library it loads take code from a path or module of the user's
//   choosing is removed.
struct StartEnvironment
{
    bool secureMode = false;
    // The variables removed, in the order checked; empty outside secure mode.
    std::vector<std::string> cleared;
};

StartEnvironment prepareEnvironmentAtStart();
// The same with the mode given, for tests.
StartEnvironment prepareEnvironmentAtStart(bool secureMode);

// Whether the kernel started this process in secure mode (AT_SECURE).
bool runsInSecureMode();

// The session bus's address as this process reads it: DBUS_SESSION_BUS_ADDRESS, else the bus
// socket in XDG_RUNTIME_DIR. In secure mode libdbus reads neither (nor autolaunches), so the
// application connects by this address itself. Absent when neither gives one.
std::optional<std::string> sessionBusAddress();

} // namespace tavelin
