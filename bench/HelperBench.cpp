// The helper as the application meets it: a real corvane-helper over a real smcsim, 32 trusted
// clients each on its own persistent connection sending "PING" as fast as replies come back.
// Reports round trips per second, the 50th and 99th percentile round-trip latency, and the
// daemon's resident memory with all 32 connections open (VmRSS) and at its peak (VmHWM); and the
// same figures for a bare thread-per-connection echo server, the yardstick for the latency. And
// how long requests wait when one fan refuses manual mode (BM_HelperWithAFanThatRefusesItsMode).
// This program trusts itself: it writes its own code identity beside itself and hands the
// helper a requirement naming its cdhash.
#include "fakes/LineSocketClient.h"
#include "platform/identity/CodeIdentity.h"
#include "platform/identity/PeerCodeIdentity.h"
#include "fakes/TestPaths.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using tavelin::LineSocketClient;

pid_t spawn(const std::vector<std::string>& arguments)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<char*> argv;
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return pid;
}

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
}

long statusKb(pid_t pid, const std::string& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            std::istringstream values(line.substr(field.size() + 1));
            long kb = 0;
            values >> kb;
            return kb;
        }
    }
    return -1;
}

// Writes this program's code identity beside it; its hash, absent when it cannot be read.
std::optional<std::string> writeOwnIdentity()
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const int fd = ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
    auto hash = tavelin::sha256HexOfDescriptor(fd, tavelin::maxExecutableBytes);
    ::close(fd);
    if (hash)
        std::ofstream(self + ".identity")
            << tavelin::encodeCodeIdentity({"com.pellam.corvane.helper-bench", *hash, std::nullopt});
    return hash;
}

// Both processes on temporary sockets, for the life of the benchmark; `faults` go to smcsim.
class Daemons
{
public:
    explicit Daemons(const std::vector<std::string>& faults = {})
    {
        char folder[] = "/tmp/helperbench.XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            return;
        m_folder = folder;
        const std::string smcSocket = m_folder + "/smc.sock";
        helperSocket = m_folder + "/helper.sock";
        const std::string profile = tavelin::testPaths::sourceDir() + "/profiles/two-fan-apple-silicon-laptop.json";
        std::vector<std::string> smcsim {tavelin::testPaths::binaryDir() + "/bin/smcsim", "--profile", profile,
                                         "--socket", smcSocket, "--load", "0"};
        for (const auto& fault : faults) {
            smcsim.push_back("--fault");
            smcsim.push_back(fault);
        }
        m_smcsim = spawn(smcsim);
        if (!LineSocketClient(smcSocket).connected())
            return;

        const auto hash = writeOwnIdentity();
        if (!hash)
            return;

        ::setenv("TAVELIN_SMC_DEVICE", smcSocket.c_str(), 1);
        ::setenv("TAVELIN_HELPER_SOCKET", helperSocket.c_str(), 1);
        ::setenv("TAVELIN_DIAGNOSTIC_REPORTS", (m_folder + "/reports").c_str(), 1);
        helper = spawn({tavelin::testPaths::binaryDir() + "/bin/corvane-helper", "cdhash H\"" + *hash + "\""});
        LineSocketClient probe(helperSocket);
        ready = probe.request("VERSION") == "OK 2";
    }

