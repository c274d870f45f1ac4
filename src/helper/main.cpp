// CorvaneHelper: runs as root, started by the service manager with the client requirement as its
// first argument. TAVELIN_HELPER_SOCKET moves the socket for tests; TAVELIN_SMC_DEVICE names the
// SMC device (read by the C layer).
#include "core/TavelinIdentity.h"
#include "helper/CsmcKeyAccess.h"
#include "helper/HelperDaemon.h"
#include "helper/PeerAuthorizer.h"
#include "helper/RefusalLog.h"
#include "helper/SMCFanHardware.h"
#include "platform/crash/CrashHandler.h"
#include "platform/crypto/CryptoLibraryPages.h"
#include "platform/Log.h"
#include "platform/identity/CodeRequirement.h"
#include "platform/runtime/EventLoopMainQueue.h"

#include <csignal>
#include <grp.h>
#include <vector>
#include <malloc.h>
#include <openssl/crypto.h>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <thread>

namespace {

[[noreturn]] void fatal(const std::string& message)
{
    std::fprintf(stderr, "Fatal error: %s\n", message.c_str());
    std::_Exit(EXIT_FAILURE);
}

std::string socketPath()
{
    const char* overridden = std::getenv("TAVELIN_HELPER_SOCKET");
    if (overridden && *overridden)
        return overridden;
    return std::string(tavelin::TavelinIdentity::socketPath);
}

// The group a requirement names, from the system's group database; absent when unknown.
std::optional<gid_t> groupId(const std::string& name)
{
    group entry {};
    group* found = nullptr;
    std::vector<char> buffer(16 * 1024);
    if (::getgrnam_r(name.c_str(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    return found->gr_gid;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace tavelin;
    CrashHandler::installForProcess("CorvaneHelper");

    // SIGTERM is taken by sigwait() on the main thread below; blocked before any thread starts so
    // that every thread inherits the mask and none of them receives it asynchronously.
    sigset_t terminate;
    sigemptyset(&terminate);
    sigaddset(&terminate, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &terminate, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    // All work is serialised by one lock, so per-thread malloc arenas would only cost memory (one
    // per connection thread). OpenSSL serves only its built-in SHA-256 and Ed25519 here; the
    // system-wide configuration file is not read, which keeps its providers out of a root process.
    mallopt(M_ARENA_MAX, 1);
    OPENSSL_init_crypto(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    releaseCryptoLibraryPages();

    std::optional<CodeRequirement> requirement;
    if (argc >= 2) {
        if (auto parsed = CodeRequirement::parse(argv[1])) {
            parsed->resolveGroups(groupId);
            requirement = std::move(*parsed);
        }
    }
    const std::string path = socketPath();
    RefusalLog refusals([](std::string_view line) { Log::notice(LogCategory::helper, line); });

    CsmcKeyAccess smc;
    SystemClock clock;
    SMCFanHardware hardware(smc, path + ".control", clock, [](std::chrono::milliseconds wait) {
        std::this_thread::sleep_for(wait);
    });
    RequirementPeerAuthorizer authorizer(std::move(requirement), &refusals);
    EventLoopMainQueue cleanupQueue;
    HelperServerOptions options {path};
    options.refused = [&refusals](const ucred& peer, std::string_view reason) {
        refusals.refused(peer.pid, peer.uid, reason);
    };
    HelperDaemon daemon(hardware, authorizer, cleanupQueue, options, &HelperServer::waitUnlessSuperseded);

    if (!CsmcKeyAccess::open())
        fatal("Unable to open AppleSMC");

    std::thread cleanupThread([&cleanupQueue] {
        pthread_setname_np(pthread_self(), "cleanup");
        cleanupQueue.run();
    });
    cleanupThread.detach();
    if (auto started = daemon.start(); !started)
        fatal(started.error().message);

    for (;;) {
        int received = 0;
        if (sigwait(&terminate, &received) == 0 && received == SIGTERM)
            break;
    }
    daemon.terminate();
    std::fflush(nullptr);
    std::_Exit(EXIT_SUCCESS);
}
