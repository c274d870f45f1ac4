#include "helper/HelperServer.h"

#include "FixedPeerAuthorizer.h"
#include "fakes/FakeFanHardware.h"
#include "fakes/LineSocketClient.h"
#include "fakes/TempFolder.h"
#include "helper/Utf8.h"

#include <gtest/gtest.h>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <thread>
#include <vector>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

class HelperServerTest : public testing::Test
{
protected:
    void startServer(bool trusted,
                     std::chrono::milliseconds untrustedTimeout = 2000ms,
                     int maxUntrustedPerUser = 4,
                     int maxTrustedPerUser = 2)
    {
        authorizer = std::make_unique<FixedPeerAuthorizer>(trusted);
        HelperServerOptions options {path, 32, 8, untrustedTimeout, maxUntrustedPerUser};
        options.maxTrustedPerUser = maxTrustedPerUser;
        options.uncappedUser = std::nullopt; // these tests run as root
        options.refused = [this](const ucred& peer, std::string_view reason) {
            std::lock_guard lock(refusalsMutex);
            refusals.push_back(std::to_string(peer.uid) + ": " + std::string(reason));
        };
        server = std::make_unique<HelperServer>(options, *authorizer, smcLock, processor);
        const auto opened = server->open();
        ASSERT_TRUE(opened.has_value()) << opened.error().message;
        server->start();
    }

    bool fanManual(int fan)
    {
        std::lock_guard lock(smcLock);
        return hardware.fans[static_cast<std::size_t>(fan)].manual;
    }

    TempFolder folder;
    std::string path = (folder / "helper.sock").string();
    FakeFanHardware hardware {2};
    std::mutex smcLock;
    HelperCommandProcessor processor {hardware};
    std::unique_ptr<FixedPeerAuthorizer> authorizer;
    std::unique_ptr<HelperServer> server;
    std::mutex refusalsMutex;
    std::vector<std::string> refusals;
};

TEST_F(HelperServerTest, UntrustedPeerGetsOneReplyAndIsClosed)
{
    startServer(false);
    for (const auto& [request, reply] : {std::pair {"VERSION", "DENIED 2"}, std::pair {"SET 0 2000", "ERR unauthorized client"}}) {
        SCOPED_TRACE(request);
        LineSocketClient client(path);
        EXPECT_EQ(client.request(request), reply);
        EXPECT_TRUE(client.closedByPeer());
    }
    EXPECT_FALSE(fanManual(0));
}

TEST_F(HelperServerTest, SilentUntrustedPeerIsDropped)
{
    startServer(false, 200ms);
    LineSocketClient client(path);
    EXPECT_TRUE(client.closedByPeer(3000ms));
}

// The limit is one deadline for the whole first line, not one per read.
TEST_F(HelperServerTest, TricklingUntrustedPeerIsDroppedAtItsDeadline)
{
    startServer(false, 300ms);
    LineSocketClient client(path);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20 && client.send("P"); ++i)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(client.closedByPeer(1000ms));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}

