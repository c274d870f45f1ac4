#pragma once

#include "ui/common/CardBackground.h"
#include "ui/common/KeyedWidgets.h"
#include "ui/common/ProcessRow.h"
#include "ui/dashboard/TopProcessesModel.h"

#include <cstdint>
#include <optional>

class QLabel;

namespace tavelin {

class MainQueue;
class ProcessIconCache;

// The dashboard's card of the busiest processes: a header, then one full ProcessRow per process
// kept by process id (a new reading updates rows in place), or "Measuring process activity…"
// while there are none.
class TopProcessesCard final : public CardBackground
{
    Q_OBJECT
public:
    explicit TopProcessesCard(QWidget* parent = nullptr);

    // Where rows made from now on take their icons and their window's visibility; either may be
    // null (no icons: "terminal" for all; no queue: icons drawn whatever the window's state).
    void setIconSupport(ProcessIconCache* icons, MainQueue* queue);

    void render(const TopProcessesModel& model);

    ProcessRow* row(std::int32_t pid) const { return m_rows.find(pid); }

private:
    ProcessIconCache* m_icons = nullptr;
    MainQueue* m_queue = nullptr;
    QLabel* m_measuring;
    KeyedWidgets<std::int32_t, ProcessRow> m_rows;
    std::optional<TopProcessesModel> m_model;
};

} // namespace tavelin
