#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Small total readers and parsers for /proc and /sys text. Every file there is treated as hostile:
// reads are size-bounded, numbers are parsed with the C locale (std::from_chars), and anything that
// does not parse is absent rather than zero. Safe from any thread.
namespace tavelin::linuxfs {

// The whole file up to maxBytes (longer files are cut there), or absent when it cannot be opened
// or read. /proc and /sys files report size 0, so this reads until end of file.
std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::size_t maxBytes = 64 * 1024);

std::string_view trim(std::string_view text);
// The first line of a file, trimmed; absent when unreadable or empty.
std::optional<std::string> readLine(const std::filesystem::path& path);

// Whole-token parses: the trimmed text must be one number and nothing else.
std::optional<std::int64_t> parseInt64(std::string_view text);
std::optional<std::uint64_t> parseUInt64(std::string_view text);
std::optional<double> parseDouble(std::string_view text);

std::optional<std::int64_t> readInt64(const std::filesystem::path& path);

// The next field of `rest` (blanks and tabs separate them), which moves past it; empty at the end.
// Splits a line field by field without building a list.
std::string_view nextField(std::string_view& rest);

// A kernel CPU list such as "0-3,8,10-11": the number of CPUs it names; absent when malformed.
std::optional<int> countCpuList(std::string_view text);

} // namespace tavelin::linuxfs
