/*
 * Turns smcsim's command line into an options value, and fault SPEC strings into switches on an
 * SmcDevice. parse() only stores the SPECs; main hands each to applyFault() once the device
 * exists, so a misspelt fault passes parse() and is refused later. Errors come back as plain text,
 * and the caller adds the usage.
 */
#include "smcsim/SmcsimOptions.h"

#include <charconv>
#include <cstdlib>

#include "smcsim/SmcDevice.h"

namespace tavelin {

namespace {

// from_chars must consume the whole text: "0.5" gives 0.5, while "0.5x" and "" are refused. The
// negated range test also refuses "nan", which from_chars accepts but which fails both
// comparisons.
std::optional<double> parseFraction(const std::string& text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !(value >= 0.0 && value <= 1.0))
        return std::nullopt;
    return value;
}

} // namespace

const char* SmcsimOptions::usage()
{
    return "usage: smcsim --profile FILE --socket PATH [--writer-uid UID] [--load FRACTION] [--fault SPEC]...\n"
           "faults: refuse-write[=KEY] mode-flip-back unlock-stuck dropout=NAME pressure=LEVEL\n";
}

Expected<SmcsimOptions, std::string> SmcsimOptions::parse(const std::vector<std::string>& arguments)
{
    SmcsimOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& flag = arguments[i];
        // Each flag takes a value, so a flag in last place ends here, even an unknown one.
        if (i + 1 >= arguments.size())
            return makeUnexpected(flag + " needs a value");
        const std::string& value = arguments[++i];
        if (flag == "--profile") {
            options.profilePath = value;
        } else if (flag == "--socket") {
            options.socketPath = value;
        } else if (flag == "--writer-uid") {
            unsigned long uid = 0;
            const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), uid);
            // The highest id accepted is 4294967294. The next number would become uid_t's -1,
            // which calls such as chown() read as "leave unchanged".
            if (error != std::errc() || end != value.data() + value.size() || uid > 0xFFFFFFFEul)
                return makeUnexpected("--writer-uid needs a user id, not \"" + value + "\"");
            options.writerUid = static_cast<uid_t>(uid);
        } else if (flag == "--load") {
            options.load = parseFraction(value);
            if (!options.load)
                return makeUnexpected("--load needs a number from 0 to 1, not \"" + value + "\"");
        } else if (flag == "--fault") {
            options.faults.push_back(value);
        } else {
            return makeUnexpected("unknown option " + flag);
        }
    }
    if (options.profilePath.empty())
        return makeUnexpected(std::string("--profile is required"));
    if (options.socketPath.empty())
        return makeUnexpected(std::string("--socket is required"));
    return options;
}

bool applyFault(SmcDevice& device, const std::string& spec)
{
    const auto equals = spec.find('=');
    const std::string name = spec.substr(0, equals);
    // Only the first '=' splits: "dropout=a=b" names "dropout" with the argument "a=b".
    const std::string argument = equals == std::string::npos ? std::string() : spec.substr(equals + 1);
    // An empty argument passes too, so "refuse-write" and "refuse-write=" do the same.
    if (name == "refuse-write" && argument.size() <= 4) {
        device.setRefusedWrites(true, argument);
        return true;
    }
    // Testing for the '=' itself, not for an empty argument, also refuses "mode-flip-back=".
    if (name == "mode-flip-back" && equals == std::string::npos) {
        device.setModeFlipBack(true);
        return true;
    }
    if (name == "unlock-stuck" && equals == std::string::npos) {
        device.setUnlockStuck(true);
        return true;
    }
    if (name == "dropout" && !argument.empty() && argument.size() <= SMC_MAX_DATA) {
        device.setDropout(argument, true);
        return true;
    }
    if (name == "pressure" && argument.size() == 1 && argument[0] >= '0' && argument[0] <= '3') {
        device.holdPressure(argument[0] - '0');
        return true;
    }
    return false;
}

} // namespace tavelin
