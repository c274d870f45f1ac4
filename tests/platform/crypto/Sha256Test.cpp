/*
 * Checks SHA-256 digests as lowercase hex, from bytes in memory and from an open descriptor read
 * up to a given bound. Both ways must give the same digest, and a descriptor that cannot be read
 * whole gives none.
 */
#include "platform/crypto/Sha256.h"

#include "fakes/TempFolder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(Sha256Test, DigestsBytesAndDescriptorsAlike)
{
    const std::pair<std::string, std::string> vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        // Longer than one read of the descriptor.
        {std::string(40000, 'a'), "72a2f8d2643328a2e03dcb1b66fdc6610b95ba3019d88d8849ce060d0be634ce"},
    };
    TempFolder folder;
    for (const auto& [bytes, hex] : vectors) {
        SCOPED_TRACE(bytes.size());
        EXPECT_EQ(sha256Hex(bytes), hex);
        // Opened anew for each vector, so reading starts at the first byte. The bound equals the
        // file's length, which must still be accepted, even when it is 0.
        const int fd = ::open(folder.write("file", bytes).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(sha256HexOfDescriptor(fd, bytes.size()), hex);
        ::close(fd);
    }
}

TEST(Sha256Test, DescriptorBeyondItsBoundOrUnreadableHasNoDigest)
{
    TempFolder folder;
    const int file = ::open(folder.write("file", "abcd").c_str(), O_RDONLY | O_CLOEXEC);
    // Four bytes against a bound of three: the answer is no digest, not the digest of the first
    // three bytes.
    EXPECT_EQ(sha256HexOfDescriptor(file, 3), std::nullopt);
    ::close(file);
    // A folder can be opened for reading, but reading from it fails, which exercises the error
    // after a successful open.
    const int directory = ::open(folder.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    EXPECT_EQ(sha256HexOfDescriptor(directory, 1024), std::nullopt);
    ::close(directory);
    EXPECT_EQ(sha256HexOfDescriptor(-1, 1024), std::nullopt);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
