/*
 * Reads a machine profile in JSON and turns it into a SimulatedMachine, or into one message saying
 * what is wrong. load reads a bounded file and hands its text to parse, which checks the sections
 * in a fixed order. The simulation section has to be read before the smc keys, because it supplies
 * the types that decide each key's allowed range. Helpers report problems by throwing, and parse
 * turns the exceptions into the returned error, so a caller gets a complete machine or none.
 */
#include "smcsim/SimulatedMachine.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "platform/json/JsonCodec.h"

namespace tavelin {

namespace {

constexpr std::size_t maxProfileBytes = 4 * 1024 * 1024;
constexpr std::size_t maxHidNameBytes = 127;

// Matches "F", one digit and "Md" or "md", such as "F0Md"; testing the size first keeps the
// indexing in range.
bool isModeKey(const std::string& key)
{
    return key.size() == 4 && key[0] == 'F' && key[1] >= '0' && key[1] <= '9' &&
           (key.compare(2, 2, "Md") == 0 || key.compare(2, 2, "md") == 0);
}

// The type of a key that the profile does not list under "types": "F0Md" is "ui8 ", a key starting
// with T takes the profile's temperature type, and "F0Ac" falls through to "flt ".
std::string defaultType(const std::string& key, const std::string& temperatureType)
{
    if (key == "FNum" || key == "Ftst" || isModeKey(key))
        return "ui8 ";
    if (key == "FS! ")
        return "ui16";
    if (!key.empty() && key[0] == 'T')
        return temperatureType;
    return "flt ";
}

// Both ends are allowed values; whole asks for a number without a fraction.
struct Range
{
    double low;
    double high;
    bool whole;
};

Range rangeOf(const std::string& type)
{
    if (type == "ui8 ")
        return {0, 255, true};
    if (type == "si8 ")
        return {-128, 127, true};
    if (type == "ui16")
        return {0, 65535, true};
    if (type == "si16")
        return {-32768, 32767, true};
    if (type == "ui32")
        return {0, 4294967295.0, true};
    // The 16-bit fixed-point limits are the largest raw value divided by the type's scale: 65535 /
    // 4 is 16383.75.
    if (type == "fpe2")
        return {0, 65535 / 4.0, false};
    if (type == "fp88")
        return {0, 65535 / 256.0, false};
    if (type == "sp78")
        return {-128, 32767 / 256.0, false};
    if (type == "sp87")
        return {-256, 32767 / 128.0, false};
    if (type == "ioft")
        return {0, 281474976710655.0, false};
    // Only "flt " gets here, as the types a profile names are checked with smcTypeSize beforehand.
    // The limit lies just under the largest float, so a value stays finite when narrowed.
    return {-3.4e38, 3.4e38, false};
}

// The field must be present, as the result of find is used without a test; callers check with
// contains or pass a key they are iterating over.
double numberAt(const json::Json& object, const std::string& field, const std::string& where)
{
    const auto found = object.find(field);
    if (!found->is_number())
        throw json::DecodingError(where + " \"" + field + "\" is not a number");
    const double number = found->get<double>();
    if (!std::isfinite(number))
        throw json::DecodingError(where + " \"" + field + "\" is not finite");
    return number;
}

void readSimulation(const json::Json& section,
                    SimulatedMachine& machine,
                    std::map<std::string, std::string>& types,
                    std::string& temperatureType)
{
    if (!section.is_object())
        throw json::DecodingError("\"simulation\" is not an object");
    // Zero passes here, and a field left out keeps the value the machine already has.
    const auto positive = [&](const char* field, double& target) {
        if (section.contains(field)) {
            target = numberAt(section, field, "simulation");
            if (target < 0)
                throw json::DecodingError(std::string("simulation \"") + field + "\" is negative");
        }
    };
    positive("fanSlewRpmPerSecond", machine.fanSlewRpmPerSecond);
    positive("loadHeatingCelsius", machine.loadHeatingCelsius);
    positive("fanCoolingCelsius", machine.fanCoolingCelsius);
    positive("timeConstantSeconds", machine.timeConstantSeconds);
    // Stricter than the shared check, which lets 0 through.
    if (machine.timeConstantSeconds <= 0)
        throw json::DecodingError("simulation \"timeConstantSeconds\" must be above 0");
    // The target sets the length a list must have, and equal neighbours are refused: 40, 40 fails.
    // Values are stored as they are checked; a throw discards the whole machine, so a half-filled
    // list does not get out.
    const auto increasing = [&](const char* field, auto& target) {
        if (!section.contains(field))
            return;
        const auto& array = section.at(field);
        if (!array.is_array() || array.size() != target.size())
            throw json::DecodingError(std::string("simulation \"") + field + "\" needs " +
                                      std::to_string(target.size()) + " numbers");
        for (std::size_t i = 0; i < target.size(); ++i) {
            if (!array[i].is_number() || !std::isfinite(array[i].template get<double>()))
                throw json::DecodingError(std::string("simulation \"") + field + "\" holds something not a number");
            target[i] = array[i].template get<double>();
            if (i > 0 && target[i] <= target[i - 1])
                throw json::DecodingError(std::string("simulation \"") + field + "\" must increase");
        }
    };
    increasing("fanCurveCelsius", machine.fanCurveCelsius);
    increasing("pressureCelsius", machine.pressureCelsius);
    if (section.contains("temperatureType")) {
        if (!section.at("temperatureType").is_string())
            throw json::DecodingError("simulation \"temperatureType\" is not a string");
        temperatureType = section.at("temperatureType").get<std::string>();
        // Size 0 marks an unknown type. Names are four characters, blank included, so "ui8"
        // without its blank is refused.
        if (smcTypeSize(temperatureType) == 0)
            throw json::DecodingError("simulation \"temperatureType\" names an unknown type \"" + temperatureType +
                                      "\"");
    }
    if (section.contains("types")) {
        const auto& object = section.at("types");
        if (!object.is_object())
            throw json::DecodingError("simulation \"types\" is not an object");
        for (const auto& [key, type] : object.items()) {
            if (!type.is_string() || smcTypeSize(type.get<std::string>()) == 0)
                throw json::DecodingError("simulation type of \"" + key + "\" is not a known type");
            types[key] = type.get<std::string>();
        }
    }
}

std::string requiredString(const json::Json& root, const char* field)
{
    const auto found = root.find(field);
    if (found == root.end())
        throw json::DecodingError(std::string("missing \"") + field + "\"");
    if (!found->is_string())
        throw json::DecodingError(std::string("\"") + field + "\" is not a string");
    return found->get<std::string>();
}

} // namespace

// Doubles as the test for known types, with 0 for anything else. A type added here needs its own
// entry in rangeOf, or it gets the float limits.
unsigned smcTypeSize(std::string_view type)
{
    if (type == "ui8 " || type == "si8 ")
        return 1;
    if (type == "ui16" || type == "si16" || type == "fpe2" || type == "fp88" || type == "sp78" || type == "sp87")
        return 2;
    if (type == "ui32" || type == "flt ")
        return 4;
    if (type == "ioft")
        return 8;
    return 0;
}

Expected<SimulatedMachine, std::string> SimulatedMachine::parse(std::string_view text)
{
    auto parsed = json::parse(text);
    if (!parsed)
        return makeUnexpected(std::string("not valid JSON"));
    const json::Json& root = *parsed;
    try {
        if (!root.is_object())
            throw json::DecodingError("the top level is not an object");
        SimulatedMachine machine;
        if (!root.contains("schemaVersion") || !root.at("schemaVersion").is_number_integer())
            throw json::DecodingError("missing or non-integer \"schemaVersion\"");
        machine.model = requiredString(root, "model");
        // Required of every profile, though the strings are not kept.
        for (const char* field : {"os", "architecture", "origin"})
            requiredString(root, field);
        if (root.contains("notes") && !root.at("notes").is_null() && !root.at("notes").is_string())
            throw json::DecodingError("\"notes\" is not a string");

        // Filled by the simulation section and used for the smc keys below; without that section
        // the keys get their default types.
        std::map<std::string, std::string> types;
        std::string temperatureType = "flt ";
        if (root.contains("simulation"))
            readSimulation(root.at("simulation"), machine, types, temperatureType);

        if (!root.contains("smc") || !root.at("smc").is_object())
            throw json::DecodingError("missing or non-object \"smc\"");
        for (const auto& [key, value] : root.at("smc").items()) {
            if (key.size() != 4)
                throw json::DecodingError("smc key \"" + key + "\" is not four bytes long");
            if (key == "#KEY")
                throw json::DecodingError("smc key \"#KEY\" is the simulator's own");
            if (key == "XTPL")
                throw json::DecodingError("smc key \"XTPL\" is the simulator's own");
            // Looked up again through the parent so that the error can name the key.
            const double number = numberAt(root.at("smc"), key, "smc key");
            const auto typeFound = types.find(key);
            const std::string type = typeFound != types.end() ? typeFound->second : defaultType(key, temperatureType);
            const Range range = rangeOf(type);
            // For "ui8 ", 300 is out of range and 12.5 is not whole. For "fpe2", 0.3 passes, since
            // the check covers the range and not the step of 0.25.
            if (number < range.low || number > range.high || (range.whole && std::trunc(number) != number))
                throw json::DecodingError("smc key \"" + key + "\" value does not fit its type \"" + type + "\"");
            machine.smc[key] = Key{type, number};
        }
        // Runs after all keys are read, so a misspelt key under "types" is reported instead of
        // having no effect.
        for (const auto& [key, type] : types)
            if (!machine.smc.count(key))
                throw json::DecodingError("simulation type given for \"" + key + "\", which has no value");

        if (!root.contains("hid") || !root.at("hid").is_object())
            throw json::DecodingError("missing or non-object \"hid\"");
        for (const auto& [name, value] : root.at("hid").items()) {
            // The limit counts bytes, so a name with non-ASCII characters reaches it sooner.
            if (name.empty() || name.size() > maxHidNameBytes)
                throw json::DecodingError("hid name \"" + name + "\" is empty or longer than 127 bytes");
            machine.hid.emplace_back(name, numberAt(root.at("hid"), name, "hid service"));
        }
        return machine;
    } catch (const std::exception& error) {
        // Covers exceptions of the JSON library as well as those of the checks above.
        return makeUnexpected(std::string(error.what()));
    }
}

Expected<SimulatedMachine, std::string> SimulatedMachine::load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return makeUnexpected("cannot open " + path);
    // One byte more than the limit is asked for, so a file of exactly 4194304 bytes passes and a
    // longer one is noticed without being read whole. A shorter file sets the stream's fail state,
    // which is expected; gcount gives the true length.
    std::string text;
    text.resize(maxProfileBytes + 1);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (text.size() > maxProfileBytes)
        return makeUnexpected(path + ": larger than 4 MB");
    auto machine = parse(text);
    if (!machine)
        return makeUnexpected(path + ": " + machine.error());
    return machine;
}

} // namespace tavelin
