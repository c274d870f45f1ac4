#include "app/control/HelperClient.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <future>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "core/TavelinIdentity.h"
#include "csmc/SMC.h"
#include "platform/files/FileIO.h"
#include "platform/identity/SelfProtection.h"

namespace tavelin {

HelperClient::Options HelperClient::Options::fromEnvironment(bool channelAllowsHelper)
{
    Options options;
    const char* overridden = std::getenv("TAVELIN_HELPER_SOCKET");
    if (overridden && *overridden) {
        options.enabled = true;
        options.socketPath = overridden;
        options.installedPath = overridden;
        return options;
    }
    options.enabled = channelAllowsHelper;
    options.socketPath = std::string(TavelinIdentity::socketPath);
    options.installedPath = std::string(installedFolder) + std::string(TavelinIdentity::helperLabel);
    return options;
}

HelperClient::HelperClient(MainQueue& mainQueue, Options options)
    : m_mainQueue(mainQueue)
    , m_options(std::move(options))
    , m_queuedSignal(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

HelperClient::~HelperClient()
{
    enqueueSync([this] { closeConnection(); });
}

bool HelperClient::isInstalled() const
{
    if (!m_options.enabled)
        return false;
    struct stat info{};
    return ::stat(m_options.installedPath.c_str(), &info) == 0;
}

void HelperClient::send(std::string command, Completion completion)
{
    auto exchange = std::make_shared<Exchange>(Exchange{std::move(command) + "\n"});
    if (m_options.callerWait.count() > 0 && m_queued.load() == 0) {
        std::unique_lock lock(m_exchange, std::try_to_lock);
        if (lock.owns_lock() && m_queued.load() == 0 && sendFromCaller(lock, exchange, completion))
            return;
    }
    queueExchange(std::move(exchange), toMainQueue(std::move(completion)));
}

HelperClient::Delivery HelperClient::toMainQueue(Completion completion)
{
    return [this, completion = std::move(completion)](std::optional<std::string> reply) {
        if (completion)
            m_mainQueue.post([completion, reply = std::move(reply)] { completion(reply); });
    };
}

void HelperClient::queueExchange(std::shared_ptr<Exchange> exchange, Delivery deliver)
{
    std::lock_guard lock(m_outboxMutex);
    m_outbox.push_back(exchange);
    enqueue([this, exchange = std::move(exchange), deliver = std::move(deliver)] {
        auto reply = complete(*exchange);
        {
            std::lock_guard outbox(m_outboxMutex);
            m_outbox.erase(std::find(m_outbox.begin(), m_outbox.end(), exchange));
        }
        deliver(std::move(reply));
    });
    if (m_queuedSignal.valid()) {
        const std::uint64_t one = 1;
        (void)!::write(m_queuedSignal.get(), &one, sizeof one);
    }
}

bool HelperClient::sendFromCaller(std::unique_lock<std::mutex>& lock,
                                  std::shared_ptr<Exchange> exchange,
                                  Completion& completion)
{
    // Opening a connection, or finding the last one gone, is the queue's: it may take long.
    if (!m_options.enabled || m_fd < 0 || pastDeadline())
        return false;
    exchange->sentOn = m_connection;
    exchange->attempts = 1;
    const bool written = writeLine(exchange->line);
    bool slow = false;
    std::optional<std::string> reply;
    if (written)
        reply = readLine(m_options.callerWait, &slow);
    if (reply) {
        lock.unlock();
        if (completion)
            m_mainQueue.post([completion = std::move(completion), reply = std::move(reply)] { completion(reply); });
        return true;
    }
    // A slow helper's reply is read on the queue; a failed exchange is repeated there on a fresh
    // connection, as the queue repeats its own.
    if (!slow)
        closeConnection();
    // Queued before the exchange is let go, so that a send from another thread cannot take the
    // connection first and read this request's reply.
    queueExchange(std::move(exchange), toMainQueue(std::move(completion)));
    lock.unlock();
    return true;
}

void HelperClient::enqueue(std::function<void()> task)
{
    ++m_queued;
    m_queue.async([this, task = std::move(task)] {
        {
            std::lock_guard lock(m_exchange);
            task();
        }
        --m_queued;
    });
}

void HelperClient::enqueueSync(const std::function<void()>& task)
{
    ++m_queued;
    m_queue.sync([&] {
        std::lock_guard lock(m_exchange);
        task();
    });
    --m_queued;
}

std::optional<std::string> HelperClient::sendSync(const std::string& command,
                                                  std::optional<std::chrono::milliseconds> timeout)
{
    if (timeout) {
        const auto deadline = std::chrono::steady_clock::now() + *timeout;
        m_deadlineNs.store(std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch()).count());
    }
    // Queued like any other exchange, so that it too goes out ahead while an earlier one waits.
    std::promise<std::optional<std::string>> answered;
    auto reply = answered.get_future();
    queueExchange(std::make_shared<Exchange>(Exchange{command + "\n"}),
                  [&answered](std::optional<std::string> line) { answered.set_value(std::move(line)); });
    auto result = reply.get();
    m_deadlineNs.store(std::numeric_limits<std::int64_t>::max());
    return result;
}

void HelperClient::disconnect()
{
    enqueueSync([this] { closeConnection(); });
}

std::optional<bool> HelperClient::helperCanReadThisProgram() const
{
    const int readable = m_helperReadsProgram.load();
    if (readable < 0)
        return std::nullopt;
    return readable == 1;
}

Expected<void, std::string> HelperClient::install()
{
    if (!m_options.installer)
        return makeUnexpected(std::string("Installing the helper is not available in this build."));
    return m_options.installer->install(*this);
}

Expected<void, std::string> HelperClient::uninstall()
{
    if (!m_options.installer)
        return makeUnexpected(std::string("Removing the helper is not available in this build."));
    return m_options.installer->uninstall(*this);
}

std::optional<std::string> HelperClient::complete(Exchange& exchange)
{
    if (!m_options.enabled)
        return std::nullopt;
    for (;;) {
        if (m_fd < 0 || exchange.sentOn != m_connection) {
            // A helper that did not answer in time gets no second chance: the caller is waiting.
            if (exchange.attempts >= 2 || pastDeadline())
                return std::nullopt;
            if (m_fd < 0 && !connect())
                return std::nullopt;
            exchange.sentOn = m_connection;
            ++exchange.attempts;
            if (!writeLine(exchange.line)) {
                closeConnection();
                continue;
            }
        }
        if (auto line = readLine())
            return line;
        // Whatever was written behind it is repeated by its own exchange on the next connection.
        closeConnection();
    }
}

bool HelperClient::sendAhead()
{
    std::vector<std::shared_ptr<Exchange>> due;
    {
        std::lock_guard lock(m_outboxMutex);
        for (const auto& exchange : m_outbox) {
            // One that has had its two attempts is never written again, by its own task either,
            // so the ones behind it may go ahead of it.
            if (exchange->sentOn != m_connection && exchange->attempts < 2)
                due.push_back(exchange);
        }
    }
    for (const auto& exchange : due) {
        exchange->sentOn = m_connection;
        ++exchange->attempts;
        if (!writeLine(exchange->line))
            return false;
    }
    return true;
}

bool HelperClient::connect()
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // What a blocking recv waits: the caller's wait for a quick reply. The queue polls before
    // every recv, so there it only bounds a read the poll found ready.
    const auto timeoutUs = std::max<std::int64_t>(
        m_options.callerWait.count() > 0
            ? m_options.callerWait.count()
            : std::chrono::duration_cast<std::chrono::microseconds>(m_options.receiveTimeout).count(),
        1000);
    timeval timeout{};
    timeout.tv_sec = static_cast<time_t>(timeoutUs / 1000000);
    timeout.tv_usec = static_cast<suseconds_t>(timeoutUs % 1000000);
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (m_options.socketPath.size() >= sizeof address.sun_path) {
        ::close(fd);
        return false;
    }
    std::memcpy(address.sun_path, m_options.socketPath.c_str(), m_options.socketPath.size() + 1);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return false;
    }
    // Now, while the helper is surely there: the protocol's refusal gives no reason, and this one
    // the user can do something about.
    const auto readable = peerMayReadThisProcess(fd);
    m_helperReadsProgram.store(readable ? (*readable ? 1 : 0) : -1);
    m_fd = fd;
    ++m_connection;
    return true;
}

