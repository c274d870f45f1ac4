#pragma once

#include "helper/PeerAuthorizer.h"

#include <atomic>
#include <memory>

namespace tavelin {

// Trusts every peer, or none, without looking at its code; a trusted peer stays the process that
// connected (the credentials of every chunk must name it) and stays trusted while `revoked` is
// false.
class FixedPeerAuthorizer final : public PeerAuthorizer
{
public:
    explicit FixedPeerAuthorizer(bool trusted)
        : m_trusted(trusted)
    {
    }

    std::unique_ptr<TrustedPeer> authorize(int, const ConnectingPeer& peer) override
    {
        if (!m_trusted)
            return nullptr;
        return std::make_unique<Peer>(peer.credentials.pid, revoked);
    }

    std::atomic<bool> revoked {false};

private:
    class Peer final : public TrustedPeer
    {
    public:
        Peer(pid_t pid, const std::atomic<bool>& revoked)
            : m_pid(pid)
            , m_revoked(revoked)
        {
        }
        bool sentBy(const ucred& sender) override { return sender.pid == m_pid; }
        bool stillTrusted() override { return !m_revoked; }

    private:
        pid_t m_pid;
        const std::atomic<bool>& m_revoked;
    };

    bool m_trusted;
};

} // namespace tavelin
