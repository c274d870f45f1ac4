/*
 * Decides whether a connected process is trusted by matching its verified code identity against a
 * requirement. authorize() runs the check once and returns an object that stands for the trust;
 * the server then asks that object about each chunk's sender and about the process's present
 * state. Refusals from both stages go to one optional log, held by plain pointer, so the log must
 * outlive the authorizer and the objects it returns.
 */
#include "helper/PeerAuthorizer.h"

#include "platform/crypto/CryptoLibraryPages.h"
#include "platform/identity/PeerCodeIdentity.h"

#include <unistd.h>

namespace tavelin {

namespace {

class VerifiedTrustedPeer final : public TrustedPeer
{
public:
    VerifiedTrustedPeer(VerifiedPeer peer, uid_t trustedOwner, RefusalLog* refusals)
        : m_peer(std::move(peer))
        , m_trustedOwner(trustedOwner)
        , m_refusals(refusals)
    {
    }

    bool sentBy(const ucred& sender) override { return sender.uid == m_peer.uid() && m_peer.isSender(sender.pid); }
    bool stillTrusted() override
    {
        // Checks against the owner fixed when the authorizer was built, not a user read anew.
        const auto checked = m_peer.recheck(m_trustedOwner);
        if (!checked && m_refusals)
            m_refusals->refused(m_peer.pid(), m_peer.uid(), codeIdentityErrorText(checked.error()));
        return checked.has_value();
    }

private:
    VerifiedPeer m_peer;
    const uid_t m_trustedOwner;
    RefusalLog* const m_refusals;
};

} // namespace

RequirementPeerAuthorizer::RequirementPeerAuthorizer(std::optional<CodeRequirement> requirement, RefusalLog* refusals)
    : m_requirement(std::move(requirement))
    , m_trustedOwner(::geteuid())
    , m_refusals(refusals)
{
}

std::unique_ptr<TrustedPeer> RequirementPeerAuthorizer::authorize(int socketFd, const ConnectingPeer& peer)
{
    // The check may hash the peer's executable or verify its signature; afterwards the helper has
    // no use for the cryptography library's pages until the next connection.
    struct ReleaseCryptoPages
    {
        // As the destructor of a local object this runs on every way out of authorize(), refusals
        // included.
        ~ReleaseCryptoPages() { releaseCryptoLibraryPages(); }
    } releaseAfterCheck;
    const auto refuse = [&](std::string_view reason) -> std::unique_ptr<TrustedPeer> {
        if (m_refusals)
            m_refusals->refused(peer.credentials.pid, peer.credentials.uid, reason);
        return nullptr;
    };
    if (!m_requirement)
        return refuse("no usable client requirement");
    PeerCheck check;
    check.trustedOwner = m_trustedOwner;
    // One cache serves the checks of all connections, which may run on several threads at once.
    check.hashCache = &m_hashes;
    check.imageAtConnection = peer.image;
    // The identity file's claims decide first; verification then binds them to the process.
    check.worthVerifying = [this](const CodeIdentity& claimed) { return m_requirement->isSatisfiedBy(claimed); };
    check.isRequiredGroup = [this](gid_t gid) { return m_requirement->isRequiredGroup(gid); };
    auto verified = verifyPeerCodeIdentity(socketFd, check);
    if (!verified)
        return refuse(codeIdentityErrorText(verified.error()));
    // The earlier callback saw only what the identity file claims, so the requirement is tested
    // again on the identity that verification returned.
    if (!m_requirement->isSatisfiedBy(verified->identity()))
        return refuse(codeIdentityErrorText(CodeIdentityError::requirementUnmet));
    return std::make_unique<VerifiedTrustedPeer>(std::move(*verified), m_trustedOwner, m_refusals);
}

} // namespace tavelin
