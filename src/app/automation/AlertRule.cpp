/*
 * Supplies the preset rules, checks a rule's bounds and converts rules to and from JSON. A kind
 * travels as an object with one key, the case name, whose value holds that case's parameters;
 * reading takes the name first and then builds the matching struct. Decoding does not call
 * isValid(), so a rule can decode without error and still be out of range. The case names and keys
 * are spelled out separately in the writing and the reading function, and the two must stay the
 * same or saved rules no longer load.
 */
#include "app/automation/AlertRule.h"

#include "app/automation/EnumCaseJson.h"
#include "app/automation/UserText.h"
#include "platform/json/JsonCodec.h"

#include <cmath>

namespace tavelin {

namespace {

// Merges several lambdas into one callable, so std::visit picks the one whose parameter matches
// the held alternative. The visitors below have no catch-all, so a new alternative of Kind does
// not compile until each of them handles it.
template <class... Ts>
struct Overloaded : Ts...
{
    using Ts::operator()...;
};

// Both ends count as inside: 50 passes for 50 to 5000, 49.9 does not. NaN and the infinities fail.
bool within(double value, double low, double high)
{
    return std::isfinite(value) && value >= low && value <= high;
}

// Each call draws a new identifier; the rule comes out enabled, with sound, and not built in.
AlertRule templateRule(std::string name, AlertRule::Kind kind, double cooldownSeconds)
{
    return AlertRule {Uuid::random(), std::move(name), true, std::move(kind), true, cooldownSeconds, false};
}

} // namespace

// Unlike the identifiers of the templates, this one is the same in every run, so the shipped rule
// can be recognised again in a saved list.
const Uuid& AlertRule::defaultFanFaultID()
{
    static const Uuid id = Uuid::fromLiteral("00000000-0000-0000-0000-000000000101");
    return id;
}

AlertRule AlertRule::defaultFanFault()
{
    // A deviation of 500 RPM held for 30 seconds, then 300 seconds of quiet.
    return AlertRule {defaultFanFaultID(), "Fan fault", true, FanFault {500, 30}, true, 300, true};
}

const std::vector<AlertRule>& AlertRule::templates()
{
    // Built on the first call and kept, so the random identifiers hold for the whole run. A copy
    // carries its template's identifier until the caller replaces it, and the engine's timers are
    // keyed by that identifier. The names repeat the numbers as text (180 seconds is "3 min"), so
    // change both together. The battery-service rule can do with a cooldown of 0 because the
    // engine raises that alert at most once per run.
    static const std::vector<AlertRule> rules {
        templateRule("Hottest CPU > 95 °C", TemperatureAbove {TempScope::hottestCPU, std::nullopt, 95, 15}, 300),
        templateRule("Any sensor > 98 °C", TemperatureAbove {TempScope::anySensor, std::nullopt, 98, 15}, 300),
        templateRule("Job finished (CPU < 15% for 3 min)", JobFinished {JobMetric::cpu, 15, 180}, 300),
        templateRule("Job finished (GPU < 10% for 3 min)", JobFinished {JobMetric::gpu, 10, 180}, 300),
        templateRule("Thermal pressure Serious", ThermalPressure {ThermalLevel::serious, 15}, 300),
        templateRule("Battery below 15%", BatteryBelow {15}, 900),
        templateRule("Battery needs service", BatteryService {}, 0),
    };
    return rules;
}

bool AlertRule::isValid() const
{
    if (trimmedText(name).empty())
        return false;
    // NaN compares false with everything and would slip past the test for negatives, hence the
    // finite check. Zero is allowed, and there is no upper limit.
    if (!std::isfinite(cooldownSeconds) || cooldownSeconds < 0)
        return false;
    return std::visit(Overloaded {
                          [](const FanFault& k) {
                              // A fan fault has to last at least one second, whereas temperature
                              // and thermal-pressure rules accept a duration of 0.
                              return within(k.deviationRPM, 50, 5000) && within(k.durationSeconds, 1, 3600);
                          },
                          [](const TemperatureAbove& k) {
                              return within(k.thresholdCelsius, 20, 125) && within(k.durationSeconds, 0, 3600);
                          },
                          [](const JobFinished& k) {
                              return within(k.belowPercent, 1, 90) && within(k.durationSeconds, 5, 7200);
                          },
                          [](const ThermalPressure& k) { return within(k.durationSeconds, 0, 3600); },
                          [](const BatteryBelow& k) { return k.percent >= 1 && k.percent <= 80; },
                          [](const BatteryService&) { return true; },
                      },
                      kind);
}

int rawValue(AlertRule::ThermalLevel level)
{
    return static_cast<int>(level);
}

void to_json(nlohmann::json& out, AlertRule::ThermalLevel level)
{
    out = rawValue(level);
}

void from_json(const nlohmann::json& in, AlertRule::ThermalLevel& level)
{
    // The whole number is compared before it becomes a level, so 0, 1 or 4 is reported as an error
    // and never cast to a level that has no name. The accepted values repeat those of the enum and
    // must change with it.
    const std::int64_t raw = json::decodeInt64(in);
    if (raw == 2)
        level = AlertRule::ThermalLevel::serious;
    else if (raw == 3)
        level = AlertRule::ThermalLevel::critical;
    else
        json::fail("Cannot initialize ThermalLevel from invalid value " + std::to_string(raw) + ".");
}

void to_json(nlohmann::json& out, const AlertRule::Kind& kind)
{
    using json::put;
    json::Json payload = json::Json::object();
    // Each lambda fills payload as a side effect and returns its case name; the names are string
    // literals, so the pointer stays valid after the visit.
    const char* caseName = std::visit(Overloaded {
                                          [&](const AlertRule::FanFault& k) {
                                              put(payload, "deviationRPM", k.deviationRPM);
                                              put(payload, "durationSeconds", k.durationSeconds);
                                              return "fanFault";
                                          },
                                          [&](const AlertRule::TemperatureAbove& k) {
                                              // Written as the text mapped in the header, such as
                                              // "Hottest CPU", so rewording that text changes the
                                              // saved format.
                                              put(payload, "scope", k.scope);
                                              json::putOptional(payload, "sensorID", k.sensorID);
                                              put(payload, "thresholdCelsius", k.thresholdCelsius);
                                              put(payload, "durationSeconds", k.durationSeconds);
                                              return "temperatureAbove";
                                          },
                                          [&](const AlertRule::JobFinished& k) {
                                              put(payload, "metric", k.metric);
                                              put(payload, "belowPercent", k.belowPercent);
                                              put(payload, "durationSeconds", k.durationSeconds);
                                              return "jobFinished";
                                          },
                                          [&](const AlertRule::ThermalPressure& k) {
                                              put(payload, "minimum", k.minimum);
                                              put(payload, "durationSeconds", k.durationSeconds);
                                              return "thermalPressure";
                                          },
                                          [&](const AlertRule::BatteryBelow& k) {
                                              put(payload, "percent", k.percent);
                                              return "batteryBelow";
                                          },
                                          [](const AlertRule::BatteryService&) { return "batteryService"; },
                                      },
                                      kind);
    // A battery rule at 15 percent becomes {"batteryBelow": {"percent": 15}}; a battery-service
    // rule has an empty object as its value.
    out = json::singleKeyObject(caseName, std::move(payload));
}

void from_json(const nlohmann::json& in, AlertRule::Kind& kind)
{
    using json::required;
    // The last branch below is a plain else that relies on this list: a name added here without
    // its own branch would be read as batteryService.
    const auto [caseName, payloadPointer] = knownCase(
        in, {"fanFault", "temperatureAbove", "jobFinished", "thermalPressure", "batteryBelow", "batteryService"});
    const json::Json& p = *payloadPointer;
    try {
        if (caseName == "fanFault") {
            // The struct is built completely before it is assigned, so a parameter that fails to
            // decode leaves kind as it was.
            kind = AlertRule::FanFault {required<double>(p, "deviationRPM"), required<double>(p, "durationSeconds")};
        } else if (caseName == "temperatureAbove") {
            kind = AlertRule::TemperatureAbove {required<AlertRule::TempScope>(p, "scope"),
                                                json::optional<std::string>(p, "sensorID"),
                                                required<double>(p, "thresholdCelsius"),
                                                required<double>(p, "durationSeconds")};
        } else if (caseName == "jobFinished") {
            // The values fill the struct by position. Two of them are doubles, so swapping them
            // would still compile and would turn a load of 15 percent for 180 seconds into 180
            // percent for 15 seconds.
            kind = AlertRule::JobFinished {required<AlertRule::JobMetric>(p, "metric"), required<double>(p, "belowPercent"),
                                           required<double>(p, "durationSeconds")};
        } else if (caseName == "thermalPressure") {
            kind = AlertRule::ThermalPressure {required<AlertRule::ThermalLevel>(p, "minimum"),
                                               required<double>(p, "durationSeconds")};
        } else if (caseName == "batteryBelow") {
            kind = AlertRule::BatteryBelow {required<int>(p, "percent")};
        } else {
            kind = AlertRule::BatteryService {};
        }
    } catch (const json::DecodingError& error) {
        // Passes the error on together with the case name, so that the report tells which kind
        // held the bad parameter.
        json::failWithin(error, caseName);
    }
}

void to_json(nlohmann::json& out, const AlertRule& rule)
{
    out = nlohmann::json::object();
    json::put(out, "id", rule.id);
    json::put(out, "name", rule.name);
    json::put(out, "enabled", rule.enabled);
    json::put(out, "kind", rule.kind);
    json::put(out, "playSound", rule.playSound);
    json::put(out, "cooldownSeconds", rule.cooldownSeconds);
    json::put(out, "isBuiltIn", rule.isBuiltIn);
}

// Every field is required and none falls back to its default. Fields are assigned one after
// another, so after an error the rule may be partly overwritten and should be dropped.
void from_json(const nlohmann::json& in, AlertRule& rule)
{
    rule.id = json::required<Uuid>(in, "id");
    rule.name = json::required<std::string>(in, "name");
    rule.enabled = json::required<bool>(in, "enabled");
    rule.kind = json::required<AlertRule::Kind>(in, "kind");
    rule.playSound = json::required<bool>(in, "playSound");
    rule.cooldownSeconds = json::required<double>(in, "cooldownSeconds");
    rule.isBuiltIn = json::required<bool>(in, "isBuiltIn");
}

} // namespace tavelin
