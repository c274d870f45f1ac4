/*
 * Tests the helper client over real Unix sockets, with small servers on their own threads playing
 * the helper. A request travels from the client to the server's thread and is recorded there, and
 * the reply comes back either straight from sendSync() or through a completion on the manual main
 * queue. The tests look at reply order, connection count, timing and the repeat on a fresh
 * connection after a failure. Times here are real, so limits leave room for a slow machine. State
 * shared between a test and its server thread is guarded by a mutex or is atomic, unless it is
 * read after the exchange or used on one side alone.
 */
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "app/control/HelperClient.h"
#include "fakes/ManualMainQueue.h"
#include "fakes/TempFolder.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

using namespace std::chrono_literals;

// A helper stand-in on a real Unix socket. For each request line the script returns the bytes to
// write back (sent one byte at a time when `trickle`), or none to close the connection unanswered.
class ScriptedServer
{
public:
    using Script = std::function<std::optional<std::string>(const std::string& line)>;

    // The socket is bound and listening before the constructor returns, so a client may connect at
    // once; the kernel queues it until the thread accepts. The path is unlinked first because
    // bind() fails on one that exists.
    ScriptedServer(std::string path, Script script)
        : m_path(std::move(path))
        , m_script(std::move(script))
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", m_path.c_str());
        ::unlink(m_path.c_str());
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 8);
        m_thread = std::thread([this] { serve(); });
    }
    // The thread notices the flag within one poll time-out, about 20 ms, unless a script is still
    // running. It must be joined before the listener is closed, since serve() keeps polling that
    // descriptor.
    ~ScriptedServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
        ::unlink(m_path.c_str());
    }
    std::vector<std::string> received()
    {
        // Returns a copy made under the lock, because the server thread may be appending at the
        // same time.
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    int connections() const { return m_connections; }
    // Set it before the first request is sent; the server thread reads it without a lock.
    bool trickle = false;

private:
    // One thread serves all connections in turn, so a script that sleeps holds up every client.
    // Several tests use this to simulate a slow helper.
    void serve()
    {
        std::vector<int> clients;
        while (!m_stop) {
            // Rebuilt on each round with the listener always at index 0, which is why the client
            // loop starts at 1.
            std::vector<pollfd> fds{{m_listener, POLLIN, 0}};
            for (int client : clients)
                fds.push_back({client, POLLIN, 0});
            // The time-out is there so that m_stop is looked at regularly even when nothing
            // arrives.
            if (::poll(fds.data(), fds.size(), 20) <= 0)
                continue;
            if (fds[0].revents & POLLIN) {
                clients.push_back(::accept(m_listener, nullptr, nullptr));
                ++m_connections;
            }
            // Walks the snapshot in fds and not clients, so erasing from clients inside the loop
            // is harmless. A connection accepted just above is first looked at in the next round.
            for (std::size_t i = 1; i < fds.size(); ++i) {
                // A hang-up is let through too: answer() then reads the end of the stream and
                // returns false, which gets the descriptor closed.
                if (!(fds[i].revents & (POLLIN | POLLHUP)))
                    continue;
                const int fd = fds[i].fd;
                if (!answer(fd)) {
                    ::close(fd);
                    std::erase(clients, fd);
                }
            }
        }
        for (int client : clients)
            ::close(client);
    }
    // Handles one request and returns false when the connection is to be closed: the client left,
    // the script gave no reply, or sending the whole reply failed.
    bool answer(int fd)
    {
        std::string line;
        char byte = 0;
        // Reads byte by byte so as to stop exactly at the line end. Further requests stay in the
        // socket for the next round, or are lost unread if this connection is closed.
        while (::recv(fd, &byte, 1, 0) == 1) {
            if (byte == '\n')
                break;
            line.push_back(byte);
        }
        // The loop ended without a line end, so the stream closed or failed; a partial line is not
        // recorded.
        if (byte != '\n')
            return false;
        {
            std::lock_guard lock(m_mutex);
            // Recorded before the script runs, so requests that are then dropped unanswered also
            // appear in received().
            m_received.push_back(line);
        }
        const auto reply = m_script(line);
        if (!reply)
            return false;
        // MSG_NOSIGNAL turns a write to a departed client into an error; otherwise SIGPIPE would
        // end the whole test process.
        if (!trickle)
            return ::send(fd, reply->data(), reply->size(), MSG_NOSIGNAL) >= 0;
        for (char c : *reply) {
            ::send(fd, &c, 1, MSG_NOSIGNAL);
            // The pause makes it likely that the client receives the reply in many small pieces.
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }

    std::string m_path;
    Script m_script;
    int m_listener = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::mutex m_mutex;
    std::vector<std::string> m_received;
};

// A helper whose first request takes long (a fan's forcing attempts) and ends as soon as another
// request arrives behind it on the connection: it reads every line as it comes, noting when, and
// answers in order, holding each "HOLD" line's reply until a further line is in (3 s at most).
class HoldingServer
{
public:
    // As with ScriptedServer, listening starts before the thread does, so the client can connect
    // right after construction.
    explicit HoldingServer(const std::string& path)
        : m_path(path)
    {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
        ::unlink(path.c_str());
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 8);
        m_thread = std::thread([this] { serve(); });
    }
    ~HoldingServer()
    {
        // There is no stop flag: the join returns only when serve() ends, which takes a client
        // that has connected and closed again. Destroy the client before this server, or the test
        // hangs.
        m_thread.join();
        ::close(m_listener);
        ::unlink(m_path.c_str());
    }
    // When each line arrived, in order.
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> arrivals()
    {
        std::lock_guard lock(m_mutex);
        return m_arrivals;
    }

private:
    // One connection, until the client closes it.
    void serve()
    {
        const int fd = ::accept(m_listener, nullptr, nullptr);
        std::string buffer;
        std::size_t answered = 0;
        std::optional<std::chrono::steady_clock::time_point> holdingSince;
        for (;;) {
            pollfd watched{fd, POLLIN, 0};
            // The short time-out brings the loop round without new input, so that a hold can also
            // end by its time limit.
            if (::poll(&watched, 1, 20) > 0) {
                char piece[256];
                const ssize_t got = ::recv(fd, piece, sizeof piece, 0);
                if (got <= 0)
                    break;
                buffer.append(piece, static_cast<std::size_t>(got));
                // One read may hold several lines or part of one. Complete lines are moved out,
                // each with its arrival time, and an unfinished rest stays in the buffer.
                for (std::size_t end = buffer.find('\n'); end != std::string::npos; end = buffer.find('\n')) {
                    std::lock_guard lock(m_mutex);
                    m_arrivals.emplace_back(buffer.substr(0, end), std::chrono::steady_clock::now());
                    buffer.erase(0, end + 1);
                }
            }
            std::lock_guard lock(m_mutex);
            while (answered < m_arrivals.size()) {
                const std::string& line = m_arrivals[answered].first;
                // Held only while it is the last line received. For example, with VERSION answered
                // and one HOLD line in, answered is 1 and the size 2, so it waits; a further line
                // makes the size 3 and releases it.
                const bool held = line.rfind("HOLD", 0) == 0 && answered + 1 == m_arrivals.size();
                if (held && !holdingSince)
                    holdingSince = std::chrono::steady_clock::now();
                // Leaves just the answering loop, and the outer loop goes back to reading, which
                // is how the awaited line gets in.
                if (held && std::chrono::steady_clock::now() - *holdingSince < 3s)
                    break;
                // Cleared so that a later HOLD line gets its own full 3 seconds.
                holdingSince.reset();
                const std::string reply = "re " + line + "\n";
                ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                ++answered;
            }
        }
        ::close(fd);
    }

    std::string m_path;
    int m_listener = -1;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> m_arrivals;
};

