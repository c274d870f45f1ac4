/*
 * Checks that releasing the cryptography library's pages really lowers its resident memory and
 * that the library still works. Residence is read from /proc/self/smaps three times: after first
 * use, after the release, and after using the library again.
 */
#include "platform/crypto/CryptoLibraryPages.h"

#include "platform/crypto/Ed25519.h"
#include "platform/crypto/Sha256.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Resident kilobytes of the cryptography library's mappings, read-only and writable apart.
struct LibraryResidence
{
    long readOnlyKb = 0;
    long writableKb = 0;
};

LibraryResidence cryptoLibraryResidence()
{
    // Each mapping starts with a header line, followed by detail lines. The two flags therefore
    // hold the state of the latest header until the next one.
    std::ifstream smaps("/proc/self/smaps");
    LibraryResidence residence;
    std::string line;
    bool inLibrary = false;
    bool writable = false;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        std::string permissions;
        fields >> first >> permissions;
        // A header starts with an address range, which has a dash, and then four permission
        // characters such as r-xp. Detail lines start with a name like "Rss:".
        if (first.find('-') != std::string::npos && permissions.size() == 4) {
            inLibrary = line.find("libcrypto") != std::string::npos;
            writable = permissions[1] == 'w';
        } else if (inLibrary && first == "Rss:") {
            long kb = 0;
            // "Rss: 132 kB" loses its first four characters and adds 132. clear() is needed
            // because replacing the text does not reset an end-of-input state, which would make
            // the next read fail.
            fields.str(line.substr(4));
            fields.clear();
            fields >> kb;
            (writable ? residence.writableKb : residence.readOnlyKb) += kb;
        }
    }
    return residence;
}

// Advised away are only pages the library can bring back unchanged: it works afterwards, its
// relocated tables included, and its writable state is untouched.
TEST(CryptoLibraryPagesTest, ReleasedPagesComeBackUnchangedOnUse)
{
    const std::string abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // Generating a key and hashing first brings the library's pages into memory; otherwise there
    // would be little to release.
    const auto key = Ed25519::generatePrivateKeyPem();
    ASSERT_TRUE(key);
    const auto publicKey = Ed25519::publicKeyFromPem(*key);
    ASSERT_TRUE(publicKey);
    ASSERT_EQ(sha256Hex("abc"), abc);
    const LibraryResidence before = cryptoLibraryResidence();

    EXPECT_GT(releaseCryptoLibraryPages(), 0u);
    const LibraryResidence after = cryptoLibraryResidence();
    EXPECT_GT(before.readOnlyKb, 0);
    // At least three quarters must go: from 4000 kB, fewer than 1000 may remain.
    EXPECT_LT(after.readOnlyKb, before.readOnlyKb / 4);
    EXPECT_EQ(after.writableKb, before.writableKb);

    EXPECT_EQ(sha256Hex("abc"), abc);
    const auto signature = Ed25519::sign(*key, "message");
    ASSERT_TRUE(signature);
    EXPECT_TRUE(Ed25519::verify(*publicKey, "message", *signature));
    EXPECT_FALSE(Ed25519::verify(*publicKey, "massage", *signature));
    // Growth after the calls above shows that the pages had been gone and were loaded again on
    // use.
    EXPECT_GT(cryptoLibraryResidence().readOnlyKb, after.readOnlyKb);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
