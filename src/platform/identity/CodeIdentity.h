#pragma once

#include "core/Expected.h"
#include "platform/crypto/Sha256.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

// What the build says about one executable: the stand-in for a code signature. Written at build
// time beside the executable as "<executable>.identity", a JSON object:
//   {"identifier": "com.pellam.corvane.helper",
//    "cdhash": "<SHA-256 of the executable file, 64 lower-case hex digits>",
//    "teamIdentifier": "<team>",            -- the three team fields are optional, all or none
//    "teamPublicKey": "<Ed25519 public key, 64 hex digits>",
//    "teamSignature": "<Ed25519 signature of teamSignedMessage(), 128 hex digits>"}
// The file alone proves nothing: an identity counts only once verifyCodeIdentity() has matched its
// cdhash against the executable's actual bytes and checked its team signature.
struct TeamSignature
{
    std::string teamIdentifier;
    std::string publicKeyHex;
    std::string signatureHex;
    bool operator==(const TeamSignature&) const = default;
};

struct CodeIdentity
{
    std::string identifier;
    std::string cdhash;
    std::optional<TeamSignature> team;
    bool operator==(const CodeIdentity&) const = default;
};

enum class CodeIdentityError
{
    imageUnreadable,
    identityMissing,
    identityMalformed,
    hashMismatch,
    teamSignatureInvalid,
    processChanged,
    requirementUnmet,
    traced,
    attachable,
    foreignNamespace,
    untrustedMapping,
    foreignConnection,
    groupUnmet,
    groupNotHeldAtConnection,
    notStartedSetgid,
};

std::string_view codeIdentityErrorText(CodeIdentityError error);

inline constexpr std::string_view codeIdentitySuffix = ".identity";
// Identity files are tiny; anything larger is refused unread.
inline constexpr std::size_t maxCodeIdentityBytes = 16 * 1024;
// Executables larger than this are not hashed; no program of ours comes near it.
inline constexpr std::size_t maxExecutableBytes = 256UL * 1024UL * 1024UL;

// The bytes a team signs: "tavelin-code-identity-1\n" identifier "\n" cdhash "\n" team.
std::string teamSignedMessage(std::string_view identifier, std::string_view cdhash, std::string_view teamIdentifier);

// Parses the file's text. Field shapes are checked (hex lengths, non-empty identifier); the
// signature is not, that is verifyCodeIdentity()'s job.
[[nodiscard]] Expected<CodeIdentity, CodeIdentityError> decodeCodeIdentity(std::string_view text);
std::string encodeCodeIdentity(const CodeIdentity& identity);

// Checks an identity against the hash of the bytes it claims and, when it carries one, its team
// signature. Success returns the identity unchanged.
[[nodiscard]] Expected<CodeIdentity, CodeIdentityError> verifyCodeIdentity(const CodeIdentity& identity,
                                                                           std::string_view actualCdhash);

// Reads and decodes an identity file: a regular file, not a symbolic link, size-bounded.
[[nodiscard]] Expected<CodeIdentity, CodeIdentityError> readCodeIdentityFile(const std::filesystem::path& file);

// The static check of an executable on disk: hash the file, read its identity file, verify.
[[nodiscard]] Expected<CodeIdentity, CodeIdentityError> verifyStaticCode(const std::filesystem::path& executable);

} // namespace tavelin
