/*
 * Answers request blocks for a modelled fan and temperature controller. handle() first calls
 * advance() to bring the model up to the clock, then looks the key up and reads, writes, lists or
 * controls it. advance() cuts the elapsed time into slices for step(), which moves the fans and
 * then the temperatures, and afterwards sets the pressure key. Values are kept as doubles in
 * m_keys and m_hid; SMC values are encoded to the key's type on a read and decoded on a write. The
 * constructor fixes the set of keys, so find() pointers and m_order stay valid afterwards.
 */
#include "smcsim/SmcDevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tavelin {

namespace {

constexpr std::size_t thermalPressureRows = 3;
// A longer gap is simulated as 60 s, which bounds one catch-up at 240 slices of stepSeconds.
constexpr double maxCatchUpSeconds = 60.0;
constexpr double stepSeconds = 0.25;
// Requests come in bursts (a reading is dozens of them); the model moves at most this often, and
// the time it skips is carried into the next step, so it evolves the same over time.
constexpr auto minimumStep = std::chrono::milliseconds(1);
constexpr int flipBackReads = 3;

// The top byte is the first character: 0x46747374 gives "Ftst". The result has four characters
// whatever the code.
std::string codeText(std::uint32_t code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i)
        text[static_cast<std::size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 0xFFu);
    return text;
}

bool isMode(const std::string& name)
{
    return name.size() == 4 && name[0] == 'F' && (name.compare(2, 2, "Md") == 0 || name.compare(2, 2, "md") == 0);
}

bool isWritable(const std::string& name)
{
    return name == "Ftst" || name == "FS! " || isMode(name) ||
           (name.size() == 4 && name[0] == 'F' && name[1] >= '0' && name[1] <= '9' && name.compare(2, 2, "Tg") == 0);
}

// Whole number in [low, high] from any double; NaN gives 0.
std::int64_t clampWhole(double value, double low, double high)
{
    // std::clamp passes NaN through, and converting NaN to an integer is undefined. Clamping
    // before the cast keeps infinities and huge values within the integer's range too.
    if (std::isnan(value))
        return 0;
    return static_cast<std::int64_t>(std::round(std::clamp(value, low, high)));
}

void putBigEndian(std::uint8_t* out, std::uint64_t raw, unsigned bytes)
{
    for (unsigned i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>((raw >> (8 * (bytes - 1 - i))) & 0xFFu);
}

// The fixed-point branches scale by a power of two and saturate at the limits of the raw integer.
// An unlisted type leaves the output bytes untouched.
void encodeValue(const std::string& type, double value, std::uint8_t* out)
{
    if (type == "flt ") {
        // The limit lies just under the largest float, so narrowing cannot overflow.
        const float single = static_cast<float>(std::clamp(value, -3.4e38, 3.4e38));
        std::memcpy(out, &single, sizeof single);
    } else if (type == "ioft") {
        // Sixteen fraction bits, least significant byte first, unlike the big-endian integers
        // below. The cap stays under the int64 maximum of about 9.22e18 that clampWhole() can
        // return.
        const auto raw = static_cast<std::uint64_t>(clampWhole(value * 65536.0, 0, 9.2e18));
        for (unsigned i = 0; i < 8; ++i)
            out[i] = static_cast<std::uint8_t>((raw >> (8 * i)) & 0xFFu);
    } else if (type == "fpe2") {
        // Two fraction bits: 1200 becomes 4800, sent as 0x12 0xC0. Values above 16383.75 saturate.
        putBigEndian(out, static_cast<std::uint64_t>(clampWhole(value * 4.0, 0, 65535)), 2);
    } else if (type == "fp88") {
        putBigEndian(out, static_cast<std::uint64_t>(clampWhole(value * 256.0, 0, 65535)), 2);
    } else if (type == "sp78") {
        // The mask keeps the two's complement form of a negative value: -1.5 becomes -384, sent as
        // 0xFE80.
        putBigEndian(out, static_cast<std::uint64_t>(clampWhole(value * 256.0, -32768, 32767)) & 0xFFFFu, 2);
    } else if (type == "sp87") {
        putBigEndian(out, static_cast<std::uint64_t>(clampWhole(value * 128.0, -32768, 32767)) & 0xFFFFu, 2);
    } else if (type == "ui8 ") {
        out[0] = static_cast<std::uint8_t>(clampWhole(value, 0, 255));
    } else if (type == "si8 ") {
        out[0] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(clampWhole(value, -128, 127)) & 0xFFu);
    } else if (type == "ui16") {
        putBigEndian(out, static_cast<std::uint64_t>(clampWhole(value, 0, 65535)), 2);
    } else if (type == "si16") {
        putBigEndian(out, static_cast<std::uint64_t>(clampWhole(value, -32768, 32767)) & 0xFFFFu, 2);
    } else if (type == "ui32") {
        putBigEndian(out, static_cast<std::uint64_t>(clampWhole(value, 0, 4294967295.0)), 4);
    }
}

