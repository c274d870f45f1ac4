#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

// SHA-256 digests (OpenSSL) as 64 lower-case hex digits, the form code identities and the helper
// installer's digest checks compare. Absent whenever the digest could not be computed, never a
// partial or empty text. Stateless; any thread.

std::optional<std::string> sha256Hex(std::string_view bytes);

// Of everything readable from the descriptor, from its current offset; absent on a read error or
// once more than maxBytes were read.
std::optional<std::string> sha256HexOfDescriptor(int fd, std::size_t maxBytes);

} // namespace tavelin
