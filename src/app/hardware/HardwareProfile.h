#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/hardware/HardwareReader.h"
#include "core/Expected.h"
#include "platform/json/JsonFwd.h"

namespace tavelin {

// A recorded snapshot of one Mac's fan and temperature keys and HID temperatures: the hardware
// report the user saves, and a HardwareReader that stands in for live hardware. Immutable value;
// any thread may read it. JSON form: the field names as keys, "notes" only when present.
struct HardwareProfile final : HardwareReader
{
    std::int64_t schemaVersion = 1;
    std::string model;
    std::string os;
    std::string architecture;
    std::string origin;
    std::optional<std::string> notes;
    std::map<std::string, double> smc; // key name -> decoded value
    std::map<std::string, double> hid; // product name -> °C

    std::optional<double> number(const std::string& key) const override;
    // The keys of `smc` in ascending order.
    std::vector<std::string> allKeys() const override;
    std::map<std::string, double> hidTemperatures() const override { return hid; }
    // A profile always answers with all of `hid`.
    void setHIDWanted(const std::optional<std::set<std::string>>&) const override {}

    // Reads every "F" and "T" key and every HID temperature of `reader`, clearing its HID filter
    // first (it stays cleared). `os` is this system's version as "major.minor.patch".
    static HardwareProfile
    capture(const HardwareReader& reader, const std::string& model, const std::string& architecture);
    // Pretty-printed JSON with sorted keys; fails on a non-finite value.
    [[nodiscard]] Expected<std::string, json::CodecError> encoded() const;
    [[nodiscard]] static Expected<HardwareProfile, json::CodecError> decoded(std::string_view text);

    // "major.minor.patch" from a release text such as "6.1.0-18-amd64" (missing parts are 0).
    static std::string versionFromRelease(const std::string& release);

    bool operator==(const HardwareProfile&) const = default;
};

void to_json(json::Json& out, const HardwareProfile& profile);
void from_json(const json::Json& in, HardwareProfile& profile);

} // namespace tavelin
