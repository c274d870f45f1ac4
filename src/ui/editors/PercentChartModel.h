#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/model/CoolingProfile.h"
#include "app/model/Fan.h"
#include "app/model/TemperatureUnit.h"
#include "platform/Uuid.h"
#include "ui/chart/ChartMapping.h"
#include "ui/editors/ProfileEditorModel.h"
#include "ui/style/Tint.h"

namespace tavelin {

// What the percent chart draws: every enabled curve of the profile, the active one in full with
// its points, the floor and where the fan stands now. Temperatures are in the shown unit (x),
// demand in percent (y). Qt-free, pure.
struct PercentChartModel
{
    struct Line
    {
        std::vector<ChartPoint> points;
        Tint tint = Tint::accent;
        bool operator==(const Line&) const = default;
    };
    struct Point
    {
        Uuid id;
        ChartPoint at;
        bool selected = false;
        bool operator==(const Point&) const = default;
    };
    struct NowMarker
    {
        double x = 0;
        double percent = 0;
        // The annotation ends at the rule (hot readings) rather than starting there.
        bool trailing = false;
        std::string text;
        bool operator==(const NowMarker&) const = default;
    };

    ChartRange xDomain{20, 110};
    std::string xLabel;
    // Other enabled curves, faded.
    std::vector<Line> others;
    bool hasActive = false;
    // The active curve's sorted points; its area and colour only while it is enabled.
    Line active;
    bool activeEnabled = false;
    std::vector<Point> points;
    std::optional<double> floorPercent;
    std::optional<NowMarker> now;

    bool operator==(const PercentChartModel&) const = default;
};

inline constexpr const char* percentChartYLabel = "% usable range";

PercentChartModel percentChartModel(const ProfileEditorModel& editor,
                                    const Fan& fan,
                                    TemperatureUnit unit,
                                    const std::vector<Sensor>& liveSensors);

// The chart's temperature axis in the shown unit: 20…110 °C or 68…230 °F.
ChartRange percentChartDomain(TemperatureUnit unit);

// A pointer position as a chart value: °C within 20…110 and a percent within 0…100, or none
// without a plot area.
struct PercentChartValue
{
    double temp = 0;
    double percent = 0;
    bool operator==(const PercentChartValue&) const = default;
};
std::optional<PercentChartValue>
percentChartValue(ChartPoint location, const ChartMapping& mapping, TemperatureUnit unit);

// The percent chart's gesture, in logical pixels through the chart's mapping: no movement
// threshold (a press on a point moves it there at once), whole degrees Celsius, a grab radius of
// 18 pt (the earlier stored point wins a tie), a click of less than 4 pt of travel away from every
// point adds one. Deliberately not the RPM chart's scheme. Works on the editor's active curve.
struct PercentChartGesture
{
    static constexpr double grabRadius = 18;
    static constexpr double clickTravel = 4;

    // Every change event of the gesture (the first one comes with the press): the first grabs the
    // nearest point of the active curve near `start`, or clears the selection; each moves the
    // grabbed point to `location`. Returns whether the draft changed.
    static bool changed(ProfileEditorModel& editor,
                        ChartPoint start,
                        ChartPoint location,
                        const ChartMapping& mapping,
                        TemperatureUnit unit);
    // The end of the gesture: a click on empty plot area adds a point while the curve has room.
    // Returns whether the draft changed.
    static bool ended(ProfileEditorModel& editor,
                      ChartPoint start,
                      ChartPoint end,
                      const ChartMapping& mapping,
                      TemperatureUnit unit);
};

} // namespace tavelin
