/*
 * Converts a fan mode to and from a JSON object in which one key names the case. Writing visits
 * the variant and wraps the payload under its key; reading first finds that key, then decodes the
 * fields that belong to it, and adds the case name to a decoding error. Both directions must use
 * the same key and field names, or saved modes could not be read back.
 */
#include "app/model/FanMode.h"

#include <array>
#include <string_view>

#include "platform/json/JsonCodec.h"

namespace tavelin {

namespace {

// The names recognised when reading. A new case needs an entry here besides its handling in both
// conversions; without it, its key would be ignored and the object rejected for having no case
// key.
constexpr std::array<std::string_view, 5> caseNames{"auto", "constant", "sensor", "curve", "profile"};

// Merges one lambda per case into a single callable for std::visit. The using declaration puts
// their call operators into one overload set, so an alternative without a handler fails to
// compile.
template <class... Handlers> struct Overloaded : Handlers...
{
    using Handlers::operator()...;
};
template <class... Handlers> Overloaded(Handlers...) -> Overloaded<Handlers...>;

} // namespace

void to_json(json::Json& out, const FanMode& mode)
{
    out = std::visit(Overloaded{
                         [](const FanMode::Auto&) { return json::singleKeyObject("auto"); },
                         [](const FanMode::Constant& c) {
                             json::Json payload = json::Json::object();
                             json::put(payload, "rpm", c.rpm);
                             return json::singleKeyObject("constant", std::move(payload));
                         },
                         [](const FanMode::Sensor& s) {
                             json::Json payload = json::Json::object();
                             json::put(payload, "sensorID", s.sensorID);
                             json::put(payload, "startTemp", s.startTemp);
                             json::put(payload, "maxTemp", s.maxTemp);
                             return json::singleKeyObject("sensor", std::move(payload));
                         },
                         [](const FanMode::Curve& c) {
                             json::Json payload = json::Json::object();
                             json::put(payload, "sensorID", c.sensorID);
                             json::put(payload, "points", c.points);
                             // Passed on as an optional rather than reduced to false, because
                             // equality tells absent from false.
                             json::putOptional(payload, "systemBelow", c.systemBelow);
                             return json::singleKeyObject("curve", std::move(payload));
                         },
                         [](const FanMode::Profile& p) {
                             json::Json payload = json::Json::object();
                             json::put(payload, "_0", p.profile);
                             return json::singleKeyObject("profile", std::move(payload));
                         },
                     },
                     mode.value);
}

void from_json(const json::Json& in, FanMode& mode)
{
    // Only keys naming a case count: a stray extra key beside one case is ignored, as the
    // stored form has always allowed.
    const json::Json* payload = nullptr;
    // Borrowed from the static table, as the payload pointer is from the input, so both stay valid
    // for the whole call.
    std::string_view caseName;
    int caseKeys = 0;
    if (in.is_object()) {
        for (const auto& [key, value] : in.items()) {
            for (const auto name : caseNames) {
                if (key == name) {
                    ++caseKeys;
                    caseName = name;
                    payload = &value;
                }
            }
        }
    }
    // An input that is not an object leaves the count at 0 and fails here too. {"auto": {},
    // "note": 1} counts 1 and passes; {"auto": {}, "curve": {}} counts 2 and fails. The
    // dereference below relies on the count being exactly 1.
    if (caseKeys != 1)
        json::fail(std::string(json::invalidKeyCountMessage));

    const json::Json& fields = *payload;
    // Each branch builds its complete case before assigning it, so a field that fails to decode
    // leaves the caller's mode as it was.
    try {
        if (caseName == "auto") {
            json::expectObject(fields);
            mode = FanMode::Auto{};
        } else if (caseName == "constant") {
            mode = FanMode::Constant{json::required<double>(fields, "rpm")};
        } else if (caseName == "sensor") {
            mode =
                FanMode::Sensor{json::required<std::string>(fields, "sensorID"),
                                json::required<double>(fields, "startTemp"), json::required<double>(fields, "maxTemp")};
        } else if (caseName == "curve") {
            mode = FanMode::Curve{json::required<std::string>(fields, "sensorID"),
                                  json::required<std::vector<CurvePoint>>(fields, "points"),
                                  json::optional<bool>(fields, "systemBelow")};
        } else {
            // Only "profile" is left, since the name came from the table; a name added there
            // without its own branch would be decoded as a profile.
            mode = FanMode::Profile{json::required<CoolingProfile>(fields, "_0")};
        }
    } catch (const json::DecodingError& error) {
        json::failWithin(error, caseName);
    }
}

} // namespace tavelin