// Both bounds are exclusive. The constructor asks this once, of the file value; a sensor that
// fails keeps its value in step() and is ignored by hottest().
bool plausible(double celsius)
{
    return std::isfinite(celsius) && celsius > 1.0 && celsius < 130.0;
}

} // namespace

SmcDevice::SmcDevice(const SimulatedMachine& machine, const Clock& clock, LoadSource load)
    : m_clock(clock)
    , m_load(std::move(load))
    , m_machine(machine)
    , m_lastUpdate(clock.monotonicNow())
{
    for (const auto& [name, definition] : machine.smc) {
        Key key;
        key.type = definition.type;
        key.size = smcTypeSize(definition.type);
        key.value = definition.value;
        key.writable = isWritable(name);
        key.baseline = definition.value;
        key.thermal = name[0] == 'T' && plausible(definition.value);
        m_keys[smc_key_code(name.c_str())] = key;
    }
    m_keys[smc_key_code(SMC_THERMAL_PRESSURE_KEY)] = Key{"ui8 ", 1, 0.0};
    // The right side is evaluated before m_keys[] inserts the new entry, so the + 1 counts "#KEY"
    // itself: 20 file keys and the pressure key give 22.
    m_keys[smc_key_code("#KEY")] = Key{"ui32", 4, static_cast<double>(m_keys.size() + 1)};

    for (const auto& [name, celsius] : machine.hid)
        m_hid.push_back(HidService{name, celsius, celsius, plausible(celsius)});

    // A profile may give "FNum" any type, so its value can lie far outside an int.
    const double fanCount = machine.smc.count("FNum") ? std::clamp(machine.smc.at("FNum").value, 0.0, 16.0) : 0.0;
    for (int index = 0; index < static_cast<int>(fanCount); ++index) {
        const std::string prefix = "F" + std::to_string(index);
        Fan fan;
        fan.index = index;
        fan.actualKey = prefix + "Ac";
        fan.targetKey = prefix + "Tg";
        fan.minKey = prefix + "Mn";
        fan.maxKey = prefix + "Mx";
        // step() dereferences these three keys without a null test, so a fan lacking one is left
        // out. The target key is optional there. Later fans keep their own index, which also
        // selects their bit in "FS! ".
        if (!machine.smc.count(fan.actualKey) || !machine.smc.count(fan.minKey) || !machine.smc.count(fan.maxKey))
            continue;
        if (machine.smc.count(prefix + "Md"))
            fan.modeKey = prefix + "Md";
        else if (machine.smc.count(prefix + "md"))
            fan.modeKey = prefix + "md";
        m_fans.push_back(fan);
    }
    // Needs the keys and the HID services in place, because hottest() scans both. It gives the key
    // a proper level before any time has passed.
    m_keys[smc_key_code(SMC_THERMAL_PRESSURE_KEY)].value = modelPressure();
    for (const auto& entry : m_keys)
        m_order.push_back(entry.first);
}

SmcDevice::Key* SmcDevice::find(std::uint32_t code)
{
    const auto found = m_keys.find(code);
    return found == m_keys.end() ? nullptr : &found->second;
}

// Bypasses readValue(), so looking at a mode key here does not use up one of its reads before
// flip-back. Dropouts are not applied either.
std::optional<double> SmcDevice::value(const std::string& key)
{
    advance();
    Key* found = find(smc_key_code(key.c_str()));
    return found ? std::optional<double>(found->value) : std::nullopt;
}

void SmcDevice::setRefusedWrites(bool on, const std::string& key)
{
    // An empty key addresses the switch for all keys. Turning it off also forgets the individually
    // refused keys, while turning it on leaves that list as it is.
    if (key.empty()) {
        m_refuseAllWrites = on;
        if (!on)
            m_refusedWriteKeys.clear();
        return;
    }
    if (on)
        m_refusedWriteKeys.insert(smc_key_code(key.c_str()));
    else
        m_refusedWriteKeys.erase(smc_key_code(key.c_str()));
}

