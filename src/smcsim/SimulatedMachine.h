#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Expected.h"

namespace tavelin {

// One simulated Mac as read from a hardware-profile file: the hardware-report JSON form
// ("schemaVersion", "model", "os", "architecture", "origin", optional "notes", "smc", "hid") plus
// an optional section of the simulator's own:
//
//   "simulation": {
//     "types": { "TC0P": "sp78", ... },   data types other than the defaults below
//     "temperatureType": "flt ",          default type of keys starting with "T"
//     "fanCurveCelsius": [50, 90],        automatic mode: minimum speed at the first, maximum at
//                                         the second hottest temperature
//     "fanSlewRpmPerSecond": 1500,        how fast a fan's actual speed follows its target
//     "loadHeatingCelsius": 30,           rise of every temperature at full load
//     "fanCoolingCelsius": 15,            fall of every temperature with every fan at maximum
//     "timeConstantSeconds": 8,           how fast temperatures follow load and fans
//     "pressureCelsius": [90, 98, 105]    hottest temperature at which pressure becomes fair,
//                                         serious and critical
//   }
//
// Default types: "FNum", "Ftst" and the mode keys "F" n "Md"/"md" "ui8 "; "FS! " "ui16"; keys
// starting with "T" the temperatureType; everything else "flt ". "#KEY" and the thermal-pressure
// key are the simulator's own and may not appear in the file.
struct SimulatedMachine
{
    struct Key
    {
        std::string type;
        double value = 0.0;
        bool operator==(const Key&) const = default;
    };

    std::string model;
    std::map<std::string, Key> smc;                  // key name (four bytes) -> type and value
    std::vector<std::pair<std::string, double>> hid; // product name -> °C, in file order
    std::array<double, 2> fanCurveCelsius{50.0, 90.0};
    double fanSlewRpmPerSecond = 1500.0;
    double loadHeatingCelsius = 30.0;
    double fanCoolingCelsius = 15.0;
    double timeConstantSeconds = 8.0;
    std::array<double, 3> pressureCelsius{90.0, 98.0, 105.0};

    // The file's text to a machine, or a message naming what is wrong with it.
    [[nodiscard]] static Expected<SimulatedMachine, std::string> parse(std::string_view text);
    [[nodiscard]] static Expected<SimulatedMachine, std::string> load(const std::string& path);
};

// Bytes of a type, 0 for a type the simulator cannot hold.
unsigned smcTypeSize(std::string_view type);

} // namespace tavelin
