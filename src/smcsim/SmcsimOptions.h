#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "core/Expected.h"

namespace tavelin {

class SmcDevice;

// The command line of smcsim:
//   smcsim --profile FILE --socket PATH [--writer-uid UID] [--load FRACTION] [--fault SPEC]...
// Without --load the host's processor load drives the temperatures. Fault SPECs (see SmcDevice.h):
//   refuse-write          every write is refused      refuse-write=KEY   writes to KEY are refused
//   mode-flip-back        mode keys flip back         unlock-stuck       "Ftst" never confirms
//   dropout=NAME          an SMC key or HID product name stops answering
//   pressure=LEVEL        thermal pressure held at LEVEL (0 to 3)
struct SmcsimOptions
{
    std::string profilePath;
    std::string socketPath;
    std::optional<uid_t> writerUid;
    std::optional<double> load;
    std::vector<std::string> faults;

    [[nodiscard]] static Expected<SmcsimOptions, std::string> parse(const std::vector<std::string>& arguments);
    static const char* usage();
};

// Switches one fault SPEC on; false when SPEC names no fault.
[[nodiscard]] bool applyFault(SmcDevice& device, const std::string& spec);

} // namespace tavelin
