#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding), for byte buffers inside
// text files. Decoding is strict: padding is required, and white space, other alphabets and
// non-zero bits left over in the last character give none, so one byte string has exactly one
// accepted text.
namespace Base64 {

std::string encode(std::string_view bytes);
std::optional<std::string> decode(std::string_view text);

} // namespace Base64

} // namespace tavelin