void SmcDevice::setDropout(const std::string& name, bool on)
{
    if (on)
        m_dropouts.insert(name);
    else
        m_dropouts.erase(name);
}

// A fan's own mode key decides alone, and "FS! " is consulted just for fans without one. Mode 3
// can be written but counts as automatic here.
bool SmcDevice::fanIsManual(const Fan& fan) const
{
    if (!fan.modeKey.empty())
        return m_keys.at(smc_key_code(fan.modeKey.c_str())).value == 1.0;
    const auto legacy = m_keys.find(smc_key_code("FS! "));
    if (legacy == m_keys.end())
        return false;
    // One bit per fan index: a value of 5 (binary 101) makes fans 0 and 2 manual.
    const auto bits = static_cast<std::uint32_t>(clampWhole(legacy->second.value, 0, 65535));
    return (bits >> fan.index) & 1u;
}

double SmcDevice::hottest() const
{
    // Stays at minus infinity when no sensor is thermal. step() then picks the minimum fan speed,
    // and modelPressure() stays at 0.
    double result = -INFINITY;
    for (const auto& [code, key] : m_keys)
        if (key.thermal)
            result = std::max(result, key.value);
    for (const auto& service : m_hid)
        if (service.thermal)
            result = std::max(result, service.value);
    return result;
}

int SmcDevice::modelPressure() const
{
    const double celsius = hottest();
    int level = 0;
    // The last threshold reached wins, so the table has to ascend: 99 °C against 90, 98 and 105
    // gives level 2.
    for (std::size_t i = 0; i < thermalPressureRows; ++i)
        if (celsius >= m_machine.pressureCelsius[i])
            level = static_cast<int>(i) + 1;
    return level;
}

void SmcDevice::advance()
{
    const MonoTime now = m_clock.monotonicNow();
    // A changed pressure hold passes even within the minimum step, so that the next read already
    // shows it.
    if (m_lastUpdate && now - *m_lastUpdate < minimumStep && !m_pressureStale)
        return;
    m_pressureStale = false;
    // When the clock stands still or goes back, nothing is simulated, and the later of the two
    // times is kept so that no interval is run twice.
    if (!m_lastUpdate || now <= *m_lastUpdate) {
        m_lastUpdate = m_lastUpdate ? std::max(*m_lastUpdate, now) : now;
    } else {
        // m_lastUpdate still jumps to now when the cap applies, so time beyond it is dropped
        // rather than made up later.
        double elapsed = std::min(Seconds(now - *m_lastUpdate).count(), maxCatchUpSeconds);
        m_lastUpdate = now;
        // Sampled once and held for the whole catch-up. A NaN load survives the clamp and is
        // turned into 0 at the call to step().
        const double load = std::clamp(m_load ? m_load() : 0.0, 0.0, 1.0);
        while (elapsed > 0) {
            const double slice = std::min(elapsed, stepSeconds);
            step(slice, std::isfinite(load) ? load : 0.0);
            elapsed -= slice;
        }
    }
    m_keys[smc_key_code(SMC_THERMAL_PRESSURE_KEY)].value = m_heldPressure ? *m_heldPressure : modelPressure();
}

