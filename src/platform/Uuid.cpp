/*
 * Makes, parses, prints and hashes 16-byte identifiers. Text and bytes share one order, so parse
 * and string are inverses apart from letter case.
 */
#include "platform/Uuid.h"

#include "platform/encoding/Hex.h"

#include <random>

namespace tavelin {

Uuid Uuid::random()
{
    // random_device reads the kernel's generator on Linux; one engine per thread keeps it cheap.
    thread_local std::mt19937_64 engine {(static_cast<std::uint64_t>(std::random_device {}()) << 32)
                                         ^ std::random_device {}()};
    Uuid uuid;
    for (std::size_t i = 0; i < 16; i += 8) {
        const std::uint64_t word = engine();
        // Each word fills eight bytes, lowest first: 0x0807060504030201 becomes 01 02 ... 08.
        for (std::size_t b = 0; b < 8; ++b)
            uuid.bytes[i + b] = static_cast<std::uint8_t>(word >> (8 * b));
    }
    // The masks keep the other bits random: 0xAB becomes 0x4B here and stays 0xAB below.
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40); // version 4
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return uuid;
}

std::optional<Uuid> Uuid::parse(std::string_view text)
{
    if (text.size() != 36)
        return std::nullopt;
    Uuid uuid;
    std::size_t byte = 0;
    for (std::size_t i = 0; i < text.size();) {
        // Hyphens are required at exactly these offsets.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexDigitValue(text[i]);
        // Reading i + 1 stays in range: every group has an even number of digits, so the last pair
        // sits at 34 and 35, and the 32 digits fill exactly 16 bytes.
        const int low = hexDigitValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        uuid.bytes[byte++] = static_cast<std::uint8_t>(high * 16 + low);
        i += 2;
    }
    return uuid;
}

Uuid Uuid::fromLiteral(std::string_view text)
{
    return parse(text).value_or(Uuid {});
}

std::string Uuid::string() const
{
    const std::string hex = encodeHex(bytes, /*upperCase=*/true);
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-'
           + hex.substr(20);
}

bool Uuid::isNil() const
{
    for (auto b : bytes)
        if (b != 0)
            return false;
    return true;
}

} // namespace tavelin

std::size_t std::hash<tavelin::Uuid>::operator()(const tavelin::Uuid& uuid) const noexcept
{
    std::size_t h = 1469598103934665603ULL;
    // XOR before multiplying makes the hash depend on byte order.
    for (auto b : uuid.bytes)
        h = (h ^ b) * 1099511628211ULL;
    return h;
}
