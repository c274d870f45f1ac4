/*
 * Turns a yes-or-no probe into change reports. Both triggers lead to a posted evaluate(), which
 * calls the callback only when the answer differs from m_reported. Queued tasks hold m_life
 * weakly, and it expires with the reporter.
 */
#include "desktop/VisibilityReporter.h"

namespace tavelin {

VisibilityReporter::VisibilityReporter(MainQueue& queue, Probe probe)
    : m_queue(queue)
    , m_probe(std::move(probe))
    , m_life(std::make_shared<VisibilityReporter*>(this))
{
}

VisibilityReporter::~VisibilityReporter() = default;

void VisibilityReporter::movedToWindow()
{
    reportVisibility();
    std::weak_ptr<VisibilityReporter*> life = m_life;
    m_queue.postAfter(recheckDelay, [life] {
        if (const auto self = life.lock())
            (*self)->reportVisibility();
    });
}

void VisibilityReporter::reportVisibility()
{
    std::weak_ptr<VisibilityReporter*> life = m_life;
    m_queue.post([life] {
        if (const auto self = life.lock())
            (*self)->evaluate();
    });
}

void VisibilityReporter::evaluate()
{
    if (!m_onChange)
        return;
    const bool visible = m_probe && m_probe();
    // m_reported starts empty, which equals neither answer, so the first evaluation reports even
    // false.
    if (m_reported == visible)
        return;
    m_reported = visible;
    m_onChange(visible);
}

void VisibilityReporter::detach()
{
    if (m_reportRemoval && m_reported == true && m_onChange)
        m_onChange(false);
    m_reported = false;
    m_onChange = nullptr;
}

} // namespace tavelin
