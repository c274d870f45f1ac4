#pragma once

#include <QWidget>

#include "ui/common/ActivationStatus.h"

class QMenu;

namespace tavelin {

class ActivationRow;

// What is choosing the active preset and which schedules are held back, in the popover's words:
// the status row ("End", "Pause"), then the paused row ("Resume", or a "Resume" menu).
class ActivationBanner final : public QWidget
{
    Q_OBJECT
public:
    explicit ActivationBanner(QWidget* parent = nullptr);

    void render(const ActivationStatus& status);

signals:
    void endOverrideRequested();
    void pauseRequested(const Uuid& ruleID);
    // None resumes every paused schedule.
    void resumeRequested(const std::optional<Uuid>& ruleID);

private:
    void rebuildResumeMenu();

    ActivationRow* m_status;
    ActivationRow* m_paused;
    QMenu* m_resumeMenu;
    ActivationStatus m_model;
    bool m_rendered = false;
};

} // namespace tavelin
