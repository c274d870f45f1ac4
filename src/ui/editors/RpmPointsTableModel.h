#pragma once

#include <string>
#include <vector>

#include "platform/Uuid.h"
#include "ui/editors/RpmCurveModel.h"

namespace tavelin {

// What the RPM curve's points table shows, one row per point in the order of
// RpmCurveModel::sorted(), keyed by the point's identifier so a row keeps its fields (and their
// focus) while the point is edited. Qt-free; the fields' numbers are formatted in the user's locale
// by the widget.
struct RpmPointsTableModel
{
    struct Row
    {
        Uuid id;
        // The temperature in the unit shown, rounded to tenths for the field (typing stores it
        // unrounded); the speed as stored.
        double temp = 0;
        double rpm = 0;
        // The share of the fan's range the speed uses: "50%".
        std::string usable;
        bool selected = false;
        bool operator==(const Row&) const = default;
    };

    std::vector<Row> rows;
    // "°C" or "°F".
    std::string unitLabel;
    // Every row's remove button, while the curve has more than two points.
    bool removeEnabled = false;
    // The list's height: it grows with the rows up to five and scrolls beyond.
    double listHeight = 0;

    bool operator==(const RpmPointsTableModel&) const = default;
};

RpmPointsTableModel rpmPointsTable(const RpmCurveModel& model, double rowHeight);

// The whole percentage of the fan's range above its minimum a speed uses, 0…100, over a span of
// the larger of maxRPM − minRPM and 1 (halves away from zero; 0 for a speed that is not a number).
int usableShare(double rpm, double minRPM, double maxRPM);

} // namespace tavelin
