#pragma once

#include <cstddef>
#include <string_view>

namespace tavelin {

// The helper's line protocol, shared by the daemon and its clients. A request is one line of UTF-8
// text ended by a bare line feed, its content at most maxRequestBytes long; each request gets one
// reply line. Requests: "PING", "VERSION", "SET <fan> <rpm>", "AUTO <fan>", "AUTOALL".
namespace HelperProtocol {

inline constexpr std::size_t maxRequestBytes = 256;
inline constexpr int maxFanCount = 16;

inline constexpr std::string_view ok = "OK";
inline constexpr std::string_view denied = "DENIED";
inline constexpr std::string_view errCommandTooLong = "ERR command too long";
inline constexpr std::string_view errInvalidCommand = "ERR invalid command";
inline constexpr std::string_view errUnauthorizedClient = "ERR unauthorized client";
inline constexpr std::string_view errInvalidFanCount = "ERR invalid fan count";
inline constexpr std::string_view errInvalidFanOrRpmRange = "ERR invalid fan or RPM range";
inline constexpr std::string_view errFanControlledByAnotherConnection = "ERR fan controlled by another connection";
inline constexpr std::string_view errFanWriteFailed = "ERR fan write failed";
inline constexpr std::string_view errInvalidFan = "ERR invalid fan";
inline constexpr std::string_view errAutomaticNotConfirmed = "ERR Automatic not confirmed";
inline constexpr std::string_view errManualUnlockNotReleased = "ERR manual unlock not released";
inline constexpr std::string_view errUnknownCommand = "ERR unknown command";

} // namespace HelperProtocol

} // namespace tavelin
