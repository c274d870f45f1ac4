/*
 * Emulates a key-value hardware device behind a C transport callback. The constructor registers
 * exchange() with this object as its context; each request is then copied, counted and passed to
 * handle(), which builds the reply from the key table and the sensor list. Keys are stored under
 * the numeric code of their name, so the setters and the requests meet in the same map. A refused
 * request still gets a full reply with a nonzero result, while a return of -1 means the exchange
 * itself failed.
 */
#include "fakes/FakeSmcDevice.h"

#include <cstring>

namespace tavelin {

FakeSmcDevice::FakeSmcDevice()
{
    smc_set_transport(&FakeSmcDevice::exchange, this);
}

FakeSmcDevice::~FakeSmcDevice()
{
    smc_set_transport(nullptr, nullptr);
}

void FakeSmcDevice::setKey(const std::string& name, const std::string& type, std::vector<std::uint8_t> bytes)
{
    m_keys[smc_key_code(name.c_str())] = Key{type, std::move(bytes)};
}

void FakeSmcDevice::setFloat(const std::string& name, float value)
{
    // The value is stored in the host's own byte order.
    std::vector<std::uint8_t> bytes(4);
    std::memcpy(bytes.data(), &value, 4);
    setKey(name, "flt ", bytes);
}

void FakeSmcDevice::setUi8(const std::string& name, std::uint8_t value)
{
    setKey(name, "ui8 ", {value});
}

void FakeSmcDevice::removeKey(const std::string& name)
{
    m_keys.erase(smc_key_code(name.c_str()));
}

const FakeSmcDevice::Key* FakeSmcDevice::key(const std::string& name) const
{
    const auto found = m_keys.find(smc_key_code(name.c_str()));
    return found == m_keys.end() ? nullptr : &found->second;
}

int FakeSmcDevice::callsOf(int command) const
{
    // Uses find() because indexing the map would insert a zero entry for a command that never
    // came.
    const auto found = calls.find(command);
    return found == calls.end() ? 0 : found->second;
}

long FakeSmcDevice::exchange(void* context, const std::uint8_t* request, std::uint8_t* reply, std::size_t capacity)
{
    auto* self = static_cast<FakeSmcDevice*>(context);
    smc_param block;
    std::memcpy(&block, request, sizeof block);
    // Counted before the reachability test, so exchanges that fail are included in callsOf().
    ++self->calls[block.command];
    if (self->unreachable)
        return -1;
    return self->handle(block, reply, capacity);
}

long FakeSmcDevice::handle(const smc_param& request, std::uint8_t* reply, std::size_t capacity)
{
    smc_param out{};
    out.key = request.key;
    out.command = request.command;
    std::size_t length = SMC_PARAM_SIZE;
    const auto found = m_keys.find(request.key);
    switch (request.command) {
    case SMC_CMD_KEY_INFO:
        if (found == m_keys.end()) {
            out.result = 1;
            break;
        }
        out.info_size = static_cast<std::uint32_t>(found->second.bytes.size());
        out.info_type = smc_key_code(found->second.type.c_str());
        break;
    case SMC_CMD_READ_KEY:
        // The caller must state the stored size exactly: asking for 2 bytes of a 4-byte key is
        // refused, so a client has to learn the size first.
        if (found == m_keys.end() || request.info_size != found->second.bytes.size()) {
            out.result = 1;
            break;
        }
        // At most 32 bytes are returned; a longer value is cut off.
        std::memcpy(out.data, found->second.bytes.data(), std::min<std::size_t>(32, found->second.bytes.size()));
        break;
    case SMC_CMD_WRITE_KEY:
        if (found == m_keys.end() || request.info_size != found->second.bytes.size()) {
            out.result = 1;
            break;
        }
        std::memcpy(found->second.bytes.data(), request.data, found->second.bytes.size());
        break;
    case SMC_CMD_KEY_AT_INDEX: {
        // Indexes start at 0 and follow ascending key code, not the order of insertion: with three
        // keys, 0 to 2 are valid and 3 is refused.
        if (request.data32 >= m_keys.size()) {
            out.result = 1;
            break;
        }
        auto it = m_keys.begin();
        std::advance(it, request.data32);
        out.key = it->first;
        break;
    }
    case SMC_CMD_HID_LIST: {
        out.data32 = static_cast<std::uint32_t>(hid.size());
        // The name records follow the parameter block, so two services give a length of
        // SMC_PARAM_SIZE plus two records.
        length += hid.size() * SMC_HID_NAME_RECORD;
        if (length > capacity)
            return -1;
        // Zeroing first pads short names; a name that fills its record has no terminator.
        std::memset(reply + SMC_PARAM_SIZE, 0, length - SMC_PARAM_SIZE);
        for (std::size_t i = 0; i < hid.size(); ++i)
            std::memcpy(reply + SMC_PARAM_SIZE + i * SMC_HID_NAME_RECORD, hid[i].name.data(),
                        std::min<std::size_t>(hid[i].name.size(), SMC_HID_NAME_RECORD));
        break;
    }
    case SMC_CMD_HID_READ:
        if (request.data32 >= hid.size() || !hid[request.data32].celsius) {
            out.result = 1;
            break;
        }
        std::memcpy(out.data, &*hid[request.data32].celsius, sizeof(double));
        break;
    default:
        out.result = 1;
    }
    // The block goes in last, once every case has set its fields; the HID names already lie behind
    // it.
    std::memcpy(reply, &out, SMC_PARAM_SIZE);
    return static_cast<long>(length);
}

} // namespace tavelin
