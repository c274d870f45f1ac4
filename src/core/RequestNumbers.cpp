/*
 * Turns one token of a request into a number, or into nullopt when any character is left over.
 * Both parsers rest on std::from_chars and accept a result only if it stops exactly at the token's
 * end. The integer parser leaves a minus sign to from_chars, while the floating-point one takes
 * the sign off first, because a "0x" prefix would otherwise stand between the sign and the digits.
 */
#include "core/RequestNumbers.h"

#include <charconv>
#include <system_error>

namespace tavelin {

namespace {

// from_chars takes "-" but not "+", and a second sign after the one stripped here must not slip
// through as "--5".
struct SignSplit
{
    bool negative = false;
    std::string_view digits;
};

std::optional<SignSplit> splitSign(std::string_view token)
{
    SignSplit split {false, token};
    if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
        split.negative = token.front() == '-';
        split.digits = token.substr(1);
    }
    if (split.digits.empty() || split.digits.front() == '+' || split.digits.front() == '-')
        return std::nullopt;
    return split;
}

// "1.5x" converts to 1.5 but leaves ptr at the x, so it is refused; "1e999" fails through ec as
// out of range.
template <class T>
bool parsesWhole(std::string_view text, T& value, std::chars_format format)
{
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, format);
    return ec == std::errc() && ptr == end;
}

} // namespace

std::optional<std::int64_t> parseRequestInteger(std::string_view token)
{
    // A "-" stays for from_chars, so INT64_MIN parses without a negation that would overflow.
    if (!token.empty() && token.front() == '+') {
        token.remove_prefix(1);
        if (token.empty() || token.front() == '+' || token.front() == '-')
            return std::nullopt;
    }
    std::int64_t value = 0;
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value, 10);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::optional<double> parseRequestDouble(std::string_view token)
{
    const auto split = splitSign(token);
    if (!split)
        return std::nullopt;
    std::string_view digits = split->digits;
    double value = 0;
    // A bare "0x" is too short for this branch; the general format then reads the 0, stops at the
    // x and refuses it.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        // from_chars expects hexadecimal digits without the prefix and would itself accept a minus
        // here, so "0x-5" has to be stopped first.
        if (digits.front() == '+' || digits.front() == '-' || !parsesWhole(digits, value, std::chars_format::hex))
            return std::nullopt;
    } else if (!parsesWhole(digits, value, std::chars_format::general)) {
        return std::nullopt;
    }
    return split->negative ? -value : value;
}

} // namespace tavelin
