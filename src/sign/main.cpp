// tavelin-sign: makes the update signing key and signs a release's feed and archives.
//   tavelin-sign generate-key KEY.pem
//   tavelin-sign public-key KEY.pem
//   tavelin-sign feed KEY.pem FEED.json VERSION URL ARCHIVE [VERSION URL ARCHIVE]...
#include "app/shell/UpdateFeedSigner.h"
#include "platform/crypto/Ed25519.h"
#include "platform/encoding/Base64.h"
#include "platform/files/FileIO.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tavelin;

constexpr std::size_t maxKeyBytes = 64 * 1024;
constexpr std::size_t maxArchiveBytes = 256ULL * 1024 * 1024;

// A wrong command line exits with 2 and failed work with 1; both write to stderr, so stdout
// carries just results.
int usage()
{
    std::fputs("usage: tavelin-sign generate-key KEY.pem\n"
               "       tavelin-sign public-key KEY.pem\n"
               "       tavelin-sign feed KEY.pem FEED.json VERSION URL ARCHIVE [VERSION URL ARCHIVE]...\n",
               stderr);
    return 2;
}

int fail(const std::string& message)
{
    std::fprintf(stderr, "tavelin-sign: %s\n", message.c_str());
    return 1;
}

std::optional<std::string> readKey(const char* path)
{
    auto key = readFileBounded(path, maxKeyBytes);
    if (!key)
        return std::nullopt;
    return *key;
}

int generateKey(const char* path)
{
    const auto pem = Ed25519::generatePrivateKeyPem();
    if (!pem)
        return fail("no key could be generated");
    // Never over an existing key: losing it means no update can be signed for installed copies.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return fail(std::string(path) + ": " + std::strerror(errno));
    const bool written = writeAll(fd, *pem);
    // close comes first in the condition so that the descriptor is closed even after a failed
    // write. Its own result counts too, since a write error can surface as late as close.
    if (::close(fd) != 0 || !written)
        return fail(std::string(path) + ": the key could not be written");
    // Prints the public half in the same Base64 form that the public-key command prints for this
    // file.
    std::printf("%s\n", Base64::encode(*Ed25519::publicKeyFromPem(*pem)).c_str());
    return 0;
}

int publicKey(const char* path)
{
    const auto pem = readKey(path);
    const auto key = pem ? Ed25519::publicKeyFromPem(*pem) : std::nullopt;
    if (!key)
        return fail(std::string(path) + " is not a readable Ed25519 private key");
    std::printf("%s\n", Base64::encode(*key).c_str());
    return 0;
}

int feed(const char* keyPath, const std::string& feedPath, char** releaseArguments, int count)
{
    // Release arguments come in threes. The test for 0 is separate because 0 % 3 is also 0.
    if (count == 0 || count % 3 != 0)
        return usage();
    const auto pem = readKey(keyPath);
    if (!pem)
        return fail(std::string(keyPath) + " could not be read");
    std::vector<UpdateFeedSigner::Release> releases;
    // All archives are read before anything is signed, so one bad path ends the run with no output
    // file written. Their contents are held in memory together.
    for (int i = 0; i < count; i += 3) {
        auto archive = readFileBounded(releaseArguments[i + 2], maxArchiveBytes);
        if (!archive)
            return fail(archive.error().message);
        // The version argument fills the first two fields, then come the URL and the archive's
        // bytes, which are moved rather than copied.
        releases.push_back({releaseArguments[i], releaseArguments[i], releaseArguments[i + 1], std::move(*archive)});
    }
    const auto signedFeed = UpdateFeedSigner::sign(*pem, releases);
    if (!signedFeed)
        return fail(signedFeed.error());
    // Two separate writes, the feed first: when the signature cannot be written the feed is
    // already in place, and the exit status of 1 tells that the pair is incomplete.
    if (auto written = writeFileAtomically(feedPath, signedFeed->feed); !written)
        return fail(written.error().message);
    if (auto written = writeFileAtomically(feedPath + ".sig", signedFeed->signature); !written)
        return fail(written.error().message);
    std::printf("%s\n%s.sig\n", feedPath.c_str(), feedPath.c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "generate-key") == 0)
        return generateKey(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "public-key") == 0)
        return publicKey(argv[2]);
    // One release makes argc 7 and leaves a count of 3; argc 4 leaves 0, which feed answers with
    // the usage text.
    if (argc >= 4 && std::strcmp(argv[1], "feed") == 0)
        return feed(argv[2], argv[3], argv + 4, argc - 4);
    return usage();
}
