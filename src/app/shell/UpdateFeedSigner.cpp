/*
 * Builds the update feed as JSON and signs it in two layers: each archive gets its own signature
 * inside its item, then the finished document is signed as a whole. The first failure ends the run
 * with a message, so no partial feed is returned.
 */
#include "app/shell/UpdateFeedSigner.h"

#include "app/shell/UpdatePolicy.h"
#include "platform/crypto/Ed25519.h"
#include "platform/encoding/Base64.h"
#include "platform/json/JsonCodec.h"

namespace tavelin {

Expected<UpdateFeedSigner::SignedFeed, std::string> UpdateFeedSigner::sign(const std::string& privateKeyPem,
                                                                           const std::vector<Release>& releases)
{
    if (!Ed25519::publicKeyFromPem(privateKeyPem))
        return makeUnexpected(std::string("The key is not an Ed25519 private key in PEM form."));
    json::Json items = json::Json::array();
    for (const auto& release : releases) {
        if (release.version.empty())
            return makeUnexpected(std::string("A release has no version."));
        // The application refuses anything else, so a feed offering it would be useless.
        if (!UpdatePolicy::permits(release.displayVersion, release.url))
            return makeUnexpected("The address " + release.url + " is not a plain HTTPS address.");
        const auto signature = Ed25519::sign(privateKeyPem, release.archive);
        if (!signature)
            return makeUnexpected(std::string("The archive could not be signed."));
        // An empty display version falls back to the version, so a release "1.1.0" without one is
        // shown as "1.1.0".
        items.push_back({{"version", release.version},
                         {"displayVersion", release.displayVersion.empty() ? release.version : release.displayVersion},
                         {"url", release.url},
                         {"length", static_cast<std::uint64_t>(release.archive.size())},
                         {"signature", Base64::encode(*signature)}});
    }
    // The line feed is added before signing and so belongs to the signed bytes; reformatting the
    // feed afterwards would invalidate its signature. The line feed after the signature text is
    // not signed.
    auto feed = json::dump(json::Json {{"items", std::move(items)}}, 2);
    if (!feed)
        return makeUnexpected(feed.error().message);
    *feed += '\n';
    const auto signature = Ed25519::sign(privateKeyPem, *feed);
    if (!signature)
        return makeUnexpected(std::string("The feed could not be signed."));
    return SignedFeed {*feed, Base64::encode(*signature) + "\n"};
}

} // namespace tavelin
