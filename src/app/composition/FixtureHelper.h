#pragma once

#include "app/control/HelperTransport.h"
#include "platform/runtime/MainQueue.h"

namespace tavelin {

// The helper of the interface-test composition: installed, and answering every command "OK"
// ("OK <protocol version>" to "VERSION" sent asynchronously) without any effect outside the
// process. Its completions are posted to the main queue like every other transport's, never run
// inside send(), so the controller's reply handling sees the order it sees live. Installing and
// removing always fail with the isolated-build text. Main queue only.
class FixtureHelper final : public HelperTransport
{
public:
    static constexpr const char* isolatedBuildText = "Helper access is disabled in this isolated development/test build.";

    explicit FixtureHelper(MainQueue& mainQueue);

    bool isInstalled() const override { return true; }
    void send(std::string command, Completion completion) override;
    std::optional<std::string> sendSync(const std::string& command,
                                        std::optional<std::chrono::milliseconds> timeout) override;
    void disconnect() override {}
    [[nodiscard]] Expected<void, std::string> install() override;
    [[nodiscard]] Expected<void, std::string> uninstall() override;

private:
    MainQueue& m_mainQueue;
};

} // namespace tavelin
