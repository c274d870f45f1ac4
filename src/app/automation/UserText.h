#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavelin {

// The two measures applied to names the user types: trimming Unicode white space and line breaks
// from both ends, and length in user-perceived characters (grapheme clusters), so that "é" written
// as e + combining accent counts once. Bytes that are not UTF-8 are kept by the trim and count as
// one character each; neither function fails.
std::string trimmedText(std::string_view text);
std::size_t characterCount(std::string_view text);
// The first `count` user-perceived characters of the text (all of it when shorter).
std::string characterPrefix(std::string_view text, std::size_t count);

} // namespace tavelin