    ~Daemons()
    {
        stop(helper);
        stop(m_smcsim);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

    bool ready = false;
    pid_t helper = -1;
    std::string helperSocket;

private:
    std::string m_folder;
    pid_t m_smcsim = -1;
};

// Sends "PING" from each client as fast as replies come back for `runFor`, and reports round
// trips per second and the 50th and 99th percentile latency. False when a PING went unanswered.
bool measurePings(benchmark::State& state,
                  std::vector<std::unique_ptr<LineSocketClient>>& clients,
                  std::chrono::milliseconds runFor)
{
    std::vector<double> latenciesUs;
    std::atomic<bool> failed {false};
    long roundTrips = 0;
    double seconds = 0;
    for (auto _ : state) {
        std::mutex merge;
        std::vector<std::thread> threads;
        const auto start = std::chrono::steady_clock::now();
        const auto until = start + runFor;
        for (auto& client : clients) {
            threads.emplace_back([&, connection = client.get()] {
                std::vector<double> own;
                own.reserve(200000);
                while (std::chrono::steady_clock::now() < until) {
                    const auto sent = std::chrono::steady_clock::now();
                    if (connection->request("PING") != "OK") {
                        failed = true;
                        return;
                    }
                    own.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - sent).count());
                }
                std::lock_guard lock(merge);
                latenciesUs.insert(latenciesUs.end(), own.begin(), own.end());
            });
        }
        for (auto& thread : threads)
            thread.join();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        roundTrips = static_cast<long>(latenciesUs.size());
        state.SetIterationTime(seconds);
    }
    if (failed || latenciesUs.empty())
        return false;
    std::sort(latenciesUs.begin(), latenciesUs.end());
    auto percentile = [&](double p) {
        return latenciesUs[std::min(latenciesUs.size() - 1, static_cast<std::size_t>(p * static_cast<double>(latenciesUs.size())))];
    };
    state.counters["round_trips_per_s"] = static_cast<double>(roundTrips) / seconds;
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    return true;
}

void BM_HelperPingWith32Clients(benchmark::State& state)
{
    Daemons daemons;
    if (!daemons.ready) {
        state.SkipWithError("smcsim or corvane-helper did not start (build them first)");
        return;
    }
    constexpr int clientCount = 32;
    std::vector<std::unique_ptr<LineSocketClient>> clients;
    for (int i = 0; i < clientCount; ++i) {
        clients.push_back(std::make_unique<LineSocketClient>(daemons.helperSocket));
        if (clients.back()->request("VERSION") != "OK 2") {
            state.SkipWithError("a client was not trusted");
            return;
        }
    }
    if (!measurePings(state, clients, std::chrono::milliseconds(state.range(0)))) {
        state.SkipWithError("a PING went unanswered");
        return;
    }
    state.counters["helper_rss_kb"] = static_cast<double>(statusKb(daemons.helper, "VmRSS"));
    state.counters["helper_anon_kb"] = static_cast<double>(statusKb(daemons.helper, "RssAnon"));
    state.counters["helper_peak_rss_kb"] = static_cast<double>(statusKb(daemons.helper, "VmHWM"));
}
BENCHMARK(BM_HelperPingWith32Clients)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The yardstick for the helper's latency: the barest server of the same shape, a process with a
// thread per connection answering every line with "OK" and checking nothing.
pid_t startEchoServer(const std::string& path)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::listen(listener, 8) != 0)
        ::_exit(1);
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::thread([fd] {
            std::array<char, 512> buffer {};
            for (;;) {
                const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
                if (got <= 0)
                    break;
                for (ssize_t i = 0; i < got; ++i) {
                    if (buffer[static_cast<std::size_t>(i)] == '\n' && ::send(fd, "OK\n", 3, MSG_NOSIGNAL) != 3)
                        break;
                }
            }
            ::close(fd);
        }).detach();
    }
}

