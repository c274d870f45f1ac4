#pragma once

#include "ui/app/QuitSequence.h"

#include <functional>

namespace tavelin {

class FanController;
class HelperTransport;

// The quit steps on the shared controller and the helper transport it was built with.
class ControllerQuitSteps final : public QuitSteps
{
public:
    // `stopDiagnostics` stops the read-only diagnostics recorder when one runs; may be empty.
    ControllerQuitSteps(FanController& controller, HelperTransport& helper, std::function<void()> stopDiagnostics);

    void stopDiagnostics() override;
    void releaseShortcuts() override;
    void restoreAutomatic() override;
    void flushStores(const std::shared_ptr<DispatchGroup>& group) override;
    void disconnectHelper() override;
    void markCleanExit() override;

private:
    FanController& m_controller;
    HelperTransport& m_helper;
    std::function<void()> m_stopDiagnostics;
};

} // namespace tavelin
