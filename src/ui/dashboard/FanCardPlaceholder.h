#pragma once

#include "ui/common/CardBackground.h"
#include "ui/dashboard/DashboardModel.h"

class QLabel;

namespace tavelin {

class HistorySparkline;

// Stands where a live fan's card goes, keyed by the fan's id ("fanCard-<id>"), so the layout and
// the update-in-place wiring are those of the card that will replace it.
class FanCardPlaceholder final : public CardBackground
{
    Q_OBJECT
public:
    explicit FanCardPlaceholder(FanId fanID, QWidget* parent = nullptr);

    void render(const FanRowModel& model);
    FanId fanID() const { return m_fanID; }
    // The fan's recent speeds under its texts; the binding makes it (it reads the controller).
    void setSparkline(HistorySparkline* sparkline);
    HistorySparkline* sparkline() const { return m_sparkline; }

private:
    FanId m_fanID;
    QLabel* m_name;
    QLabel* m_detail;
    HistorySparkline* m_sparkline = nullptr;
    Tint m_sparklineTint = Tint::secondary;
};

} // namespace tavelin
