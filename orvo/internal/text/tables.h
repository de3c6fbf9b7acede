#pragma once

// Tables the text system makes once and then only reads.
// Thread contract: each is built on first use, safely from any thread.

#include <array>
#include <cstdint>

namespace orvo::text::detail {

// tan 14°, the shear of a synthetic italic.
double slant();

// Indexed by ASCII code: i + 1 for the i-th character of "0123456789.,+-%$",
// 0 for every other character.
const std::array<uint8_t, 128>& numberSymbols();

// Entry n: the linear value of the sRGB-encoded component n / 255.
const std::array<float, 256>& srgbToLinear();

}  // namespace orvo::text::detail
