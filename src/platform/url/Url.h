#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

// An absolute URL in the generic syntax of RFC 3986: scheme ":" ["//" authority] path ["?" query]
// ["#" fragment], authority = [user [":" password] "@"] host [":" port]. Parsing is strict and
// total: only the characters the syntax allows (percent escapes must be complete; spaces,
// control and non-ASCII characters are refused), a scheme that starts with a letter, at most one
// "@" and one "#", a numeric port up to 65535, and IPv6 literals in brackets. Components are kept
// as written (no decoding, no case folding); `text` is the whole input.
struct Url
{
    std::string text;
    std::string scheme;
    std::optional<std::string> user;
    std::optional<std::string> password;
    // Present only when the authority names one; "https:///path" has none.
    std::optional<std::string> host;
    std::optional<std::uint16_t> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    static std::optional<Url> parse(std::string_view text);
    // This URL with `suffix` added at the end of its path, before any query or fragment; nothing
    // when the result does not parse.
    std::optional<Url> withPathSuffix(std::string_view suffix) const;

    bool operator==(const Url&) const = default;
};

} // namespace tavelin