void SmcDevice::step(double seconds, double load)
{
    // Taken before anything moves, so the automatic fans in this slice all respond to the same
    // temperature.
    const double hot = hottest();
    const auto& curve = m_machine.fanCurveCelsius;
    double positionSum = 0.0;
    int positionCount = 0;
    for (const Fan& fan : m_fans) {
        Key& actual = *find(smc_key_code(fan.actualKey.c_str()));
        const double low = find(smc_key_code(fan.minKey.c_str()))->value;
        const double high = std::max(low, find(smc_key_code(fan.maxKey.c_str()))->value);
        Key* targetKey = find(smc_key_code(fan.targetKey.c_str()));
        // Remains the target for a manual fan without a target key, which therefore holds its
        // speed.
        double target = actual.value;
        if (fanIsManual(fan)) {
            if (targetKey)
                target = std::clamp(targetKey->value, low, high);
        } else {
            // At 70 °C on a curve from 50 to 90 the fraction is 0.5, so a fan ranging from 1200 to
            // 6000 rpm aims for 3600.
            const double fraction =
                std::isfinite(hot) ? std::clamp((hot - curve[0]) / (curve[1] - curve[0]), 0.0, 1.0) : 0.0;
            target = low + fraction * (high - low);
            // Replaces whatever was written while the fan was automatic, and gives a later switch
            // to manual a starting target.
            if (targetKey)
                targetKey->value = target;
        }
        // The largest change in one slice: 1500 rpm per second over 0.25 s allows 375 rpm either
        // way.
        const double reach = m_machine.fanSlewRpmPerSecond * seconds;
        actual.value += std::clamp(target - actual.value, -reach, reach);
        // A fan without a range has no position and would divide by zero, so it does not enter the
        // mean.
        if (high > low) {
            positionSum += std::clamp((actual.value - low) / (high - low), 0.0, 1.0);
            ++positionCount;
        }
    }
    const double position = positionCount > 0 ? positionSum / positionCount : 0.0;
    // The share of the remaining gap closed in this slice, about 0.031 for 0.25 s and a constant
    // of 8 s. It stays below 1 for a positive constant, so temperatures approach their goal
    // without overshooting.
    const double settle = 1.0 - std::exp(-seconds / m_machine.timeConstantSeconds);
    // Added to the baseline, not to the current value, so the effect does not pile up over slices.
    // Full load with fans halfway gives 30 - 15 x 0.5 = 22.5 °C.
    const double offset = m_machine.loadHeatingCelsius * load - m_machine.fanCoolingCelsius * position;
    for (auto& [code, key] : m_keys)
        if (key.thermal)
            key.value += (key.baseline + offset - key.value) * settle;
    for (auto& service : m_hid)
        if (service.thermal)
            service.value += (service.baseline + offset - service.value) * settle;
}

// The result is taken before the countdown, so with three reads left the third still returns the
// written value and the fourth sees the old one.
double SmcDevice::readValue(Key& key)
{
    const double result = key.value;
    if (key.flipReads > 0 && --key.flipReads == 0)
        key.value = key.flipBackValue;
    return result;
}

std::uint8_t SmcDevice::write(std::uint32_t code, Key& key, const smc_param& request)
{
    if (!key.writable || m_refuseAllWrites || m_refusedWriteKeys.count(code))
        return resultRefused;
    // The size must match exactly before key.size bytes are copied out of the request and decoded
    // as the key's own type.
    if (request.info_size != key.size)
        return resultBadRequest;
    smc_value written{};
    std::memcpy(written.type, key.type.c_str(), 4);
    written.size = key.size;
    std::memcpy(written.data, request.data, key.size);
    int decoded = 0;
    const double number = smc_decode(&written, &decoded);
    // Infinities and NaN are turned away here because step() does arithmetic on stored values.
    if (!decoded || !std::isfinite(number))
        return resultBadRequest;

    const std::string name = codeText(code);
    if (name == "Ftst") {
        if (m_unlockStuck)
            return resultOk;
        const bool wasUnlocked = key.value == 1.0;
        key.value = number;
        // Just the change from 1 to another value resets the modes; writing 0 while already locked
        // leaves them alone. Fans steered by "FS! " keep their bits.
        if (wasUnlocked && number != 1.0)
            for (const Fan& fan : m_fans)
                if (!fan.modeKey.empty())
                    find(smc_key_code(fan.modeKey.c_str()))->value = 0.0;
        return resultOk;
    }
    if (isMode(name)) {
        if (number != 0.0 && number != 1.0 && number != 3.0)
            return resultRefused;
        // Without an "Ftst" key there is no lock and 1 is taken directly. Modes 0 and 3 are stored
        // whether locked or not.
        const Key* unlock = find(smc_key_code("Ftst"));
        const double before = key.value;
        // A locked controller takes the write but keeps the fan on its own control.
        if (number == 1.0 && unlock && unlock->value != 1.0)
            return resultOk;
        key.value = number;
        if (m_modeFlipBack) {
            key.flipReads = flipBackReads;
            key.flipBackValue = before;
        }
        return resultOk;
    }
    // Targets and "FS! " are stored as sent; step() and fanIsManual() clamp them when they use
    // them.
    key.value = number;
    return resultOk;
}

