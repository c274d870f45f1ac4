#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// The application's view of the SMC and HID layer (csmc/smc.h): strings, arrays and dictionaries
// instead of buffers. Same rule as the C layer: calls within one process must be serialised.
namespace tavelin::SMC {

// nullopt or an empty set removes the product-name filter; a set is sorted and joined with "\n".
void setHIDWanted(const std::optional<std::set<std::string>>& names);

// Every key name the device lists, in index order; an index that cannot be read is skipped.
std::vector<std::string> allKeys();

// Product name to °C. Readings outside (-40, 150) are dropped; services sharing a name average.
std::map<std::string, double> hidTemperatures();

// Bytes as UTF-8 with every invalid sequence replaced by U+FFFD.
std::string decodeUtf8Lossy(const std::string& bytes);

} // namespace tavelin::SMC
