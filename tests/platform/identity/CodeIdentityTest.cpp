/*
 * Checks code identities: small JSON files named after a program with ".identity" added, holding
 * its identifier, its hash and optionally a team signature. Identities are made with the build's
 * own CMake script, so script and verifier are tested against each other. Each test then changes
 * one thing, such as the program, the identity or the kind of file, and expects the matching
 * error. The last test verifies the peer of a socket. cmake and openssl must be on the PATH.
 */
#include "platform/identity/CodeIdentity.h"

#include "fakes/TempFolder.h"
#include "platform/identity/PeerCodeIdentity.h"
#include "fakes/TestPaths.h"

#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Has the form the decoder accepts for a hash: 64 lowercase hex digits.
const std::string hashA(64, 'a');

// Returns text instead of a bool so that a failed comparison with "ok" prints the command that
// failed.
std::string run(const std::string& command)
{
    return std::system(command.c_str()) == 0 ? "ok" : "failed: " + command;
}

// Writes an identity the way the build does, through the CMake script.
std::string writeIdentity(const std::filesystem::path& executable,
                          const std::string& identifier,
                          const std::string& team = {},
                          const std::filesystem::path& key = {})
{
    // The single quotes keep the shell from splitting paths with spaces, so no argument may
    // contain a single quote itself.
    std::string command = "cmake -DEXECUTABLE='" + executable.string() + "' -DIDENTIFIER='" + identifier + "'";
    if (!team.empty())
        command += " -DTEAM_IDENTIFIER='" + team + "' -DSIGNING_KEY='" + key.string() + "'";
    // The -D settings have to come before -P, or the script does not see them. Output is discarded
    // and only the exit status counts.
    command += " -P '" + testPaths::sourceDir() + "/src/platform/identity/WriteCodeIdentity.cmake' >/dev/null 2>&1";
    return run(command);
}

TEST(CodeIdentityTest, DecodesOnlyWellFormedIdentities)
{
    // In hex an Ed25519 public key of 32 bytes takes 64 digits and a signature of 64 bytes takes
    // 128. Decoding looks only at the form, so these made-up values pass.
    const std::string key(64, '1');
    const std::string signature(128, '2');
    struct Case
    {
        std::string text;
        bool valid;
    };
    // The team fields come all three together or not at all. Also refused are an empty, missing or
    // non-text identifier, a hash in capitals and one with 63 digits.
    const Case cases[] = {
        {R"({"identifier":"com.x","cdhash":")" + hashA + R"("})", true},
        {R"({"identifier":"com.x","cdhash":")" + hashA + R"(","teamIdentifier":"T","teamPublicKey":")" + key
             + R"(","teamSignature":")" + signature + R"("})",
         true},
        {R"({"identifier":"com.x","cdhash":")" + hashA + R"(","teamIdentifier":"T"})", false},
        {R"({"identifier":"","cdhash":")" + hashA + R"("})", false},
        {R"({"identifier":"com.x","cdhash":")" + std::string(64, 'A') + R"("})", false},
        {R"({"identifier":"com.x","cdhash":")" + std::string(63, 'a') + R"("})", false},
        {R"({"identifier":7,"cdhash":")" + hashA + R"("})", false},
        {R"({"cdhash":")" + hashA + R"("})", false},
        {"[]", false},
        {"{", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decodeCodeIdentity(c.text).has_value(), c.valid);
    }
    // Encoding and decoding must give back an equal value, the optional team fields included.
    const CodeIdentity sample {"com.x", hashA, TeamSignature {"T", key, signature}};
    EXPECT_EQ(decodeCodeIdentity(encodeCodeIdentity(sample)), sample);
}

