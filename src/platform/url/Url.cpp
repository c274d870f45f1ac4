/*
 * Parses a URL by cutting pieces off a view of the input until only the path is left: the scheme
 * from the front, then the fragment and the query from the back, then the authority. Each piece is
 * checked against its allowed characters before it is stored, and the first failure ends the parse
 * with nothing, so a partly filled result is never returned. Building a longer URL goes through
 * the same parse again.
 */
#include "platform/url/Url.h"

#include <charconv>

namespace tavelin {

namespace {

bool isAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHex(char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isUnreserved(char c)
{
    return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(char c)
{
    return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos;
}

// Every character is unreserved, a sub-delimiter, one of `extra`, or the start of a complete
// percent escape.
bool consistsOf(std::string_view part, std::string_view extra)
{
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        if (c == '%') {
            // Both hex digits must lie inside the part: "%41" passes, "%4" at the end does not.
            if (i + 2 >= part.size())
                return false;
            if (!isHex(part[i + 1]) || !isHex(part[i + 2]))
                return false;
            i += 2;
            continue;
        }
        if (!isUnreserved(c) && !isSubDelimiter(c) && extra.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

bool isIpLiteral(std::string_view inside)
{
    if (inside.empty())
        return false;
    for (const char c : inside)
        if (!isHex(c) && c != ':' && c != '.')
            return false;
    return inside.find(':') != std::string_view::npos;
}

bool parsePort(std::string_view digits, std::optional<std::uint16_t>& port)
{
    if (digits.empty())
        return true; // "host:" names the scheme's default port
    for (const char c : digits)
        if (!isDigit(c))
            return false;
    unsigned value = 0;
    // With digits only, what can fail here is size: from_chars reports a number too big for
    // unsigned, and the range test catches 65536. Leading zeros are accepted, so "0080" is 80.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || value > 65535)
        return false;
    port = static_cast<std::uint16_t>(value);
    return true;
}

bool parseAuthority(std::string_view authority, Url& url)
{
    const auto at = authority.find('@');
    if (at != std::string_view::npos) {
        if (authority.find('@', at + 1) != std::string_view::npos)
            return false;
        const std::string_view userInfo = authority.substr(0, at);
        if (!consistsOf(userInfo, ":"))
            return false;
        // The first colon splits: "a:b:c@" gives user "a" and password "b:c". With no colon the
        // password stays unset; with "a:@" it is present and empty.
        const auto colon = userInfo.find(':');
        url.user = std::string(userInfo.substr(0, colon));
        if (colon != std::string_view::npos)
            url.password = std::string(userInfo.substr(colon + 1));
        authority.remove_prefix(at + 1);
    }

    std::string_view host;
    std::string_view rest;
    if (!authority.empty() && authority.front() == '[') {
        const auto close = authority.find(']');
        if (close == std::string_view::npos || !isIpLiteral(authority.substr(1, close - 1)))
            return false;
        host = authority.substr(0, close + 1);
        rest = authority.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return false;
    } else {
        // A second colon lands in the port, where it is refused as a non-digit.
        const auto colon = authority.find(':');
        host = authority.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
        if (!consistsOf(host, ""))
            return false;
    }
    if (!rest.empty() && !parsePort(rest.substr(1), url.port))
        return false;
    if (!host.empty())
        url.host = std::string(host);
    return true;
}

} // namespace

std::optional<Url> Url::parse(std::string_view text)
{
    Url url;
    url.text = std::string(text);

    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !isAlpha(text.front()))
        return std::nullopt;
    for (const char c : text.substr(0, colon))
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    url.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    // The fragment must go before the query, since a "?" after "#" belongs to the fragment:
    // "x:p#f?g" has no query.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        const std::string_view fragment = rest.substr(hash + 1);
        if (!consistsOf(fragment, ":@/?"))
            return std::nullopt;
        url.fragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        const std::string_view query = rest.substr(question + 1);
        if (!consistsOf(query, ":@/?"))
            return std::nullopt;
        url.query = std::string(query);
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        // Query and fragment are gone by now, so the authority runs to the first slash or to the
        // end, and the path keeps that slash.
        const auto slash = rest.find('/');
        if (!parseAuthority(rest.substr(0, slash), url))
            return std::nullopt;
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
    }
    if (!consistsOf(rest, ":@/"))
        return std::nullopt;
    url.path = std::string(rest);
    return url;
}

std::optional<Url> Url::withPathSuffix(std::string_view suffix) const
{
    // The suffix goes in as written, with no slash added: "/b" on "x:/a?q" gives "x:/a/b?q". The
    // joined text is parsed anew so that the components agree with it.
    const std::size_t cut = text.find_first_of("?#");
    std::string joined = text.substr(0, cut);
    joined += suffix;
    if (cut != std::string::npos)
        joined += text.substr(cut);
    return parse(joined);
}

} // namespace tavelin
