#pragma once

#include <string>

namespace tavelin {

// Fixed-point text with a full stop whatever the process locale (std::to_chars never consults
// it), rounding exactly as "%.Nf" does: to nearest, an exact half to even. Non-finite values give
// "nan", "inf" or "-inf".
std::string fixedDecimal(double value, int decimals);

} // namespace tavelin
