/*
 * Reads, checks and encodes the identity record that accompanies an executable, a JSON text
 * holding an identifier, the executable's hash and optionally a team with its Ed25519 signature.
 * verifyStaticCode() runs the whole chain: it hashes the executable, reads the record from the
 * executable's path plus a suffix, decodes it and compares the two hashes before testing the
 * signature. A failing stage ends the chain with a CodeIdentityError, which
 * codeIdentityErrorText() turns into a sentence.
 */
#include "platform/identity/CodeIdentity.h"

#include "platform/crypto/Ed25519.h"
#include "platform/encoding/Hex.h"
#include "platform/json/JsonCodec.h"

#include <array>
#include <span>
#include <cstdint>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavelin {

namespace {

// Upper case is refused because the hash is later compared as text and signed as text: "AB" and
// "ab" are the same byte but different strings.
bool isLowerHex(std::string_view text, std::size_t length)
{
    if (text.size() != length)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// The caller must make sure identity.team is set, as verifyCodeIdentity() does. The message is
// rebuilt from the identity's own fields, so changing the identifier, hash or team name makes the
// signature fail.
bool teamSignatureValid(const CodeIdentity& identity)
{
    const auto& team = *identity.team;
    const auto key = decodeHex(team.publicKeyHex);
    const auto signature = decodeHex(team.signatureHex);
    if (!key || !signature)
        return false;
    const auto text = [](const auto& bytes) { return std::string(bytes.begin(), bytes.end()); };
    return Ed25519::verify(text(*key), teamSignedMessage(identity.identifier, identity.cdhash, team.teamIdentifier),
                           text(*signature));
}

struct Descriptor
{
    int fd = -1;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::string_view codeIdentityErrorText(CodeIdentityError error)
{
    // The switch has no default, so a compiler can warn when a new error lacks a text; the line
    // after it serves values outside the enum.
    switch (error) {
    case CodeIdentityError::imageUnreadable:
        return "The executable could not be read.";
    case CodeIdentityError::identityMissing:
        return "The executable has no code identity.";
    case CodeIdentityError::identityMalformed:
        return "The code identity is malformed.";
    case CodeIdentityError::hashMismatch:
        return "The executable does not match its code identity.";
    case CodeIdentityError::teamSignatureInvalid:
        return "The team signature is invalid.";
    case CodeIdentityError::processChanged:
        return "The process changed while it was being checked.";
    case CodeIdentityError::requirementUnmet:
        return "The code identity does not satisfy the requirement.";
    case CodeIdentityError::traced:
        return "The process is being traced.";
    case CodeIdentityError::attachable:
        return "The process lets other processes of its user attach to it.";
    case CodeIdentityError::foreignNamespace:
        return "The process runs in another namespace.";
    case CodeIdentityError::untrustedMapping:
        return "The process runs code that another user could have written.";
    case CodeIdentityError::foreignConnection:
        return "The process did not open the connection itself.";
    case CodeIdentityError::groupUnmet:
        return "The process does not run with the application's group.";
    case CodeIdentityError::groupNotHeldAtConnection:
        return "The process did not hold the application's group when it connected.";
    case CodeIdentityError::notStartedSetgid:
        return "The kernel did not start the process setgid to the application's group.";
    }
    return "The code identity could not be checked.";
}

// Builds the exact bytes the team signature covers: a fixed first line, then identifier, hash and
// team, separated by newlines with none at the end. Any change to this layout makes existing
// signatures fail.
std::string teamSignedMessage(std::string_view identifier, std::string_view cdhash, std::string_view teamIdentifier)
{
    std::string message = "tavelin-code-identity-1\n";
    message.append(identifier).append("\n").append(cdhash).append("\n").append(teamIdentifier);
    return message;
}

Expected<CodeIdentity, CodeIdentityError> decodeCodeIdentity(std::string_view text)
{
    if (text.size() > maxCodeIdentityBytes)
        return makeUnexpected(CodeIdentityError::identityMalformed);
    auto parsed = json::parse(text);
    if (!parsed || !parsed->is_object())
        return makeUnexpected(CodeIdentityError::identityMalformed);
    const json::Json& object = *parsed;
    // A field of another type counts as absent here, so a number under "cdhash" is refused like a
    // missing one.
    auto text_ = [&](const char* key) -> std::optional<std::string> {
        const auto found = object.find(key);
        if (found == object.end() || !found->is_string())
            return std::nullopt;
        return found->get<std::string>();
    };
    CodeIdentity identity;
    const auto identifier = text_("identifier");
    const auto cdhash = text_("cdhash");
    if (!identifier || identifier->empty() || !cdhash || !isLowerHex(*cdhash, 64))
        return makeUnexpected(CodeIdentityError::identityMalformed);
    identity.identifier = *identifier;
    identity.cdhash = *cdhash;

    const auto team = text_("teamIdentifier");
    const auto key = text_("teamPublicKey");
    const auto signature = text_("teamSignature");
    // Asks whether the keys exist, not whether they hold strings: a lone "teamSignature" or one
    // holding a number makes the identity malformed instead of passing as one without a team.
    const bool anyTeamField = object.contains("teamIdentifier") || object.contains("teamPublicKey")
        || object.contains("teamSignature");
    if (anyTeamField) {
        if (!team || team->empty() || !key || !isLowerHex(*key, 64) || !signature || !isLowerHex(*signature, 128))
            return makeUnexpected(CodeIdentityError::identityMalformed);
        identity.team = TeamSignature {*team, *key, *signature};
    }
    return identity;
}

std::string encodeCodeIdentity(const CodeIdentity& identity)
{
    json::Json object = json::Json::object();
    object["identifier"] = identity.identifier;
    object["cdhash"] = identity.cdhash;
    if (identity.team) {
        object["teamIdentifier"] = identity.team->teamIdentifier;
        object["teamPublicKey"] = identity.team->publicKeyHex;
        object["teamSignature"] = identity.team->signatureHex;
    }
    return object.dump(2) + "\n";
}

Expected<CodeIdentity, CodeIdentityError> verifyCodeIdentity(const CodeIdentity& identity,
                                                             std::string_view actualCdhash)
{
    // The hash comes first, so a signature is tested only for the executable at hand. An identity
    // without a team passes on the hash alone.
    if (identity.cdhash != actualCdhash)
        return makeUnexpected(CodeIdentityError::hashMismatch);
    if (identity.team && !teamSignatureValid(identity))
        return makeUnexpected(CodeIdentityError::teamSignatureInvalid);
    return identity;
}

Expected<CodeIdentity, CodeIdentityError> readCodeIdentityFile(const std::filesystem::path& file)
{
    // Non-blocking, so that a FIFO planted under the identity's name cannot stall the reader.
    Descriptor descriptor {::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK)};
    struct stat info {};
    if (descriptor.fd < 0 || ::fstat(descriptor.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return makeUnexpected(CodeIdentityError::identityMissing);
    if (info.st_size < 0 || static_cast<std::uint64_t>(info.st_size) > maxCodeIdentityBytes)
        return makeUnexpected(CodeIdentityError::identityMalformed);
    // One byte more than the limit: a file that grew after the size check fills it past the limit
    // and decodeCodeIdentity() refuses it, rather than seeing a cut-off text.
    std::string text(maxCodeIdentityBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < text.size()) {
        const ssize_t got = ::read(descriptor.fd, text.data() + filled, text.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return makeUnexpected(CodeIdentityError::identityMissing);
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    // Drops the unused zero bytes, which the parser would otherwise be given as part of the text.
    text.resize(filled);
    return decodeCodeIdentity(text);
}

Expected<CodeIdentity, CodeIdentityError> verifyStaticCode(const std::filesystem::path& executable)
{
    Descriptor image {::open(executable.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
    struct stat info {};
    if (image.fd < 0 || ::fstat(image.fd, &info) != 0 || !S_ISREG(info.st_mode))
        return makeUnexpected(CodeIdentityError::imageUnreadable);
    // Hashes through the descriptor whose type was just checked, so replacing the file at the path
    // meanwhile cannot swap in another image.
    const auto hash = sha256HexOfDescriptor(image.fd, maxExecutableBytes);
    if (!hash)
        return makeUnexpected(CodeIdentityError::imageUnreadable);
    std::filesystem::path identityPath = executable;
    // Unlike /=, += joins the suffix directly to the executable's file name, without a separator.
    identityPath += std::string(codeIdentitySuffix);
    auto identity = readCodeIdentityFile(identityPath);
    if (!identity)
        return makeUnexpected(identity.error());
    return verifyCodeIdentity(*identity, *hash);
}

} // namespace tavelin
