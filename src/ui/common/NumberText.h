#pragma once

#include <string>

namespace tavelin {

// The figures the views write into their texts, each the same printf pattern wherever it shows,
// in the C locale: "12.5 W" with a point whatever LC_NUMERIC the desktop gave the application.
namespace numberText {

// "%.0f%%": 42.4 → "42%" (a percentage, not a fraction).
std::string percent(double percent);
// "%.1f W"
std::string watts(double watts);
// "%.1f GB"
std::string gigabytes(double gigabytes);
// "%.0f": rounded to a whole number.
std::string whole(double value);

} // namespace numberText

} // namespace tavelin
