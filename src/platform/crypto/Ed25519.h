#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tavelin {

// Ed25519 signatures (OpenSSL) over whole messages, for update feeds and archives. Keys and
// signatures are raw bytes: a 32-byte public key, a 64-byte signature. Private keys are kept as
// PEM text (PKCS #8), the form `openssl genpkey -algorithm ed25519` writes. Stateless; any thread.
namespace Ed25519 {

inline constexpr std::size_t publicKeyBytes = 32;
inline constexpr std::size_t signatureBytes = 64;

// True only for a well-formed key and signature that match the message.
bool verify(std::string_view publicKey, std::string_view message, std::string_view signature);

// A new private key as PEM; none when the generator fails.
std::optional<std::string> generatePrivateKeyPem();
// The raw public key of a PEM private key; none when the text is not an Ed25519 private key.
std::optional<std::string> publicKeyFromPem(std::string_view privateKeyPem);
// The signature of `message`; none when the text is not an Ed25519 private key.
std::optional<std::string> sign(std::string_view privateKeyPem, std::string_view message);

} // namespace Ed25519

} // namespace tavelin
