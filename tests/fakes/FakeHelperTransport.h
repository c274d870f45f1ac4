#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/control/HelperTransport.h"
#include "platform/runtime/MainQueue.h"

namespace tavelin {

// A helper of the test's making. Records every line; answers from `responder` (by default "OK 2"
// to "VERSION" and "OK" to everything else), or, while `holding`, keeps each exchange until the
// test releases it. Completions are always posted to the main queue, never run inside send().
class FakeHelperTransport final : public HelperTransport
{
public:
    using Responder = std::function<std::optional<std::string>(const std::string& command)>;

    explicit FakeHelperTransport(MainQueue& mainQueue);

    bool isInstalled() const override { return installed; }
    void send(std::string command, Completion completion) override;
    std::optional<std::string> sendSync(const std::string& command,
                                        std::optional<std::chrono::milliseconds> timeout) override;
    void disconnect() override { ++disconnects; }
    std::optional<bool> helperCanReadThisProgram() const override { return readsProgram; }
    Expected<void, std::string> install() override;
    Expected<void, std::string> uninstall() override;

    // Releases the oldest held exchange with this reply (nothing = no reply); false when none.
    bool releaseNext(std::optional<std::string> reply);
    // Releases every held exchange with what the responder answers.
    void releaseAll();
    std::size_t heldCount() const { return m_held.size(); }
    // Lines sent since the last call, and forgets them.
    std::vector<std::string> takeSent();

    bool installed = true;
    bool holding = false;
    std::optional<bool> readsProgram;
    Responder responder;
    std::optional<std::string> installError;
    std::vector<std::string> sent;
    std::vector<std::string> sentSync;
    std::vector<std::optional<std::chrono::milliseconds>> syncTimeouts;
    int installs = 0;
    int disconnects = 0;

private:
    struct Held
    {
        std::string command;
        Completion completion;
    };
    void deliver(Completion completion, std::optional<std::string> reply);

    MainQueue& m_mainQueue;
    std::deque<Held> m_held;
};

} // namespace tavelin