bool HelperClient::writeLine(const std::string& line)
{
    // The whole line or nothing: a short write would leave the helper reading half a request.
    return sendAll(m_fd, line);
}

namespace {
constexpr std::size_t maxReplyBytes = 4096;
} // namespace

std::optional<std::string> HelperClient::readLine(std::optional<std::chrono::microseconds> limit, bool* timedOut)
{
    // The caller's wait blocks in recv itself (the socket's receive timeout is that wait), one
    // system call fewer than polling first; it ends once `limit` has passed, a reply in pieces
    // included.
    const auto giveUp = std::chrono::steady_clock::now() + limit.value_or(std::chrono::microseconds(0));
    for (;;) {
        const std::size_t end = m_received.find('\n');
        // Every reply the helper sends is one short line; an endless one is no reply.
        if (std::min(end, m_received.size()) > maxReplyBytes)
            return std::nullopt;
        if (end != std::string::npos) {
            // What follows the line end is the start of the next line.
            auto line = SMC::decodeUtf8Lossy(m_received.substr(0, end));
            m_received.erase(0, end + 1);
            return line;
        }
        if (limit && !m_received.empty() && std::chrono::steady_clock::now() >= giveUp) {
            if (timedOut)
                *timedOut = true;
            return std::nullopt;
        }
        if (!limit && !waitReadable())
            return std::nullopt;
        // In pieces, not byte by byte: a reply usually comes in one.
        std::array<char, 512> piece;
        const ssize_t result = ::recv(m_fd, piece.data(), piece.size(), 0);
        if (result < 0 && errno == EINTR)
            continue;
        // The receive timeout ran out (EAGAIN, which is EWOULDBLOCK here).
        if (result < 0 && limit && errno == EAGAIN) {
            if (timedOut)
                *timedOut = true;
            return std::nullopt;
        }
        if (result <= 0)
            return std::nullopt;
        m_received.append(piece.data(), static_cast<std::size_t>(result));
    }
}

bool HelperClient::pastDeadline() const
{
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return now.count() >= m_deadlineNs.load();
}

bool HelperClient::waitReadable()
{
    // In short slices, so that a deadline set while this waits (a quit behind a stuck exchange)
    // is seen within one slice.
    constexpr std::chrono::milliseconds slice{100};
    const auto giveUp = std::chrono::steady_clock::now() + std::max(m_options.receiveTimeout, std::chrono::milliseconds(1));
    for (;;) {
        if (pastDeadline())
            return false;
        if (!sendAhead())
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(giveUp - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        std::array<pollfd, 2> watched{{{m_fd, POLLIN, 0}, {m_queuedSignal.get(), POLLIN, 0}}};
        const int ready = ::poll(watched.data(), watched.size(), static_cast<int>(std::min(left, slice).count()));
        if (ready < 0 && errno != EINTR)
            return false;
        if (ready > 0 && watched[0].revents != 0)
            return true;
        if (ready > 0 && watched[1].revents != 0) {
            std::uint64_t signals = 0;
            (void)!::read(m_queuedSignal.get(), &signals, sizeof signals);
        }
    }
}

void HelperClient::closeConnection()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_received.clear();
}

} // namespace tavelin
