#include "helper/PeerAuthorizer.h"

#include "platform/identity/PeerCodeIdentity.h"

#include <unistd.h>

namespace tavelin {

namespace {

class VerifiedTrustedPeer final : public TrustedPeer
{
public:
    VerifiedTrustedPeer(VerifiedPeer peer, uid_t trustedOwner)
        : m_peer(std::move(peer))
        , m_trustedOwner(trustedOwner)
    {
    }

    bool sentBy(const ucred& sender) override { return sender.uid == m_peer.uid() && m_peer.isSender(sender.pid); }
    bool stillTrusted() override { return m_peer.recheck(m_trustedOwner).has_value(); }

private:
    const VerifiedPeer m_peer;
    const uid_t m_trustedOwner;
};

} // namespace

RequirementPeerAuthorizer::RequirementPeerAuthorizer(std::optional<CodeRequirement> requirement)
    : m_requirement(std::move(requirement))
    , m_trustedOwner(::geteuid())
{
}

std::unique_ptr<TrustedPeer> RequirementPeerAuthorizer::authorize(int socketFd, const ConnectingPeer& peer)
{
    if (!m_requirement)
        return nullptr;
    PeerCheck check;
    check.trustedOwner = m_trustedOwner;
    check.hashCache = &m_hashes;
    check.imageAtConnection = peer.image;
    // The identity file's claims decide first; verification then binds them to the process.
    check.worthVerifying = [this](const CodeIdentity& claimed) { return m_requirement->isSatisfiedBy(claimed); };
    auto verified = verifyPeerCodeIdentity(socketFd, check);
    if (!verified || !m_requirement->isSatisfiedBy(verified->identity()))
        return nullptr;
    return std::make_unique<VerifiedTrustedPeer>(std::move(*verified), m_trustedOwner);
}

} // namespace tavelin
