#pragma once

#include "helper/RefusalLog.h"
#include "platform/identity/CodeRequirement.h"
#include "platform/identity/ExecutableHashCache.h"
#include "platform/identity/PeerCodeIdentity.h"

#include <memory>
#include <optional>
#include <sys/socket.h>
#include <sys/types.h>

namespace tavelin {

// A connection's peer that passed the check, for as long as the connection lasts. Trust belongs
// to one process, not to the socket: any process holding a copy of it (a forked child, a process
// it was passed to) can write to it, so every received chunk is attributed by the credentials
// the kernel attached to it.
class TrustedPeer
{
public:
    virtual ~TrustedPeer() = default;
    // Bytes received with these credentials were sent by the verified process.
    virtual bool sentBy(const ucred& sender) = 0;
    // Asked before each request that trust makes a difference to: the verified process is still
    // fit to be trusted (nothing attached to it, no new code loaded from an untrusted file).
    virtual bool stillTrusted() = 0;
};

// What the accept loop saw of a new peer, at once.
struct ConnectingPeer
{
    ucred credentials {};
    // The program it ran when accepted (currentProcessImage); absent when unknown.
    std::optional<ProcessImage> image;
};

// Decides whether the process behind a connected socket may drive the fans. Live:
// RequirementPeerAuthorizer; tests: a fixed answer. Called once per connection, from that
// connection's thread, so implementations must be safe to call from several threads at once.
class PeerAuthorizer
{
public:
    virtual ~PeerAuthorizer() = default;
    // Null: not trusted. A peer whose image is not the one it had when accepted is not trusted:
    // bytes it wrote before could have come from another program.
    virtual std::unique_ptr<TrustedPeer> authorize(int socketFd, const ConnectingPeer& peer) = 0;
};

// Trusts a peer whose verified code identity satisfies the client requirement and whose process
// passes the integrity checks (ProcessIntegrity.h); without a requirement nobody is trusted. A
// peer running as another ordinary user than the helper must also meet the requirement's group
// clause: started setgid to that group by the kernel, holding it still, and holding it already
// when it connected; with no such clause, no such peer is trusted. Each refusal, at the
// connection or at a later re-check, goes to `refusals` when given.
// Requirement clauses are matched against the identity file before the executable is hashed, and
// hashes are cached, so a flood of connections from an untrusted program costs little.
class RequirementPeerAuthorizer final : public PeerAuthorizer
{
public:
    explicit RequirementPeerAuthorizer(std::optional<CodeRequirement> requirement, RefusalLog* refusals = nullptr);
    std::unique_ptr<TrustedPeer> authorize(int socketFd, const ConnectingPeer& peer) override;

private:
    const std::optional<CodeRequirement> m_requirement;
    const uid_t m_trustedOwner;
    RefusalLog* const m_refusals;
    ExecutableHashCache m_hashes;
};

} // namespace tavelin
