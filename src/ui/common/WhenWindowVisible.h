#pragma once

#include "platform/runtime/MainQueue.h"

#include <QWidget>

#include <functional>

namespace tavelin {

// Holds live content (a chart, a sparkline, process icons) only while its window is on screen;
// otherwise an empty placeholder exactly `height` high keeps the layout. The content is built by
// `makeContent` each time the window comes on screen and destroyed when it leaves, so its timers
// and sampling stop with it. It gets no final report when it is taken down.
class WhenWindowVisible final : public QWidget
{
    Q_OBJECT
public:
    using ContentFactory = std::function<QWidget*(QWidget* parent)>;

    WhenWindowVisible(int height, ContentFactory makeContent, MainQueue& queue, QWidget* parent = nullptr);

    QWidget* content() const { return m_content; }

private:
    void setOnScreen(bool onScreen);

    int m_height;
    ContentFactory m_makeContent;
    QWidget* m_content = nullptr;
};

} // namespace tavelin
