#pragma once

#include "platform/runtime/Clock.h"
#include "ui/style/Tint.h"

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

namespace tavelin {

class AlignedTicker;
class ControllerBridge;
class FanController;

// Where a sparkline's values sit in a W × H box: point i of n at x = W·i/(n − 1), y = H·(1 −
// (value − base)/span), with span = max(hi − lo, minSpan) and base = (lo + hi)/2 − span/2, so flat
// data is centred in a band minSpan tall. Values that are not finite are skipped first; fewer than
// two left (or a zero span) give no points.
// Qt-free.
struct SparklinePoint
{
    double x = 0;
    double y = 0;
    bool operator==(const SparklinePoint&) const = default;
};
std::vector<SparklinePoint> sparklinePoints(const std::vector<double>& values, double minSpan, double width,
                                            double height);

// The small axis-less line under a live figure: the last `limit` values of one live history series
// ("fan.0", "sys.cpu"), with a soft fill beneath. It copies the values on the aligned beat of the
// controller's chart refresh interval, only when a reading arrived since the last copy, and only
// while its window is on screen; reading a new value does not redraw it by itself.
class HistorySparkline final : public QWidget
{
    Q_OBJECT
public:
    HistorySparkline(ControllerBridge& bridge, std::string key, std::size_t limit, double minSpan, int height,
                     QWidget* parent = nullptr);

    void setTint(Tint tint);
    Tint tint() const { return m_tint; }
    const std::vector<double>& values() const { return m_values; }
    AlignedTicker* ticker() const { return m_ticker; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    FanController& m_controller;
    std::string m_key;
    std::size_t m_limit;
    double m_minSpan;
    Tint m_tint = Tint::secondary;
    std::vector<double> m_values;
    std::optional<WallTime> m_lastSeen;
    AlignedTicker* m_ticker;
};

} // namespace tavelin
