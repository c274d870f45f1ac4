/*
 * Reads bounded text from files and parses it into numbers, fields and CPU counts. File contents
 * flow from readSmallFile through readLine, which trims the first line, to readInt64 and the
 * shared parseWhole. Failure travels as nullopt at each of these steps. The functions keep no
 * state; trim and nextField return views into the caller's text, which must outlive them.
 */
#include "platform/linux/TextParsing.h"

#include <cerrno>
#include <charconv>

#include <fcntl.h>
#include <unistd.h>

namespace tavelin::linuxfs {

std::optional<std::string> readSmallFile(const std::filesystem::path& path, std::size_t maxBytes)
{
    // O_CLOEXEC keeps the descriptor out of programs started meanwhile, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    bool failed = false;
    while (text.size() < maxBytes) {
        // The last read is shortened so the text never passes maxBytes: a limit of 10000 asks for
        // at most 4096, 4096 and 1808 bytes when reads come back full.
        const std::size_t want = std::min(sizeof(buffer), maxBytes - text.size());
        const ssize_t got = ::read(fd, buffer, want);
        if (got < 0) {
            // A signal interrupted the read before any data arrived; trying again loses nothing.
            if (errno == EINTR) {
                continue;
            }
            failed = true;
            break;
        }
        if (got == 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    // A read error discards what was already collected, so a partial text is not mistaken for a
    // whole file.
    if (failed) {
        return std::nullopt;
    }
    return text;
}

std::string_view trim(std::string_view text)
{
    constexpr std::string_view blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

std::optional<std::string> readLine(const std::filesystem::path& path)
{
    const auto text = readSmallFile(path, 4096);
    if (!text) {
        return std::nullopt;
    }
    std::string_view view = *text;
    // Cut before trimming: a blank first line makes the result absent even when later lines hold
    // text.
    view = view.substr(0, view.find('\n'));
    view = trim(view);
    if (view.empty()) {
        return std::nullopt;
    }
    return std::string(view);
}

namespace {

template <class T> std::optional<T> parseWhole(std::string_view text)
{
    text = trim(text);
    if (text.empty()) {
        return std::nullopt;
    }
    // from_chars accepts a minus sign for signed types but no plus sign, so a leading one is
    // dropped first.
    if (text.front() == '+') {
        text.remove_prefix(1);
    }
    T value{};
    const auto* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Rejects values outside the range of T and leftovers: "12kB" stops at "k", so ptr is not at
    // the end.
    if (ec != std::errc() || ptr != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::int64_t> parseInt64(std::string_view text)
{
    return parseWhole<std::int64_t>(text);
}
std::optional<std::uint64_t> parseUInt64(std::string_view text)
{
    return parseWhole<std::uint64_t>(text);
}
std::optional<double> parseDouble(std::string_view text)
{
    return parseWhole<double>(text);
}

std::optional<std::int64_t> readInt64(const std::filesystem::path& path)
{
    const auto line = readLine(path);
    return line ? parseInt64(*line) : std::nullopt;
}

std::string_view nextField(std::string_view& rest)
{
    const auto start = rest.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    auto end = rest.find_first_of(" \t", start);
    if (end == std::string_view::npos) {
        end = rest.size();
    }
    const auto field = rest.substr(start, end - start);
    // The separator stays at the front of `rest`, and the next call skips it: "a  b" yields "a"
    // and leaves "  b".
    rest.remove_prefix(end);
    return field;
}

// Sums the ranges as they stand: "0-3,8,10-11" gives 4 + 1 + 2 = 7.
std::optional<int> countCpuList(std::string_view text)
{
    text = trim(text);
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t count = 0;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto part = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        const auto dash = part.find('-');
        const auto first = parseUInt64(part.substr(0, dash));
        const auto last = dash == std::string_view::npos ? first : parseUInt64(part.substr(dash + 1));
        // The order matters: the values are unsigned, so a reversed range such as "3-1" must be
        // refused before the subtraction can wrap. The span limit keeps the cast and the sum
        // small.
        if (!first || !last || *last < *first || *last - *first > 65535) {
            return std::nullopt;
        }
        count += static_cast<std::int64_t>(*last - *first) + 1;
        if (count > 65536) {
            return std::nullopt;
        }
    }
    return static_cast<int>(count);
}

} // namespace tavelin::linuxfs
