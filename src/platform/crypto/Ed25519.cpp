/*
 * Signs and verifies whole messages through OpenSSL's EVP calls and reports a failed call as false
 * or an empty optional. Signing and public-key derivation both parse the PEM text afresh through
 * one helper, which accepts only Ed25519 keys, while verification builds its key from raw bytes.
 * Each OpenSSL object sits in a unique_ptr with its matching free function, so an early return
 * releases whatever exists by then.
 */
#include "platform/crypto/Ed25519.h"

#include <memory>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace tavelin {

namespace {

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using ContextPointer = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

const unsigned char* bytes(std::string_view text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

KeyPointer readPrivateKey(std::string_view pem)
{
    // The memory BIO reads the caller's characters in place, so `pem` must outlive it; here both
    // last until the return.
    std::unique_ptr<BIO, decltype(&BIO_free)> input(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())),
                                                    &BIO_free);
    if (!input)
        return {nullptr, &EVP_PKEY_free};
    KeyPointer key(PEM_read_bio_PrivateKey(input.get(), nullptr, nullptr, nullptr), &EVP_PKEY_free);
    // PEM can hold other key types, such as RSA; dropping them here lets callers test only for
    // null.
    if (key && EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519)
        key.reset();
    return key;
}

} // namespace

bool Ed25519::verify(std::string_view publicKey, std::string_view message, std::string_view signature)
{
    if (publicKey.size() != publicKeyBytes || signature.size() != signatureBytes)
        return false;
    KeyPointer key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes(publicKey), publicKey.size()),
                   &EVP_PKEY_free);
    ContextPointer context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing; naming one makes the
    // initialisation fail.
    if (!key || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), bytes(signature), signature.size(), bytes(message), message.size()) == 1;
}

std::optional<std::string> Ed25519::generatePrivateKeyPem()
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(
        EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* generated = nullptr;
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &generated) != 1)
        return std::nullopt;
    // Keygen hands over ownership of the raw pointer, so it is wrapped before the next step that
    // can return.
    KeyPointer key(generated, &EVP_PKEY_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> output(BIO_new(BIO_s_mem()), &BIO_free);
    if (!output || PEM_write_bio_PrivateKey(output.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return std::nullopt;
    char* data = nullptr;
    const long length = BIO_get_mem_data(output.get(), &data);
    // `data` points into the BIO's own buffer, so the text is copied out before `output` is freed.
    return std::string(data, static_cast<std::size_t>(length));
}

std::optional<std::string> Ed25519::publicKeyFromPem(std::string_view privateKeyPem)
{
    const KeyPointer key = readPrivateKey(privateKeyPem);
    std::string publicKey(publicKeyBytes, '\0');
    // In and out: the call reads the buffer's capacity (32) and stores the count written, which
    // must again be 32.
    std::size_t length = publicKey.size();
    if (!key
        || EVP_PKEY_get_raw_public_key(key.get(), reinterpret_cast<unsigned char*>(publicKey.data()), &length) != 1
        || length != publicKeyBytes)
        return std::nullopt;
    return publicKey;
}

std::optional<std::string> Ed25519::sign(std::string_view privateKeyPem, std::string_view message)
{
    const KeyPointer key = readPrivateKey(privateKeyPem);
    ContextPointer context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!key || !context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return std::nullopt;
    std::string signature(signatureBytes, '\0');
    std::size_t length = signature.size();
    // Ed25519 has no incremental mode, so the whole message goes through this single call.
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, bytes(message),
                       message.size())
            != 1
        || length != signatureBytes)
        return std::nullopt;
    return signature;
}

} // namespace tavelin
