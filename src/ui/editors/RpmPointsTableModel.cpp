/*
 * Builds the table's contents from the curve model as plain values, so later edits to the model
 * need a new call to show up.
 */
#include "ui/editors/RpmPointsTableModel.h"

#include <algorithm>
#include <cmath>

namespace tavelin {

RpmPointsTableModel rpmPointsTable(const RpmCurveModel& model, double rowHeight)
{
    RpmPointsTableModel table;
    for (const CurvePoint& point : model.sorted()) {
        table.rows.push_back({point.id, std::round(model.shown(point.temp) * 10) / 10, point.rpm,
                              std::to_string(usableShare(point.rpm, model.minRPM, model.maxRPM)) + "%",
                              model.selection == point.id});
    }
    table.unitLabel = model.unit == TemperatureUnit::fahrenheit ? "°F" : "°C";
    table.removeEnabled = model.canRemove();
    const double rows = static_cast<double>(model.points.size());
    // Each row adds 2 for spacing and the list adds 8 overall: at a row height of 28, three rows
    // give 98, and five or more give 158.
    table.listHeight = std::min(5 * (rowHeight + 2) + 8, rows * (rowHeight + 2) + 8);
    return table;
}

int usableShare(double rpm, double minRPM, double maxRPM)
{
    // The divisor is at least 1, so equal limits do not divide by zero.
    const double share = (rpm - minRPM) / std::max(maxRPM - minRPM, 1.0) * 100;
    // Written so that a share that is not a number lands on 0 before the conversion.
    if (!(share > 0))
        return 0;
    return static_cast<int>(std::round(std::min(share, 100.0)));
}

} // namespace tavelin
