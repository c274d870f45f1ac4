/*
 * Swaps between an empty fixed-height placeholder and factory-built content as the window's
 * visibility changes. The observer drives setOnScreen(), and m_content being null or not is the
 * record of which state holds.
 */
#include "ui/common/WhenWindowVisible.h"

#include "desktop/WindowVisibilityObserver.h"

#include <QVBoxLayout>

namespace tavelin {

WhenWindowVisible::WhenWindowVisible(int height, ContentFactory makeContent, MainQueue& queue, QWidget* parent)
    : QWidget(parent)
    , m_height(height)
    , m_makeContent(std::move(makeContent))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedHeight(m_height);
    new WindowVisibilityObserver(this, queue, false, [this](std::uintptr_t, bool visible) { setOnScreen(visible); });
}

void WhenWindowVisible::setOnScreen(bool onScreen)
{
    // A repeated report must not build a second content or delete twice.
    if (onScreen == (m_content != nullptr))
        return;
    if (onScreen) {
        m_content = m_makeContent(this);
        layout()->addWidget(m_content);
        // Lifts the fixed height so the content's own size hints decide.
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        delete m_content;
        m_content = nullptr;
        setFixedHeight(m_height);
    }
}

} // namespace tavelin
