#pragma once

#include <cstdint>

namespace tavelin {

// Integer arithmetic on 0xAARRGGBB pixels with premultiplied alpha, as the kit's own rasterisers
// (chart lines, temperature bars) blend them into the images they blit.

// Each of the four channels times share / 255, rounded, two channels at a time.
inline std::uint32_t scaledPixel(std::uint32_t pixel, std::uint32_t share)
{
    std::uint32_t redBlue = (pixel & 0x00ff00ffu) * share + 0x00800080u;
    redBlue = ((redBlue + ((redBlue >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t alphaGreen = ((pixel >> 8) & 0x00ff00ffu) * share + 0x00800080u;
    alphaGreen = (alphaGreen + ((alphaGreen >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return redBlue | alphaGreen;
}

// A straight (not premultiplied) 0xAARRGGBB colour, premultiplied.
inline std::uint32_t premultipliedPixel(std::uint32_t argb)
{
    return scaledPixel(argb | 0xff000000u, argb >> 24);
}

} // namespace tavelin
