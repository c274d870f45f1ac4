#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

namespace tavelin {

// Tells that a power supply changed: an adapter plugged in or pulled, a battery that started or
// stopped charging. Live: UeventPowerSupplyEvents (the kernel's device events); tests:
// FakePowerSupplyEvents. The handler runs on a thread of the watcher's own, so it must be cheap
// and safe from any thread; it stops being called when the watcher is destroyed.
class PowerSupplyEvents
{
public:
    using Handler = std::function<void()>;
    virtual ~PowerSupplyEvents() = default;
    // Starts watching, once. False when no events can be had; the caller then relies on its own
    // periodic reads alone.
    virtual bool start(Handler handler) = 0;
};

// Kernel uevents over a NETLINK_KOBJECT_UEVENT socket, kept to the "power_supply" subsystem. No
// udev daemon or library is involved, so it works wherever the kernel sends them. One thread
// waits on the socket and on an eventfd that the destructor signals before joining it.
class UeventPowerSupplyEvents final : public PowerSupplyEvents
{
public:
    UeventPowerSupplyEvents() = default;
    ~UeventPowerSupplyEvents() override;
    UeventPowerSupplyEvents(const UeventPowerSupplyEvents&) = delete;
    UeventPowerSupplyEvents& operator=(const UeventPowerSupplyEvents&) = delete;

    bool start(Handler handler) override;
    // The socket's netlink port (0 until started), where a test can address its own events.
    std::uint32_t port() const { return m_port; }

    // Whether one uevent datagram ("ACTION@DEVPATH", then "KEY=value" fields, NUL-separated)
    // reports a power-supply device. Total on any bytes.
    static bool isPowerSupplyEvent(const char* data, std::size_t size);

private:
    void run();

    Handler m_handler;
    int m_socket = -1;
    int m_wake = -1;
    std::uint32_t m_port = 0;
    std::thread m_thread;
};

} // namespace tavelin