void SmcDevice::control(const smc_param& request, smc_param& reply)
{
    const std::string name = codeText(request.key);
    const bool on = request.data32 == 1;
    // The extra byte keeps the text terminated even when the data fills its whole field.
    char text[SMC_MAX_DATA + 1] = {};
    std::memcpy(text, request.data, SMC_MAX_DATA);
    const std::string argument(text);
    if (name == "RWRT") {
        const bool allZero =
            std::all_of(std::begin(request.data), std::end(request.data), [](auto b) { return b == 0; });
        // codeText() yields four characters, so data that is not all zero can never become the
        // empty string that means every key.
        setRefusedWrites(on, allZero ? std::string() : codeText(smc_key_code(text)));
    } else if (name == "MFLP") {
        setModeFlipBack(on);
    } else if (name == "ULCK") {
        setUnlockStuck(on);
    } else if (name == "DROP") {
        if (argument.empty())
            reply.result = resultBadRequest;
        else
            setDropout(argument, on);
    } else if (name == "PRES") {
        holdPressure(request.data32 <= 3 ? std::optional<int>(static_cast<int>(request.data32)) : std::nullopt);
    } else {
        reply.result = resultBadRequest;
    }
}

std::vector<std::uint8_t> SmcDevice::handle(const std::uint8_t* bytes, bool callerMayWrite)
{
    advance();
    smc_param request;
    // Copied rather than cast, since the bytes need not be aligned for smc_param. The caller must
    // supply a whole block.
    std::memcpy(&request, bytes, sizeof request);
    smc_param reply{};
    reply.key = request.key;
    reply.command = request.command;
    std::vector<std::uint8_t> extra;
    Key* key = find(request.key);
    const bool droppedOut = m_dropouts.count(codeText(request.key)) > 0;

    switch (request.command) {
    case SMC_CMD_KEY_INFO:
        if (!key) {
            reply.result = resultUnknownKey;
            break;
        }
        reply.info_size = key->size;
        reply.info_type = smc_key_code(key->type.c_str());
        // 0x80 is set for each key, and 0x40 is added for the writable ones.
        reply.info_attributes = static_cast<std::uint8_t>(0x80u | (key->writable ? 0x40u : 0u));
        break;
    case SMC_CMD_READ_KEY:
        if (!key)
            reply.result = resultUnknownKey;
        else if (request.info_size != key->size)
            reply.result = resultBadRequest;
        else if (droppedOut)
            reply.result = resultNoData;
        else
            encodeValue(key->type, readValue(*key), reply.data);
        break;
    case SMC_CMD_WRITE_KEY:
        if (!callerMayWrite)
            reply.result = resultNotPermitted;
        else if (!key)
            reply.result = resultUnknownKey;
        else
            reply.result = write(request.key, *key, request);
        break;
    case SMC_CMD_KEY_AT_INDEX:
        if (request.data32 >= m_order.size())
            reply.result = resultUnknownKey;
        else
            reply.key = m_order[request.data32];
        break;
    case SMC_CMD_HID_LIST:
        reply.data32 = static_cast<std::uint32_t>(std::min<std::size_t>(m_hid.size(), SMC_HID_MAX_SERVICES));
        // Zero-filled records and names cut to one byte less than a record keep each name
        // terminated.
        extra.assign(static_cast<std::size_t>(reply.data32) * SMC_HID_NAME_RECORD, 0);
        for (std::size_t i = 0; i < reply.data32; ++i)
            std::memcpy(extra.data() + i * SMC_HID_NAME_RECORD, m_hid[i].name.data(),
                        std::min<std::size_t>(m_hid[i].name.size(), SMC_HID_NAME_RECORD - 1));
        break;
    case SMC_CMD_HID_READ:
        if (request.data32 >= m_hid.size())
            reply.result = resultUnknownKey;
        else if (m_dropouts.count(m_hid[request.data32].name))
            reply.result = resultNoData;
        else
            std::memcpy(reply.data, &m_hid[request.data32].value, sizeof(double));
        break;
    case SMC_CMD_CONTROL:
        if (!callerMayWrite)
            reply.result = resultNotPermitted;
        else
            control(request, reply);
        // Sets the pressure key at once if the control changed the hold, through m_pressureStale.
        advance();
        break;
    default:
        reply.result = resultBadRequest;
    }

    std::vector<std::uint8_t> out(SMC_PARAM_SIZE + extra.size());
    std::memcpy(out.data(), &reply, SMC_PARAM_SIZE);
    std::copy(extra.begin(), extra.end(), out.begin() + SMC_PARAM_SIZE);
    return out;
}

long SmcDevice::exchange(void* device, const std::uint8_t* request, std::uint8_t* reply, std::size_t capacity)
{
    const auto out = static_cast<SmcDevice*>(device)->handle(request, true);
    // The request has already been carried out at this point, so -1 means the reply did not fit,
    // not that a write was undone.
    if (out.size() > capacity)
        return -1;
    std::copy(out.begin(), out.end(), reply);
    return static_cast<long>(out.size());
}

} // namespace tavelin
