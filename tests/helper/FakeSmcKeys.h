#pragma once

#include "helper/SmcKeyAccess.h"

#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tavelin {

// SMC keys in memory. A key absent from `values` reads as not-a-number; a write stores the value
// unless the key is refused. `scriptedReads` hands out queued values before the stored one, and
// `afterWrite` lets a test model an SMC that reacts to a write. `log` holds "write KEY VALUE" for
// every write that was attempted, in order.
class FakeSmcKeys final : public SmcKeyAccess
{
public:
    double readNumber(std::string_view key) override
    {
        const std::string name(key);
        ++reads[name];
        auto scripted = scriptedReads.find(name);
        if (scripted != scriptedReads.end() && !scripted->second.empty()) {
            const double value = scripted->second.front();
            scripted->second.pop_front();
            return value;
        }
        const auto found = values.find(name);
        return found == values.end() ? std::nan("") : found->second;
    }

    int writeNumber(std::string_view key, double value) override
    {
        const std::string name(key);
        log.push_back("write " + name + " " + std::to_string(static_cast<long long>(value)));
        if (refusedWrites.count(name) != 0)
            return -1;
        if (ignoredWrites.count(name) == 0)
            values[name] = value;
        if (afterWrite)
            afterWrite(name, value);
        return 0;
    }

    std::vector<std::string> writes() const { return log; }

    std::map<std::string, double> values;
    std::map<std::string, std::deque<double>> scriptedReads;
    std::set<std::string> refusedWrites;
    // Accepted, but the value does not change (an SMC that ignores the request).
    std::set<std::string> ignoredWrites;
    std::function<void(const std::string&, double)> afterWrite;
    std::map<std::string, int> reads;
    std::vector<std::string> log;
};

} // namespace tavelin
