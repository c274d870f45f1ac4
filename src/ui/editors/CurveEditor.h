#pragma once

#include <optional>
#include <vector>

#include <QWidget>

#include "app/model/CurvePoint.h"
#include "app/model/TemperatureUnit.h"
#include "ui/editors/RpmCurveGesture.h"
#include "ui/editors/RpmCurveModel.h"

class QLabel;
class QToolButton;

namespace tavelin {

class RpmCurveChart;
class RpmPointsTable;

// The RPM-curve editor: a header (caption, "Template" menu, add and remove buttons) over the
// 190 pt chart, and the points table below, on two inset surfaces. It edits a copy of the host's
// curve point list and hands every change back through pointsEdited(); it validates, saves and
// applies nothing. The host passes its list back with setPoints() when it replaced the list by
// other means (the selection is kept and simply matches nothing when its point is gone), and
// keeps the live temperature, the hand-off flag and the unit current with their setters.
//
// Temperatures in °C; the fan's range (minRPM ≤ maxRPM) is fixed for the editor's life, as is the
// temperature domain 20…110 °C. Main thread.
class CurveEditor final : public QWidget
{
    Q_OBJECT
public:
    CurveEditor(std::vector<CurvePoint> points,
                double minRPM,
                double maxRPM,
                TemperatureUnit unit,
                std::optional<double> currentTemp,
                bool systemBelow,
                QWidget* parent = nullptr);
    ~CurveEditor() override;

    void setPoints(std::vector<CurvePoint> points);
    void setCurrentTemp(std::optional<double> celsius);
    void setSystemBelow(bool systemBelow);
    void setUnit(TemperatureUnit unit);

    const std::vector<CurvePoint>& points() const { return m_model.points; }
    // The editor's state (selection included), for tests.
    const RpmCurveModel& model() const { return m_model; }

signals:
    // The user changed the curve; the host stores `points` as its new list.
    void pointsEdited(const std::vector<CurvePoint>& points);

private:
    // Runs one edit on the model, redraws, and reports the list when it changed.
    template <class Edit> void edit(Edit&& change);
    void redraw();

    RpmCurveModel m_model;
    RpmCurveGesture m_gesture;
    std::optional<double> m_currentTemp;
    bool m_systemBelow = false;

    QLabel* m_caption;
    QToolButton* m_add;
    QToolButton* m_remove;
    RpmCurveChart* m_chart;
    RpmPointsTable* m_table;
};

} // namespace tavelin
