#pragma once

#include "platform/identity/CodeRequirement.h"

#include <optional>

namespace tavelin {

// Decides whether the process behind a connected socket may drive the fans. Live:
// RequirementPeerAuthorizer; tests: a fixed answer. Called once per connection, from that
// connection's thread, so implementations must be safe to call from several threads at once.
class PeerAuthorizer
{
public:
    virtual ~PeerAuthorizer() = default;
    virtual bool isAuthorized(int socketFd) = 0;
};

// Trusts a peer whose verified code identity satisfies the client requirement; without a
// requirement nobody is trusted.
class RequirementPeerAuthorizer final : public PeerAuthorizer
{
public:
    explicit RequirementPeerAuthorizer(std::optional<CodeRequirement> requirement);
    bool isAuthorized(int socketFd) override;

private:
    const std::optional<CodeRequirement> m_requirement;
};

} // namespace tavelin
