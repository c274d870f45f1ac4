#pragma once

#include <cstddef>

namespace tavelin::json {

// The most bytes writeDoubleText() writes ("-1.7976931348623157e+308" is 24).
inline constexpr std::size_t maxDoubleTextBytes = 32;

// Writes at `out` the text a JSON tree dumps for the finite `value`, byte for byte: the shortest
// digits its conversion finds, "2500.5", "1800000000.0", "0.0001", "1e-05", "1e+15", "-0.0";
// returns the end. About a third quicker than the tree's own conversion, for writers that stream
// a document far larger than a tree of it should be and must still give the tree's bytes.
// Non-finite values have no JSON form: the caller rejects them first.
char* writeDoubleText(char* out, double value);

} // namespace tavelin::json