class HelperClientTest : public testing::Test
{
protected:
    HelperClient::Options options(bool enabled = true)
    {
        HelperClient::Options result;
        result.enabled = enabled;
        result.socketPath = socketPath;
        // The same path as the socket, so the client counts as installed exactly when a server has
        // created it.
        result.installedPath = socketPath;
        // Short, so that tests with a silent helper finish quickly. Tests where a time-out must
        // not interfere set a longer one.
        result.receiveTimeout = 200ms;
        return result;
    }
    // Sends and waits (in real time) for the completion on the main queue.
    std::optional<std::string> exchange(HelperClient& client, const std::string& line)
    {
        // Two layers: the outer one says whether the completion ran, the inner one whether there
        // was a reply.
        std::optional<std::optional<std::string>> result;
        client.send(line, [&](std::optional<std::string> reply) { result = reply; });
        // The reply may already wait on the main queue (the client's own thread is quick), but
        // it never runs inside send().
        EXPECT_FALSE(result.has_value()) << "completions never run inside send()";
        EXPECT_TRUE(main.runUntil([&] { return result.has_value(); }));
        // A completion that never ran gives the same value as one without a reply; the expectation
        // on the line before is what tells them apart.
        return result.value_or(std::nullopt);
    }

    // Declared before socketPath, which is initialised from it.
    TempFolder folder;
    std::string socketPath = (folder / "helper.sock").string();
    ManualMainQueue main;
};

