#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>

#include "platform/json/JsonCodec.h"

namespace tavelin {

// The bundle's information dictionary: "Info.json" beside each executable, written by the build
// (identifier, version, channel and the addresses the build was given). Read-only; any thread.
namespace BundleInfo {

inline constexpr std::string_view fileName = "Info.json";
inline constexpr std::size_t maxFileBytes = 256 * 1024;

// The folder holding the running executable (from /proc/self/exe); none when it cannot be read.
std::optional<std::filesystem::path> executableFolder();

// The JSON object in `file`. A missing file gives an empty object quietly (a program run
// outside its build has none); an unreadable, oversized or malformed one, or one that is not an
// object, gives an empty object and an error in the lifecycle log.
json::Json readInfoDictionary(const std::filesystem::path& file);

// readInfoDictionary of the Info.json beside the running executable.
json::Json mainInfoDictionary();

} // namespace BundleInfo

} // namespace tavelin