void BM_EchoServerPingWith32Clients(benchmark::State& state)
{
    char folder[] = "/tmp/echobench.XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/echo.sock";
    const pid_t server = startEchoServer(path);
    std::vector<std::unique_ptr<LineSocketClient>> clients;
    for (int i = 0; i < 32; ++i)
        clients.push_back(std::make_unique<LineSocketClient>(path));
    if (!measurePings(state, clients, std::chrono::milliseconds(state.range(0))))
        state.SkipWithError("a PING went unanswered");
    clients.clear();
    ::kill(server, SIGKILL);
    ::waitpid(server, nullptr, 0);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
BENCHMARK(BM_EchoServerPingWith32Clients)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// One fan that will not take manual mode (its mode key refuses every write) beside one that does,
// as the application meets them: its connection forces fan 0, then keeps asking for fan 1 and,
// right behind each such request, changes fan 0 (a safety response: back to automatic, then to its
// maximum); another connection asks "VERSION" meanwhile. Reports, in milliseconds, the refused
// "SET 1" and the fan 0 request queued behind it on the same connection, the other connection's
// "VERSION", and a relaunch: a new connection's "VERSION" and "SET 0" once the first has closed.
void BM_HelperWithAFanThatRefusesItsMode(benchmark::State& state)
{
    Daemons daemons({"refuse-write=F1Md"});
    if (!daemons.ready) {
        state.SkipWithError("smcsim or corvane-helper did not start (build them first)");
        return;
    }
    using Clock = std::chrono::steady_clock;
    auto ms = [](Clock::duration elapsed) { return std::chrono::duration<double, std::milli>(elapsed).count(); };
    double refusedSetMs = 0;
    double fanZeroBehindItMs = 0;
    double otherVersionMs = 0;
    double relaunchMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        auto app = std::make_unique<LineSocketClient>(daemons.helperSocket);
        LineSocketClient other(daemons.helperSocket);
        if (app->request("VERSION") != "OK 2" || app->request("SET 0 2400") != "OK"
            || other.request("VERSION") != "OK 2") {
            state.SkipWithError("the clients were not trusted");
            return;
        }
        const auto started = Clock::now();
        for (const char* response : {"AUTO 0", "SET 0 5700", "SET 0 2400", "AUTO 0", "SET 0 5700"}) {
            const auto sent = Clock::now();
            app->send("SET 1 2400\n");
            app->send(std::string(response) + "\n");
            std::thread asker([&] {
                const auto asked = Clock::now();
                if (other.request("VERSION", 60s) == "OK 2")
                    otherVersionMs = std::max(otherVersionMs, ms(Clock::now() - asked));
            });
            const auto refused = app->readLine(60s);
            refusedSetMs = std::max(refusedSetMs, ms(Clock::now() - sent));
            const auto answered = app->readLine(60s);
            fanZeroBehindItMs = std::max(fanZeroBehindItMs, ms(Clock::now() - sent));
            asker.join();
            if (refused != "ERR fan write failed" || !answered || answered->rfind("OK", 0) != 0) {
                state.SkipWithError("unexpected reply");
                return;
            }
            ++rounds;
        }
        app.reset();
        const auto relaunched = Clock::now();
        LineSocketClient next(daemons.helperSocket);
        if (next.request("VERSION", 60s) != "OK 2" || next.request("SET 0 2400", 60s) != "OK") {
            state.SkipWithError("the relaunch got no control");
            return;
        }
        relaunchMs = ms(Clock::now() - relaunched);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
    }
    state.counters["refused_set_max_ms"] = refusedSetMs;
    state.counters["fan0_behind_it_max_ms"] = fanZeroBehindItMs;
    state.counters["other_version_max_ms"] = otherVersionMs;
    state.counters["relaunch_to_fan0_ms"] = relaunchMs;
    state.counters["rounds"] = rounds;
}
BENCHMARK(BM_HelperWithAFanThatRefusesItsMode)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// What the helper adds to every request that trust matters to: the re-check of a verified peer
// (this process, through a socket pair), its mappings unchanged since the last one.
void BM_PeerRecheck(benchmark::State& state)
{
    int ends[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    if (!writeOwnIdentity()) {
        state.SkipWithError("this program could not be read");
        return;
    }
    tavelin::PeerCheck check;
    check.imageAtConnection = tavelin::currentProcessImage(::getpid());
    auto peer = tavelin::verifyPeerCodeIdentity(ends[0], check);
    if (!peer) {
        state.SkipWithError(std::string(tavelin::codeIdentityErrorText(peer.error())).c_str());
    } else {
        for (auto _ : state) {
            if (!peer->recheck(::geteuid())) {
                state.SkipWithError("the re-check failed");
                break;
            }
        }
    }
    ::close(ends[0]);
    ::close(ends[1]);
}
BENCHMARK(BM_PeerRecheck)->Unit(benchmark::kMicrosecond);

} // namespace
