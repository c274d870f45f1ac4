#pragma once

#include "ui/shell/StatusBarModel.h"

#include <QWidget>

class QLabel;

namespace tavelin {

class ElidedLabel;

// The thin strip at the foot of the main window: the machine line (cut at its tail), then the
// helper's dot and state, the poll interval and the session length, never cut.
class StatusBar final : public QWidget
{
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    void render(const StatusBarModel& model);

private:
    StatusBarModel m_model;
    bool m_rendered = false;
    ElidedLabel* m_machine;
    QWidget* m_dot;
    QLabel* m_helper;
    QLabel* m_interval;
    QLabel* m_session;
};

} // namespace tavelin
