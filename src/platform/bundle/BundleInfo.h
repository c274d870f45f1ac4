#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json/JsonCodec.h"

namespace tavelin {

// The bundle's information dictionary: "Info.json" beside each executable, written by the build
// (identifier, version, channel and the addresses the build was given). Read-only; any thread.
namespace BundleInfo {

inline constexpr std::string_view fileName = "Info.json";
inline constexpr std::size_t maxFileBytes = 256 * 1024;

// What an installed bundle folder holds, and nothing else: the application beside its Info.json and
// code identity, and the helper it carries with its identity.
inline constexpr std::string_view programName = "corvane";
inline constexpr std::array<std::string_view, 5> bundleEntries = {
    fileName, programName, "corvane.identity", "corvane-helper", "corvane-helper.identity"};

// The folder holding the running executable (from /proc/self/exe); none when it cannot be read.
std::optional<std::filesystem::path> executableFolder();

// The JSON object in `file`. A missing file gives an empty object quietly (a program run
// outside its build has none); an unreadable, oversized or malformed one, or one that is not an
// object, gives an empty object and an error in the lifecycle log.
json::Json readInfoDictionary(const std::filesystem::path& file);

// readInfoDictionary of the Info.json beside the running executable.
json::Json mainInfoDictionary();

// Why `folder` is not a bundle folder of its own, as a phrase for the user ("has no Info.json",
// "also holds \"smcsim\"", the first other entry by name); none when it holds the program, its
// Info.json and nothing but bundle entries. Whatever replaces the whole folder must ask first.
std::optional<std::string> whyNotOwnFolder(const std::filesystem::path& folder);

} // namespace BundleInfo

} // namespace tavelin
