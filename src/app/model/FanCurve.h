#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "app/model/CurvePoint.h"

namespace tavelin {

// The RPM-curve functions shared by the control engine and the curve editor. Pure, any thread.
// Speeds are not clamped here; callers clamp to the fan's range.
struct FanCurve
{
    // Fixed shapes of (°C, fraction of the fan's speed range); no JSON form.
    enum class Template
    {
        quiet,
        balanced,
        performance,
    };
    static constexpr std::array<Template, 3> allTemplates{Template::quiet, Template::balanced, Template::performance};

    // "Quiet", "Balanced", "Performance".
    static std::string_view rawValue(Template curveTemplate);

    // The template scaled to a fan's range: four fresh points, speeds rounded to whole RPM
    // (halves away from zero), in template order.
    static std::vector<CurvePoint> points(Template forTemplate, double minRPM, double maxRPM);

    // The speed at a temperature along points in any order (sorted stably by temperature), flat
    // beyond the ends; none for no points. Neighbours 0.001 °C apart or closer step to the later
    // point rather than divide by the tiny span.
    static std::optional<double> rpm(double at, const std::vector<CurvePoint>& points);

    // Whether the fan is handed to the Mac after this reading: taken back as soon as the
    // temperature reaches the curve's lowest point, handed off only once it has fallen 3 °C below
    // it; in between (and for a non-number) the previous state holds.
    static bool handsOff(double at, const std::vector<CurvePoint>& points, bool wasHandedOff);
};

} // namespace tavelin
