#pragma once

#include <string>
#include <vector>

#include "core/Expected.h"

namespace tavelin {

// The maker's side of signed updates (the tavelin-sign tool): builds a feed document for the
// given releases and signs it and every archive with one Ed25519 private key (PEM), in the form
// SignedFeedUpdater reads.
namespace UpdateFeedSigner {

struct Release
{
    std::string version;
    std::string displayVersion;
    std::string url;     // where the archive will be served (https)
    std::string archive; // the archive's bytes
};

struct SignedFeed
{
    std::string feed;      // the feed document, served at the feed address
    std::string signature; // Base64 text plus a line feed, served at the address plus ".sig"
};

// Fails with a message when the key is not an Ed25519 private key or a release lacks a version or
// an https address.
[[nodiscard]] Expected<SignedFeed, std::string> sign(const std::string& privateKeyPem,
                                                     const std::vector<Release>& releases);

} // namespace UpdateFeedSigner

} // namespace tavelin