TEST(CodeIdentityTest, BuildScriptIdentityVerifiesAgainstTheFile)
{
    TempFolder folder;
    const auto program = folder.write("program", "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(writeIdentity(program, "com.pellam.sample"), "ok");

    const auto verified = verifyStaticCode(program);
    // The error text is printed on failure, so the log names the reason.
    ASSERT_TRUE(verified.has_value()) << codeIdentityErrorText(verified.error());
    EXPECT_EQ(verified->identifier, "com.pellam.sample");
    EXPECT_FALSE(verified->team.has_value());

    // Rewrites the program but leaves its identity, so the recorded hash no longer fits. The steps
    // build on each other: next the identity goes too, and last comes a program that does not
    // exist.
    folder.write("program", "#!/bin/sh\nexit 1\n");
    EXPECT_EQ(verifyStaticCode(program).error(), CodeIdentityError::hashMismatch);
    std::filesystem::remove(folder / "program.identity");
    EXPECT_EQ(verifyStaticCode(program).error(), CodeIdentityError::identityMissing);
    EXPECT_EQ(verifyStaticCode(folder / "absent").error(), CodeIdentityError::imageUnreadable);
}

TEST(CodeIdentityTest, TeamSignatureFromTheBuildScriptVerifiesAndResistsTampering)
{
    TempFolder folder;
    const auto key = folder / "team.pem";
    // Makes a fresh private key for each run, so none has to be kept with the tests.
    ASSERT_EQ(run("openssl genpkey -algorithm ed25519 -out '" + key.string() + "' 2>/dev/null"), "ok");
    const auto program = folder.write("program", "binary bytes");
    ASSERT_EQ(writeIdentity(program, "com.pellam.sample", "TEAM1", key), "ok");

    const auto verified = verifyStaticCode(program);
    ASSERT_TRUE(verified.has_value()) << codeIdentityErrorText(verified.error());
    ASSERT_TRUE(verified->team.has_value());
    EXPECT_EQ(verified->team->teamIdentifier, "TEAM1");

    // Claiming another identifier or team under the same signature must fail.
    for (const auto& [from, to] : {std::pair {"com.pellam.sample", "com.pellam.corvane"}, std::pair {"TEAM1", "TEAM2"}}) {
        SCOPED_TRACE(to);
        auto text = TempFolder::read(folder / "program.identity");
        // Only the claimed name changes. The text stays well formed and the program's bytes are
        // copied as they are, so the hash still fits and the signature is the only thing left to
        // fail.
        text.replace(text.find(from), std::string(from).size(), to);
        const auto forged = folder.write("forged.identity", text);
        // Overwriting is needed because the second round finds the first round's copy.
        std::filesystem::copy_file(program, folder / "forged", std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(verifyStaticCode(folder / "forged").error(), CodeIdentityError::teamSignatureInvalid);
    }
}

TEST(CodeIdentityTest, IdentityFileMustBeASmallRegularFile)
{
    TempFolder folder;
    const auto program = folder.write("program", "bytes");
    ASSERT_EQ(writeIdentity(program, "com.pellam.sample"), "ok");
    const auto real = folder / "program.identity";
    std::filesystem::rename(real, folder / "elsewhere");
    // The link leads to the very identity that was valid a moment ago, so the refusal is about the
    // link and not the contents.
    std::filesystem::create_symlink(folder / "elsewhere", real);
    EXPECT_EQ(verifyStaticCode(program).error(), CodeIdentityError::identityMissing);

    std::filesystem::remove(real);
    // Nothing writes to this pipe, so the check must refuse it without waiting for data.
    ASSERT_EQ(::mkfifo(real.c_str(), 0600), 0);
    EXPECT_EQ(verifyStaticCode(program).error(), CodeIdentityError::identityMissing);

    std::filesystem::remove(real);
    // One byte over the limit. A regular file that is too large counts as malformed, while a link
    // or a pipe counts as missing.
    folder.write("program.identity", std::string(maxCodeIdentityBytes + 1, ' '));
    EXPECT_EQ(verifyStaticCode(program).error(), CodeIdentityError::identityMalformed);
}

// Over a socket pair the peer is this very test program, which has no identity beside it.
TEST(CodeIdentityTest, PeerWithoutIdentityIsNotVerified)
{
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    PeerCheck check;
    // The caller records the peer's image when the connection is made and passes it in for
    // comparison. Here both ends belong to this process, so its own process ID is the peer's.
    check.imageAtConnection = currentProcessImage(::getpid());
    const auto peer = verifyPeerCodeIdentity(pair[0], check);
    ASSERT_FALSE(peer.has_value());
    EXPECT_EQ(peer.error(), CodeIdentityError::identityMissing);
    // Whatever else it is, a peer whose image was not seen when it connected is refused: the
    // program it ran then may have been another.
    EXPECT_EQ(verifyPeerCodeIdentity(pair[0]).error(), CodeIdentityError::processChanged);
    ::close(pair[0]);
    ::close(pair[1]);

    // Opens fine but is no socket, so there is no peer to ask about.
    const int notASocket = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    EXPECT_FALSE(verifyPeerCodeIdentity(notASocket).has_value());
    ::close(notASocket);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
