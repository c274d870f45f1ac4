/*
 * Computes SHA-256 through one small wrapper around an OpenSSL context, fed either once from
 * memory or block by block from a descriptor. A failure at any step is remembered and surfaces
 * only when the digest is finished, so callers check a single result.
 */
#include "platform/crypto/Sha256.h"

#include "platform/encoding/Hex.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <span>
#include <unistd.h>

#include <openssl/evp.h>

namespace tavelin {

namespace {

class Digest
{
public:
    Digest()
        : m_context(EVP_MD_CTX_new(), &EVP_MD_CTX_free)
    {
        m_ok = m_context && EVP_DigestInit_ex(m_context.get(), EVP_sha256(), nullptr) == 1;
    }

    void update(const void* bytes, std::size_t size)
    {
        // Once false, `m_ok` stays false and short-circuits the call, so a null context is never
        // used.
        m_ok = m_ok && EVP_DigestUpdate(m_context.get(), bytes, size) == 1;
    }

    std::optional<std::string> finish()
    {
        std::array<std::uint8_t, EVP_MAX_MD_SIZE> digest {};
        unsigned int length = 0;
        if (!m_ok || EVP_DigestFinal_ex(m_context.get(), digest.data(), &length) != 1 || length != 32)
            return std::nullopt;
        return encodeHex(std::span<const std::uint8_t>(digest.data(), length));
    }

private:
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> m_context;
    bool m_ok = false;
};

} // namespace

std::optional<std::string> sha256Hex(std::string_view bytes)
{
    Digest digest;
    digest.update(bytes.data(), bytes.size());
    return digest.finish();
}

std::optional<std::string> sha256HexOfDescriptor(int fd, std::size_t maxBytes)
{
    Digest digest;
    std::array<unsigned char, 16 * 1024> buffer {};
    std::size_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            // A signal interrupted the read before any data arrived; nothing was consumed, so it
            // is retried.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        total += static_cast<std::size_t>(got);
        // Exactly maxBytes is accepted: with a limit of 20000, a 20000-byte file is hashed, and
        // one of 20001 gives no digest.
        if (total > maxBytes)
            return std::nullopt;
        digest.update(buffer.data(), static_cast<std::size_t>(got));
    }
    return digest.finish();
}

} // namespace tavelin
