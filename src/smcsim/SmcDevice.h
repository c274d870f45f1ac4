#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "csmc/smc.h"
#include "platform/runtime/Clock.h"
#include "smcsim/SimulatedMachine.h"

namespace tavelin {

// The simulated System Management Controller and HID temperature services of one machine. It
// answers the request blocks described in csmc/smc.h and, for writers only, the control requests
// below. Not thread-safe: one owner (the server's poll loop, or a test) feeds it requests.
//
// What it simulates, brought up to date from the clock at a request at most once a millisecond:
// - fans: in manual mode (mode key 1, or its bit in "FS! ") the actual speed "F" n "Ac" moves
//   toward the target "F" n "Tg" (clamped to the fan's range) at fanSlewRpmPerSecond; in automatic
//   mode the device sets the target itself from the hottest temperature along fanCurveCelsius.
//   With an "Ftst" key a mode key accepts 1 only while "Ftst" reads 1; locking "Ftst" again hands
//   every fan back to automatic.
// - temperatures: every key starting with "T" and every HID service whose file value is plausible
//   (1 to 130 °C) settles toward its file value + loadHeatingCelsius x load - fanCoolingCelsius x
//   (mean fan position in its range) with timeConstantSeconds; at load 0 with the fans at their
//   minimum every value stays exactly as the file gives it.
// - thermal pressure: the key SMC_THERMAL_PRESSURE_KEY ("ui8 ", 0 nominal, 1 fair, 2 serious,
//   3 critical) from the hottest temperature, unless held by a control request.
//
// Writable keys: "F" n "Tg", "F" n "Md"/"md", "Ftst" and "FS! ". Writes and control requests are
// refused with resultNotPermitted unless the caller is a writer.
//
// Control requests: command SMC_CMD_CONTROL, the key naming the control, data32 switching it:
//   "RWRT" refuse writes (data32 1 on, 0 off): every write to the key named in data (four bytes),
//          or to every key when data is all zero, is refused with resultRefused.
//   "MFLP" mode flip-back (1 on, 0 off): a mode key takes a write, reads as written three times,
//          then returns to the value it had before.
//   "ULCK" unlock never confirms (1 on, 0 off): writes to "Ftst" are accepted and change nothing.
//   "DROP" sensor dropout (1 on, 0 off): the SMC key or HID product name in data (NUL-padded, at
//          most 32 bytes) stops answering reads (resultNoData) until switched off.
//   "PRES" thermal pressure: data32 0 to 3 holds that level; any other value follows the model.
// A control request for an unknown control is refused with resultBadRequest.
class SmcDevice
{
public:
    static constexpr std::uint8_t resultOk = 0;
    static constexpr std::uint8_t resultUnknownKey = 1;
    static constexpr std::uint8_t resultBadRequest = 2;
    static constexpr std::uint8_t resultNotPermitted = 3;
    static constexpr std::uint8_t resultNoData = 4;
    static constexpr std::uint8_t resultRefused = 5;

    // Load in [0, 1]: the host's or a fixed one. Called at most once per request.
    using LoadSource = std::function<double()>;

    SmcDevice(const SimulatedMachine& machine, const Clock& clock, LoadSource load);

    // One request block (SMC_PARAM_SIZE bytes) to its whole reply. Any bytes are accepted.
    std::vector<std::uint8_t> handle(const std::uint8_t* request, bool callerMayWrite);

    // The same switches as the control requests, for the command line and tests.
    void setRefusedWrites(bool on, const std::string& key = {});
    void setModeFlipBack(bool on) { m_modeFlipBack = on; }
    void setUnlockStuck(bool on) { m_unlockStuck = on; }
    void setDropout(const std::string& name, bool on);
    void holdPressure(std::optional<int> level)
    {
        m_heldPressure = level;
        m_pressureStale = true;
    }

    // Current value of a key, for tests; nullopt when the device has no such key.
    std::optional<double> value(const std::string& key);

    // A csmc transport serving this device in-process, the caller counting as a writer.
    static long exchange(void* device, const std::uint8_t* request, std::uint8_t* reply, std::size_t capacity);

private:
    struct Key
    {
        std::string type;
        unsigned size = 0;
        double value = 0.0;
        bool writable = false;
        double baseline = 0.0; // file value of a simulated temperature
        bool thermal = false;
        int flipReads = 0; // reads left before a flipped-back mode key reverts
        double flipBackValue = 0.0;
    };
    struct Fan
    {
        int index = 0;
        std::string actualKey, targetKey, minKey, maxKey, modeKey;
    };
    struct HidService
    {
        std::string name;
        double baseline = 0.0;
        double value = 0.0;
        bool thermal = false;
    };

    void advance();
    void step(double seconds, double load);
    bool fanIsManual(const Fan& fan) const;
    double hottest() const;
    int modelPressure() const;
    Key* find(std::uint32_t code);
    void control(const smc_param& request, smc_param& reply);
    std::uint8_t write(std::uint32_t code, Key& key, const smc_param& request);
    double readValue(Key& key);

    const Clock& m_clock;
    LoadSource m_load;
    SimulatedMachine m_machine;
    std::map<std::uint32_t, Key> m_keys; // ordered by code: the enumeration order
    std::vector<std::uint32_t> m_order;  // m_keys' codes in that order: key-by-index answers at once
    std::vector<Fan> m_fans;
    std::vector<HidService> m_hid;
    std::optional<MonoTime> m_lastUpdate;

    bool m_refuseAllWrites = false;
    std::set<std::uint32_t> m_refusedWriteKeys;
    bool m_modeFlipBack = false;
    bool m_unlockStuck = false;
    std::set<std::string> m_dropouts;
    std::optional<int> m_heldPressure;
    bool m_pressureStale = false; // the held level changed since the pressure key was last set
};

} // namespace tavelin
