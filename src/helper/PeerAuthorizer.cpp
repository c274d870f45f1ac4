#include "helper/PeerAuthorizer.h"

#include "platform/identity/PeerCodeIdentity.h"

namespace tavelin {

RequirementPeerAuthorizer::RequirementPeerAuthorizer(std::optional<CodeRequirement> requirement)
    : m_requirement(std::move(requirement))
{
}

bool RequirementPeerAuthorizer::isAuthorized(int socketFd)
{
    if (!m_requirement)
        return false;
    const auto identity = verifyPeerCodeIdentity(socketFd);
    return identity && m_requirement->isSatisfiedBy(*identity);
}

} // namespace tavelin