TEST_F(HelperServerTest, OneUserCannotHoldMoreThanItsShareOfUntrustedConnections)
{
    startServer(false, 5000ms, 3);
    std::vector<std::unique_ptr<LineSocketClient>> silent;
    for (int i = 0; i < 3; ++i)
        silent.push_back(std::make_unique<LineSocketClient>(path));
    LineSocketClient extra(path);
    EXPECT_TRUE(extra.closedByPeer(1000ms));
    EXPECT_EQ(silent.front()->request("VERSION"), "DENIED 2");
    EXPECT_TRUE(silent.front()->closedByPeer());
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (server->activeConnections() > 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    LineSocketClient again(path);
    EXPECT_EQ(again.request("PING"), "OK");
}

// Untrusted connections spend their user's budget; once it is spent the next ones are closed
// unanswered, while a trusted peer of the same user spends nothing.
TEST_F(HelperServerTest, FloodOfUntrustedConnectionsIsCutOffAtItsBudget)
{
    authorizer = std::make_unique<FixedPeerAuthorizer>(false);
    HelperServerOptions options {path};
    options.untrustedBurst = 3;
    options.untrustedPerSecond = 0.01;
    server = std::make_unique<HelperServer>(options, *authorizer, smcLock, processor);
    ASSERT_TRUE(server->open().has_value());
    server->start();
    for (int i = 0; i < 3; ++i) {
        LineSocketClient client(path);
        EXPECT_EQ(client.request("PING"), "OK") << "connection " << i;
    }
    LineSocketClient spent(path);
    EXPECT_EQ(spent.request("PING"), std::nullopt);
    EXPECT_TRUE(spent.closedByPeer());
}

// Trust stays with the process that was checked: a forked child writing on the shared socket is
// refused, once, and the connection closed.
TEST_F(HelperServerTest, RequestFromAnotherProcessOnATrustedConnectionIsRefused)
{
    startServer(true);
    for (const std::string request : {"SET 0 2000\n", "VERSION\n"}) {
        SCOPED_TRACE(request);
        LineSocketClient client(path);
        ASSERT_EQ(client.request("VERSION"), "OK 2");
        const pid_t child = ::fork();
        if (child == 0) {
            const bool sent = ::send(client.fd(), request.data(), request.size(), MSG_NOSIGNAL)
                == static_cast<ssize_t>(request.size());
            ::_exit(sent ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(client.readLine(), request == "VERSION\n" ? "DENIED 2" : "ERR unauthorized client");
        EXPECT_TRUE(client.closedByPeer());
    }
    EXPECT_FALSE(fanManual(0));
}

TEST_F(HelperServerTest, PeerThatFailsItsRecheckIsNoLongerTrusted)
{
    startServer(true);
    LineSocketClient client(path);
    ASSERT_EQ(client.request("SET 0 2000"), "OK");
    authorizer->revoked = true;
    EXPECT_EQ(client.request("PING"), "OK");
    EXPECT_EQ(client.request("AUTO 1"), "ERR unauthorized client");
    EXPECT_TRUE(client.closedByPeer());
    // The connection's fan went back when it closed.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (fanManual(0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(fanManual(0));
}

TEST_F(HelperServerTest, TrustedPeerSendsManyRequestsIncludingPipelinedOnes)
{
    startServer(true);
    LineSocketClient client(path);
    EXPECT_EQ(client.request("VERSION"), "OK 2");
    EXPECT_EQ(client.request("SET 0 2000"), "OK");
    EXPECT_TRUE(fanManual(0));
    ASSERT_TRUE(client.send("PING\nAUTO 0\nFROB\n"));
    EXPECT_EQ(client.readLine(), "OK");
    EXPECT_EQ(client.readLine(), "OK");
    EXPECT_EQ(client.readLine(), "ERR unknown command");
    EXPECT_FALSE(fanManual(0));
}

// A fan sequence can hold the SMC lock for many seconds; liveness checks do not wait for it.
TEST_F(HelperServerTest, PingIsAnsweredWhileTheSmcLockIsHeld)
{
    startServer(true);
    LineSocketClient client(path);
    std::unique_lock held(smcLock);
    EXPECT_EQ(client.request(" PING\t", 2000ms), "OK");
    EXPECT_FALSE(client.request("AUTO 0", 300ms).has_value());
    held.unlock();
    EXPECT_EQ(client.readLine(), "OK");
}

TEST_F(HelperServerTest, RequestLengthLimitAndEncoding)
{
    startServer(true);
    {
        LineSocketClient client(path);
        EXPECT_EQ(client.request("PING" + std::string(252, ' ')), "OK");
        // Split over several writes: the limit is on the line, not on one read.
        ASSERT_TRUE(client.send(std::string(200, ' ')));
        ASSERT_TRUE(client.send(std::string(57, ' ')));
        EXPECT_TRUE(client.closedByPeer());
    }
    {
        LineSocketClient client(path);
        EXPECT_TRUE(client.send("PING\xff\n"));
        EXPECT_TRUE(client.closedByPeer());
    }
    {
        LineSocketClient client(path);
        EXPECT_EQ(client.request("SET 0 2000\r"), "ERR invalid command");
    }
}

TEST_F(HelperServerTest, ThirtyThirdConnectionIsClosedAtOnce)
{
    startServer(true, 2000ms, 4, 32);
    std::vector<std::unique_ptr<LineSocketClient>> clients;
    for (int i = 0; i < 32; ++i) {
        clients.push_back(std::make_unique<LineSocketClient>(path));
        ASSERT_EQ(clients.back()->request("PING"), "OK") << "connection " << i;
    }
    LineSocketClient extra(path);
    EXPECT_TRUE(extra.closedByPeer());
    for (auto& client : clients)
        EXPECT_EQ(client->request("PING"), "OK");

    clients.front()->close();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (server->activeConnections() > 31 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    LineSocketClient again(path);
    EXPECT_EQ(again.request("PING"), "OK");
}

// One user running many copies of the trusted application takes its share of trusted
// connections, never every slot; the next is served as untrusted, and a freed share is usable.
TEST_F(HelperServerTest, TrustedConnectionsOfOneUserAreCapped)
{
    startServer(true);
    LineSocketClient first(path);
    LineSocketClient second(path);
    EXPECT_EQ(first.request("VERSION"), "OK 2");
    EXPECT_EQ(second.request("VERSION"), "OK 2");
    LineSocketClient third(path);
    EXPECT_EQ(third.request("VERSION"), "DENIED 2");
    EXPECT_TRUE(third.closedByPeer());
    {
        std::lock_guard lock(refusalsMutex);
        EXPECT_EQ(refusals, (std::vector<std::string> {std::to_string(::getuid())
                                                       + ": too many trusted connections of this user"}));
    }
    first.close();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (server->activeConnections() > 1 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    LineSocketClient again(path);
    EXPECT_EQ(again.request("SET 0 2000"), "OK");
}

TEST_F(HelperServerTest, ClosingAConnectionReturnsItsFans)
{
    startServer(true);
    LineSocketClient owner(path);
    LineSocketClient other(path);
    ASSERT_EQ(owner.request("SET 0 2000"), "OK");
    EXPECT_EQ(other.request("SET 0 3000"), "ERR fan controlled by another connection");
    owner.close();
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (fanManual(0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_FALSE(fanManual(0));
    EXPECT_EQ(other.request("SET 0 3000"), "OK");
}

TEST_F(HelperServerTest, ReplacesAStaleSocketFileAndLetsEveryUserConnect)
{
    folder.write("helper.sock", "stale");
    startServer(true);
    struct stat info {};
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0666U);
    LineSocketClient client(path);
    EXPECT_EQ(client.request("PING"), "OK");
}

TEST_F(HelperServerTest, ReportsWhyItCannotListen)
{
    FixedPeerAuthorizer nobody(false);
    HelperServer missingFolder({(folder / "absent" / "helper.sock").string()}, nobody, smcLock, processor);
    EXPECT_EQ(missingFolder.open().error().message, "bind() failed: 2");
    HelperServer tooLong({std::string(200, 'x')}, nobody, smcLock, processor);
    EXPECT_FALSE(tooLong.open().has_value());

    // A folder another user can write: they could plant a FIFO at the control marker's path.
    for (const mode_t mode : {0777, 01777, 0775}) {
        SCOPED_TRACE(mode);
        std::filesystem::create_directory(folder / "shared");
        ::chmod((folder / "shared").c_str(), mode);
        HelperServer shared({(folder / "shared" / "helper.sock").string()}, nobody, smcLock, processor);
        EXPECT_EQ(shared.open().error().message, "The socket folder " + (folder / "shared").string()
                                                     + " is writable by other users");
        std::filesystem::remove_all(folder / "shared");
    }
}

TEST(Utf8Test, AcceptsOnlyWellFormedText)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"PING", true},
        {"SET 0 2000 \xc2\xb0 \xe2\x80\x94 \xf0\x9f\x92\xa8", true},
        {std::string("A\0B", 3), true},
        {"\xff", false},
        {"\xc0\xaf", false},
        {"\xe0\x80\xaf", false},
        {"\xed\xa0\x80", false},
        {"\xf4\x90\x80\x80", false},
        {"\xe2\x80", false},
        {"\x80", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid);
    }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