TEST_F(HelperClientTest, DisabledClientNeverOpensASocket)
{
    // A working server is present on purpose: zero connections then show that the client held back
    // and did not merely fail to connect.
    ScriptedServer server(socketPath, [](const std::string&) { return "OK 2\n"; });
    HelperClient client(main, options(false));
    EXPECT_FALSE(client.isInstalled()) << "even with the socket there";
    EXPECT_EQ(exchange(client, "VERSION"), std::nullopt);
    EXPECT_EQ(server.connections(), 0);
}

TEST_F(HelperClientTest, MissingHelperAnswersNothingAtOnce)
{
    HelperClient client(main, options());
    EXPECT_FALSE(client.isInstalled());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.sendSync("VERSION", std::nullopt), std::nullopt);
    // Half the receive time-out of 200 ms, so even a single wait would exceed it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms) << "no time-out waited for";
}

TEST_F(HelperClientTest, RepliesArriveInSendOrderOverOneConnection)
{
    ScriptedServer server(socketPath, [](const std::string& line) { return "re " + line + "\n"; });
    // Each reply arrives as single bytes, so the client has to assemble lines itself and must not
    // take a piece for a whole reply.
    server.trickle = true;
    HelperClient client(main, options());
    EXPECT_TRUE(client.isInstalled());
    std::vector<std::string> replies;
    client.send("A", [&](std::optional<std::string> reply) { replies.push_back(reply.value_or("none")); });
    client.send("B", [&](std::optional<std::string> reply) { replies.push_back(reply.value_or("none")); });
    ASSERT_TRUE(main.runUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies, (std::vector<std::string>{"re A", "re B"})) << "pieces assembled into lines, in order";
    EXPECT_EQ(server.received(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(server.connections(), 1);
}

// send() waits for a quick reply itself, a little while at most: a slower one is read on the
// queue, and what is sent meanwhile queues behind it on the same connection.
TEST_F(HelperClientTest, ASlowReplyIsLeftToTheQueueAndKeepsItsPlace)
{
    ScriptedServer server(socketPath, [](const std::string& line) -> std::optional<std::string> {
        if (line == "SLOW")
            std::this_thread::sleep_for(60ms);
        return "re " + line + "\n";
    });
    HelperClient client(main, options());
    // Connects beforehand, so that the time measured below covers the sends and not the setting up
    // of a connection.
    ASSERT_EQ(client.sendSync("PING", std::nullopt), "re PING") << "connected";
    std::vector<std::string> replies;
    const auto record = [&](std::optional<std::string> reply) { replies.push_back(reply.value_or("none")); };
    const auto start = std::chrono::steady_clock::now();
    client.send("SLOW", record);
    client.send("NEXT", record);
    // The slow reply takes 60 ms, so staying below 40 for both sends shows that neither waited for
    // it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 40ms) << "the caller does not wait out a slow helper";
    EXPECT_TRUE(replies.empty());
    ASSERT_TRUE(main.runUntil([&] { return replies.size() == 2; }));
    EXPECT_EQ(replies, (std::vector<std::string>{"re SLOW", "re NEXT"}));
    EXPECT_EQ(exchange(client, "QUICK"), "re QUICK");
    EXPECT_EQ(server.received(), (std::vector<std::string>{"PING", "SLOW", "NEXT", "QUICK"}));
    EXPECT_EQ(server.connections(), 1);
}

// A request sent while an earlier one waits for its reply goes out on the connection at once, so
// the helper sees it behind the first (and may end a long request for it); replies are matched to
// requests in order.
TEST_F(HelperClientTest, ARequestBehindAnUnansweredOneReachesTheHelperAtOnce)
{
    HoldingServer server(socketPath);
    auto patient = options();
    // Longer than the server's 3-second hold, so no time-out or repeat can blur the picture.
    patient.receiveTimeout = 10s;
    {
        // The block destroys the client before the server, whose destructor waits for the
        // connection to close.
        HelperClient client(main, patient);
        ASSERT_EQ(client.sendSync("VERSION", std::nullopt), "re VERSION") << "connected";
        std::vector<std::string> replies;
        const auto record = [&](std::optional<std::string> reply) { replies.push_back(reply.value_or("none")); };
        client.send("HOLD SET 1 3000", record);
        // Gives the HOLD request time to reach the server and be held there before the next one is
        // sent.
        std::this_thread::sleep_for(100ms);
        const auto sent = std::chrono::steady_clock::now();
        client.send("SET 0 5700", record);
        client.send("PING", record);
        ASSERT_TRUE(main.runUntil([&] { return replies.size() == 3; }, 5s));
        EXPECT_EQ(replies, (std::vector<std::string>{"re HOLD SET 1 3000", "re SET 0 5700", "re PING"}));
        const auto arrivals = server.arrivals();
        // VERSION and the three requests that follow, which puts "SET 0 5700" at index 2.
        ASSERT_EQ(arrivals.size(), 4U);
        EXPECT_EQ(arrivals[2].first, "SET 0 5700");
        // A client that waited for the previous reply would send this only after the 3-second
        // hold, so 1 second separates the two behaviours clearly.
        EXPECT_LT(arrivals[2].second - sent, 1s) << "not held back until the reply before it";
    }
}

// Requests that went out ahead on a connection that then drops are each repeated once on the fresh
// one, behind the request before them, and their replies stay matched.
TEST_F(HelperClientTest, RequestsSentAheadOnADroppedConnectionAreRepeatedInOrder)
{
    int firsts = 0;
    ScriptedServer server(socketPath, [&](const std::string& line) -> std::optional<std::string> {
        // The counter moves only for "A", and only its first arrival is dropped; the repeat gets a
        // normal reply.
        if (line == "A" && ++firsts == 1) {
            // Leaves time for "B" to be sent on the same connection before it is closed.
            std::this_thread::sleep_for(100ms);
            return std::nullopt; // dropped with "B" unread behind it
        }
        return "re " + line + "\n";
    });
    HelperClient client(main, options());
    ASSERT_EQ(client.sendSync("PING", std::nullopt), "re PING");
    std::vector<std::string> replies;
    const auto record = [&](std::optional<std::string> reply) { replies.push_back(reply.value_or("none")); };
    client.send("A", record);
    client.send("B", record);
    ASSERT_TRUE(main.runUntil([&] { return replies.size() == 2; }, 5s));
    EXPECT_EQ(replies, (std::vector<std::string>{"re A", "re B"}));
    // "A" was read twice, while "B" appears once because its first copy went down with the old
    // connection. On the new one "A" comes first again.
    EXPECT_EQ(server.received(), (std::vector<std::string>{"PING", "A", "A", "B"}));
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(HelperClientTest, HelperRestartCostsOneRetryOnAFreshConnection)
{
    // Held by pointer so that it can be destroyed halfway through the test, like a helper being
    // restarted.
    auto first = std::make_unique<ScriptedServer>(socketPath, [](const std::string&) { return "OK\n"; });
    HelperClient client(main, options());
    EXPECT_EQ(client.sendSync("PING", std::nullopt), "OK");
    // Closes the connection the client still holds and removes the socket file, which the second
    // server then creates anew at the same path.
    first.reset();
    ScriptedServer second(socketPath, [](const std::string&) { return "OK 2\n"; });
    EXPECT_EQ(exchange(client, "VERSION"), "OK 2");
    EXPECT_EQ(second.connections(), 1);
}

TEST_F(HelperClientTest, AnExchangeDroppedAfterItsRequestIsRepeatedWholeOnAFreshConnection)
{
    int sets = 0;
    // Drops only the first of the two identical requests. The recorded list shows it whole both
    // times, so the repeat starts from the full line and not from where the exchange broke off.
    ScriptedServer server(socketPath, [&](const std::string& line) -> std::optional<std::string> {
        if (line == "SET 0 3000" && ++sets == 1)
            return std::nullopt; // read, then the connection closed unanswered
        return "OK\n";
    });
    HelperClient client(main, options());
    ASSERT_EQ(client.sendSync("PING", std::nullopt), "OK");
    EXPECT_EQ(exchange(client, "SET 0 3000"), "OK");
    EXPECT_EQ(server.received(), (std::vector<std::string>{"PING", "SET 0 3000", "SET 0 3000"}));
    EXPECT_EQ(server.connections(), 2);
    EXPECT_EQ(exchange(client, "VERSION"), "OK") << "the fresh connection serves on";
    // Still two: the connection made for the repeat is kept for the next request.
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(HelperClientTest, AClientDestroyedWithAnExchangeInFlightStillCompletesIt)
{
    ScriptedServer server(socketPath, [](const std::string& line) -> std::optional<std::string> {
        if (line == "SLOW")
            std::this_thread::sleep_for(50ms);
        return "OK\n";
    });
    // Declared outside the block, because the completion writes to it after the client is gone.
    std::optional<std::string> reply;
    {
        HelperClient client(main, options());
        ASSERT_EQ(client.sendSync("PING", std::nullopt), "OK");
        client.send("SLOW", [&](std::optional<std::string> answer) { reply = answer.value_or("none"); });
    }
    // The queue runs only now, so the completion must already be queued, or still be on its way,
    // independently of the client object.
    EXPECT_TRUE(main.runUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(reply, "OK");
}

TEST_F(HelperClientTest, SilentHelperGivesNothingAfterTwoTimeouts)
{
    ScriptedServer server(socketPath, [](const std::string&) { return ""; }); // accepts, never answers
    HelperClient client(main, options());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.sendSync("VERSION", std::nullopt), std::nullopt);
    const auto waited = std::chrono::steady_clock::now() - start;
    // Two tries of 200 ms make 400; the bound sits slightly lower to allow for timer inaccuracy.
    // One try would give about 200 and fail here.
    EXPECT_GE(waited, 380ms);
    EXPECT_LT(waited, 2s);
    // Each try used a connection of its own, since a late reply on the first could otherwise be
    // taken for the answer to the second.
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(HelperClientTest, ABoundedExchangeEndsInTimeAndTakesTheStuckOnesBeforeItAlong)
{
    ScriptedServer server(socketPath, [](const std::string&) { return ""; }); // a stopped helper
    auto stopped = options();
    // So long that only the 300 ms bound given to sendSync() below can end the exchanges within
    // the test.
    stopped.receiveTimeout = 60s;
    HelperClient client(main, stopped);
    std::atomic<bool> earlierEnded {false};
    client.send("SET 0 3000", [&](std::optional<std::string> reply) { earlierEnded = !reply; });
    const auto start = std::chrono::steady_clock::now();
    // Queued behind a request that is already stuck. The bound has to cover that wait as well, so
    // the earlier request ends together with this one and reports no reply.
    EXPECT_EQ(client.sendSync("AUTOALL", 300ms), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << "not two receive time-outs per exchange";
    EXPECT_TRUE(main.runUntil([&] { return earlierEnded.load(); }));
    EXPECT_EQ(server.connections(), 1) << "no second try once the time is up";
}

TEST_F(HelperClientTest, InvalidBytesAreReplacedNotDropped)
{
    // The byte 0xFF cannot occur in UTF-8. It comes back as the three bytes EF BF BD, the encoding
    // of the replacement character U+FFFD, and the rest of the line is kept.
    ScriptedServer server(socketPath, [](const std::string&) { return "ERR \xff\n"; });
    HelperClient client(main, options());
    EXPECT_EQ(client.sendSync("X", std::nullopt), "ERR \xEF\xBF\xBD");
}

TEST_F(HelperClientTest, AnEndlessReplyIsNoReply)
{
    // The line does end, but only after 65536 characters, far beyond the length accepted for a
    // reply.
    ScriptedServer server(socketPath, [](const std::string&) { return std::string(64 * 1024, 'x') + "\n"; });
    HelperClient client(main, options());
    EXPECT_EQ(client.sendSync("VERSION", std::nullopt), std::nullopt);
}

// Replies are read in pieces: whatever follows a line end is the next line, and the bound on a
// line's length holds however the bytes are cut.
TEST_F(HelperClientTest, LinesAreCutAtTheirEndsAndBoundedInLength)
{
    int request = 0;
    ScriptedServer server(socketPath, [&](const std::string&) -> std::optional<std::string> {
        ++request;
        // The first reply carries one whole line, a second and the start of a third. "B" is
        // therefore answered by "two", already received, and the "ee" sent for it completes "thr"
        // into the "three" that "C" gets.
        return request == 1 ? std::string("one\ntwo\nthr") : std::string("ee\n");
    });
    HelperClient client(main, options());
    EXPECT_EQ(client.sendSync("A", std::nullopt), "one");
    EXPECT_EQ(exchange(client, "B"), "two");
    EXPECT_EQ(client.sendSync("C", std::nullopt), "three");
    EXPECT_EQ(server.connections(), 1);

    const struct
    {
        // Counted without the line end: 4096 characters are still a reply and 4097 are not.
        std::size_t length;
        bool answered;
    } lengths[] = {{4096, true}, {4097, false}};
    for (const auto& [length, answered] : lengths) {
        SCOPED_TRACE(length);
        // Each length gets its own socket path, as the first server is still listening on the
        // plain one.
        ScriptedServer longReplies(socketPath + std::to_string(length),
                             [length](const std::string&) { return std::string(length, 'x') + "\n"; });
        auto bounded = options();
        bounded.socketPath = socketPath + std::to_string(length);
        HelperClient longClient(main, bounded);
        EXPECT_EQ(longClient.sendSync("VERSION", std::nullopt).has_value(), answered);
    }
}

TEST_F(HelperClientTest, EnvironmentSocketMeansInstalledWhenItExists)
{
    ::setenv("TAVELIN_HELPER_SOCKET", socketPath.c_str(), 1);
    // The environment is read during this call, so unsetting the variable afterwards does not
    // affect these options. A path given there enables the client even though the argument is
    // false.
    const auto fromEnvironment = HelperClient::Options::fromEnvironment(false);
    ::unsetenv("TAVELIN_HELPER_SOCKET");
    EXPECT_TRUE(fromEnvironment.enabled);
    EXPECT_EQ(fromEnvironment.socketPath, socketPath);
    HelperClient client(main, fromEnvironment);
    EXPECT_FALSE(client.isInstalled());
    // The same client object changes its answer once the socket exists, so isInstalled() looks at
    // the file system on each call and does not remember the earlier result.
    ScriptedServer server(socketPath, [](const std::string&) { return "OK 2\n"; });
    EXPECT_TRUE(client.isInstalled());

    // With the variable gone, the same argument now yields a disabled client and the default path.
    const auto installed = HelperClient::Options::fromEnvironment(false);
    EXPECT_FALSE(installed.enabled) << "development builds leave the installed helper alone";
    EXPECT_EQ(installed.socketPath, "/var/run/com.pellam.corvane.sock");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
