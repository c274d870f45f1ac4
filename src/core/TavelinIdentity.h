#pragma once

#include <string_view>

namespace tavelin {

// What the application and the helper must agree on. The socket path is the installed one; both
// programs let tests point elsewhere (TAVELIN_HELPER_SOCKET).
namespace TavelinIdentity {

inline constexpr std::string_view bundleID = "com.pellam.corvane";
inline constexpr std::string_view helperLabel = "com.pellam.corvane.helper";
inline constexpr std::string_view socketPath = "/var/run/com.pellam.corvane.sock";
inline constexpr std::string_view helperProtocolVersion = "2";
// The installed application's group: a system group without members, set on the application as
// setgid, so that the kernel protects it from the user who starts it; the helper's requirement
// names it.
inline constexpr std::string_view productGroup = "corvane";

} // namespace TavelinIdentity

} // namespace tavelin
