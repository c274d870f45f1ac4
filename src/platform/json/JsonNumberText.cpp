#include "platform/json/JsonNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>

namespace tavelin::json {

namespace {

// The tree's conversion (Grisu2, Loitsch 2010) step for step, with its tables, rounding and
// layout; three steps of it are made cheaper without changing a result: normalising counts
// leading zeros instead of shifting a bit at a time, the 64-bit products use the compiler's
// 128-bit type, and the integral digits come from one integer conversion plus a multiplication
// per digit instead of a division by a changing power of ten per digit.
namespace grisu = nlohmann::detail::dtoa_impl;
using Fp = grisu::diyfp;

constexpr std::uint32_t powersOf10[10] = {1,      10,      100,      1000,      10000,
                                          100000, 1000000, 10000000, 100000000, 1000000000};

Fp normalized(Fp x)
{
    const int shift = __builtin_clzll(x.f);
    return Fp(x.f << shift, x.e - shift);
}

__extension__ typedef unsigned __int128 Wide; // GCC's and Clang's, on every 64-bit target we build

// The upper 64 bits of the product, rounded half up, as the tree's own product gives them.
Fp times(Fp x, Fp y)
{
    const Wide product = static_cast<Wide>(x.f) * y.f;
    const auto upper = static_cast<std::uint64_t>(product >> 64);
    const auto roundingBit = static_cast<std::uint64_t>(product >> 63) & 1u;
    return Fp(upper + roundingBit, x.e + y.e + 64);
}

// The digits of a number in [minus, plus] (scaled, sharing one exponent), as few as the interval
// allows, moved towards `w`.
void generateDigits(char* buffer, int& length, int& decimalExponent, Fp minus, Fp w, Fp plus)
{
    std::uint64_t delta = plus.f - minus.f;
    std::uint64_t dist = plus.f - w.f;
    const int shift = -plus.e; // 32 to 60
    const std::uint64_t fractionMask = (std::uint64_t {1} << shift) - 1;
    const auto integral = static_cast<std::uint32_t>(plus.f >> shift);
    std::uint64_t fraction = plus.f & fractionMask;

    char digits[10];
    const int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, integral).ptr - digits);
    std::uint32_t leading = 0;
    for (int i = 0; i < count; ++i) {
        buffer[length++] = digits[i];
        leading = leading * 10 + static_cast<std::uint32_t>(digits[i] - '0');
        const int remaining = count - 1 - i;
        const std::uint32_t below = integral - leading * powersOf10[remaining];
        const std::uint64_t rest = (std::uint64_t {below} << shift) + fraction;
        if (rest <= delta) {
            decimalExponent += remaining;
            grisu::grisu2_round(buffer, length, dist, delta, rest, std::uint64_t {powersOf10[remaining]} << shift);
            return;
        }
    }
    int fractionDigits = 0;
    for (;;) {
        fraction *= 10;
        buffer[length++] = static_cast<char>('0' + (fraction >> shift));
        fraction &= fractionMask;
        ++fractionDigits;
        delta *= 10;
        dist *= 10;
        if (fraction <= delta)
            break;
    }
    decimalExponent -= fractionDigits;
    grisu::grisu2_round(buffer, length, dist, delta, fraction, std::uint64_t {1} << shift);
}

} // namespace

char* writeDoubleText(char* out, double value)
{
    // Whole numbers of at most 15 digits (minutes, counts, most speeds) come out as the integer
    // and ".0"; the integer's own conversion is quicker still.
    if (value != 0 && std::abs(value) < 1e15 && std::trunc(value) == value) {
        out = std::to_chars(out, out + maxDoubleTextBytes, static_cast<std::int64_t>(value)).ptr;
        std::memcpy(out, ".0", 2);
        return out + 2;
    }
    if (std::signbit(value)) {
        value = -value;
        *out++ = '-';
    }
    if (value == 0) {
        std::memcpy(out, "0.0", 3);
        return out + 3;
    }

    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    constexpr int bias = 1023 + 52;
    constexpr std::uint64_t hiddenBit = std::uint64_t {1} << 52;
    const std::uint64_t biasedExponent = bits >> 52;
    const std::uint64_t significand = bits & (hiddenBit - 1);
    const Fp v = biasedExponent == 0 ? Fp(significand, 1 - bias)
                                     : Fp(significand + hiddenBit, static_cast<int>(biasedExponent) - bias);
    // The midpoints to the neighbours; the lower one is nearer at a power of two.
    const bool lowerIsCloser = significand == 0 && biasedExponent > 1;
    const Fp upperMid(2 * v.f + 1, v.e - 1);
    const Fp lowerMid = lowerIsCloser ? Fp(4 * v.f - 1, v.e - 2) : Fp(2 * v.f - 1, v.e - 1);
    const Fp plus = normalized(upperMid);
    const Fp minus(lowerMid.f << (lowerMid.e - plus.e), plus.e);

    const grisu::cached_power power = grisu::get_cached_power_for_binary_exponent(plus.e);
    const Fp scale(power.f, power.e);
    const Fp w = times(normalized(v), scale);
    const Fp scaledMinus = times(minus, scale);
    const Fp scaledPlus = times(plus, scale);
    int length = 0;
    int decimalExponent = -power.k;
    // One unit in from each end: the products are off by less than one.
    generateDigits(out, length, decimalExponent, Fp(scaledMinus.f + 1, scaledMinus.e), w,
                   Fp(scaledPlus.f - 1, scaledPlus.e));
    return grisu::format_buffer(out, length, decimalExponent, -4, 15);
}

} // namespace tavelin::json
