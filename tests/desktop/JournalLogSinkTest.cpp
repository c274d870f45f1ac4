/*
 * Checks how log entries become journal fields, when a socket path counts as reachable, and what
 * the sink factory returns without a journal. The reachability test builds its own socket in a
 * temporary folder, so only the last test depends on the machine it runs on.
 */
#include "desktop/JournalLogSink.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "fakes/TempFolder.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

TEST(JournalLogSinkTest, FieldsNameTheProgramCategoryAndPriority)
{
    EXPECT_EQ(JournalLogSink::fields(LogCategory::helper, LogLevel::error, "Helper gone\nretrying"),
              (std::vector<std::string>{"MESSAGE=Helper gone\nretrying", "PRIORITY=3",
                                        "SYSLOG_IDENTIFIER=com.pellam.corvane", "CATEGORY=helper"}));
    // Index 1 is the PRIORITY field. Syslog numbers fall as severity rises, so a fault (2) ranks
    // above an error (3) and debug (7) comes last.
    EXPECT_EQ(JournalLogSink::fields(LogCategory::lifecycle, LogLevel::fault, "x")[1], "PRIORITY=2");
    EXPECT_EQ(JournalLogSink::fields(LogCategory::control, LogLevel::debug, "x")[1], "PRIORITY=7");
}

TEST(JournalLogSinkTest, ReachableOnlyWhereASocketListens)
{
    TempFolder folder;
    EXPECT_FALSE(JournalLogSink::isReachable(folder / "socket"));
    folder.write("file", "");
    EXPECT_FALSE(JournalLogSink::isReachable(folder / "file"));

    const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto path = (folder / "socket").string();
    // The strict comparison leaves a terminating zero in the zero-filled address, because copy()
    // writes none.
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    // Binding creates the socket file; a datagram socket needs no listen() call.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_TRUE(JournalLogSink::isReachable(folder / "socket"));
    ::close(fd);
}

TEST(JournalLogSinkTest, WithoutAJournalTheApplicationKeepsStandardError)
{
    if (JournalLogSink::isReachable())
        GTEST_SKIP() << "a journal is running here";
    EXPECT_EQ(JournalLogSink::systemSink(), nullptr);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
