/*
 * Tests the recognition of power supply uevents, first on raw bytes through isPowerSupplyEvent,
 * then with a running UeventPowerSupplyEvents. The live test sends netlink datagrams straight to
 * the watcher's port and waits on a condition variable that the handler signals from the watcher's
 * thread; it skips itself where the system does not allow this.
 */
#include "platform/linux/PowerSupplyEvents.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::string_literals;

TEST(PowerSupplyEventsTest, RecognisesPowerSupplyUevents)
{
    // The s suffix keeps the zero bytes between fields, where a plain C string would end at the
    // first. A field has to equal SUBSYSTEM=power_supply from start to end, so a longer value or a
    // prefixed key does not count, but the last field may lack its zero byte.
    const std::pair<std::string, bool> cases[] = {
        {"change@/devices/LNXSYSTM:00/ACPI0003:00/power_supply/AC\0ACTION=change\0"
         "DEVPATH=/devices/LNXSYSTM:00/ACPI0003:00/power_supply/AC\0SUBSYSTEM=power_supply\0"
         "POWER_SUPPLY_NAME=AC\0POWER_SUPPLY_ONLINE=0\0SEQNUM=4242\0"s,
         true},
        {"change@/x\0SUBSYSTEM=power_supply"s, true},
        {"add@/devices/usb1\0ACTION=add\0SUBSYSTEM=usb\0DEVTYPE=usb_device\0"s, false},
        {"change@/x\0SUBSYSTEM=power_supply_extra\0"s, false},
        {"change@/x\0XSUBSYSTEM=power_supply\0"s, false},
        {"SUBSYSTEM=power_suppl"s, false},
        {""s, false},
    };
    for (const auto& [bytes, expected] : cases) {
        SCOPED_TRACE(bytes.substr(0, 40));
        EXPECT_EQ(UeventPowerSupplyEvents::isPowerSupplyEvent(bytes.data(), bytes.size()), expected);
    }
    // A null pointer is refused even with a length that claims ten bytes.
    EXPECT_FALSE(UeventPowerSupplyEvents::isPowerSupplyEvent(nullptr, 10));
}

// The live watcher end to end: a datagram addressed to its socket reaches the handler on the
// watcher's thread, an unrelated one does not, and destruction stops the thread.
TEST(PowerSupplyEventsTest, WatcherCallsTheHandlerForPowerSupplyEventsAndStopsCleanly)
{
    std::mutex mutex;
    std::condition_variable changed;
    int calls = 0;
    // Declared after the mutex, the condition variable and the counter, because the handler refers
    // to them: on an early return the watcher is destroyed first.
    auto watcher = std::make_unique<UeventPowerSupplyEvents>();
    if (!watcher->start([&] {
            std::lock_guard lock(mutex);
            ++calls;
            changed.notify_all();
        })) {
        GTEST_SKIP() << "no uevent socket here";
    }
    EXPECT_FALSE(watcher->start([] {})) << "started once";
    ASSERT_NE(watcher->port(), 0u);

    const int sender = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    ASSERT_GE(sender, 0);
    sockaddr_nl target{};
    target.nl_family = AF_NETLINK;
    // The datagram goes to this one socket; the group mask stays zero from the initialiser, so no
    // other listener gets it.
    target.nl_pid = watcher->port();
    const auto send = [&](const std::string& bytes) {
        return ::sendto(sender, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&target),
                        sizeof target) == static_cast<ssize_t>(bytes.size());
    };
    if (!send("add@/devices/usb1\0SUBSYSTEM=usb\0"s)) {
        ::close(sender);
        GTEST_SKIP() << "sending uevents needs CAP_NET_ADMIN";
    }
    // Both datagrams go to the same socket in this order. Once this one has been handled the USB
    // event was already read, so a count of exactly 1 proves it was ignored, without any sleep.
    ASSERT_TRUE(send("change@/devices/AC\0SUBSYSTEM=power_supply\0POWER_SUPPLY_ONLINE=1\0"s));
    {
        std::unique_lock lock(mutex);
        // The predicate also covers a handler that ran before the wait began, when its
        // notification would have been missed.
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return calls > 0; }));
        EXPECT_EQ(calls, 1) << "the USB event before it was not counted";
    }
    ::close(sender);
    // Done after the lock's block has ended, since a handler still waiting for the mutex could
    // otherwise hold up the watcher's thread.
    watcher.reset();
}

TEST(PowerSupplyEventsTest, AWatcherNeverStartedIsDestroyedQuietly)
{
    UeventPowerSupplyEvents watcher;
    EXPECT_EQ(watcher.port(), 0u);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
