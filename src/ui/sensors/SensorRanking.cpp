/*
 * Turns temperatures into colours and bar geometry, and orders sensors from hottest to coolest.
 * The colour functions form a chain: the band decides the text tint, the text tint the fill tint,
 * and the fill tint the chip tint, so a changed threshold in temperatureBand() moves them all. The
 * ranking works apart from these, on rounded values and normalised names.
 */
#include "ui/sensors/SensorRanking.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace tavelin {

TemperatureBand temperatureBand(double celsius)
{
    // NaN is tested by name because it fails every comparison and would otherwise count as normal.
    // The limits belong to the upper band: 72 is warm, 85 is hot.
    if (std::isnan(celsius) || celsius >= 85)
        return TemperatureBand::hot;
    return celsius >= 72 ? TemperatureBand::warm : TemperatureBand::normal;
}

Tint temperatureTextTint(double celsius)
{
    switch (temperatureBand(celsius)) {
    case TemperatureBand::normal:
        return Tint::primary;
    case TemperatureBand::warm:
        return Tint::orange;
    case TemperatureBand::hot:
        break;
    }
    return Tint::red;
}

Tint temperatureFillTint(double celsius)
{
    const Tint text = temperatureTextTint(celsius);
    return text == Tint::primary ? Tint::green : text;
}

Tint temperatureChipTint(double celsius)
{
    // NaN fails this test as well and goes on to the fill tint, which is red.
    if (celsius < 50)
        return Tint::teal;
    return temperatureFillTint(celsius);
}

double temperatureBarFraction(double celsius)
{
    // NaN compares false everywhere: it lands on the left end rather than poisoning the width.
    if (!(celsius > 20))
        return 0;
    // The bar spans 20 to 105 degrees: 62.5 gives 42.5 / 85 = 0.5, and anything from 105 up gives
    // 1.
    return (std::min(celsius, 105.0) - 20) / 85;
}

TemperatureBarGeometry temperatureBarGeometry(double width, double value, double peak)
{
    TemperatureBarGeometry geometry;
    geometry.fill = temperatureFillTint(value);
    // At least 4 wide, so a reading of 20 or less still shows a stub.
    geometry.fillWidth = std::max(4.0, width * temperatureBarFraction(value));
    if (std::isfinite(peak)) {
        const double position = width * temperatureBarFraction(peak);
        // Holds the whole peak mark inside the bar: at 105 degrees it starts
        // temperatureBarPeakWidth before the end. The inner maximum keeps the limit from going
        // negative when the bar is narrower than the mark.
        geometry.peakOffset = std::min(std::max(width - temperatureBarPeakWidth, 0.0), std::max(position, 0.0));
    }
    return geometry;
}

namespace {

bool reportsDieSensors(const std::vector<Sensor>& candidates)
{
    return std::any_of(candidates.begin(), candidates.end(), [](const Sensor& sensor) {
        const std::string_view id = sensor.id;
        // "smc:TC0C" counts as a die sensor, "smc:TC0P" does not.
        return id.starts_with("hid:PMU tdie") || (id.starts_with("smc:TC") && id.ends_with("C"));
    });
}

// Composes the name so that "é" stored as one code point and as "e" plus an accent sort alike. If
// ICU reports a failure, the name is used as it came.
icu::UnicodeString composed(const std::string& name)
{
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(name);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status) || nfc == nullptr)
        return text;
    icu::UnicodeString normal = nfc->normalize(text, status);
    return U_FAILURE(status) ? text : normal;
}

} // namespace

std::vector<Sensor> SensorRanking::hottestCandidates(const std::vector<Sensor>& sensors)
{
    std::vector<Sensor> candidates;
    for (const Sensor& sensor : sensors) {
        if (sensor.group != SensorGroup::other)
            candidates.push_back(sensor);
    }
    // Decides the fate of "cpu.max" alone: it is left out when die sensors are listed and competes
    // otherwise.
    const bool dies = reportsDieSensors(candidates);
    std::vector<Sensor> ranking;
    for (const Sensor& sensor : candidates) {
        const bool excluded = sensor.id == "cpu.avg" || sensor.id == "gpu.avg" || sensor.id == "chip.max"
                              || (dies && sensor.id == "cpu.max");
        if (!excluded)
            ranking.push_back(sensor);
    }
    // When the candidates are all excluded summaries, they are ranked after all, so the result is
    // empty only if no sensor lies outside the `other` group.
    if (ranking.empty())
        ranking = std::move(candidates);

    struct Keyed
    {
        double degree;
        icu::UnicodeString name;
        const Sensor* sensor;
    };
    // Keys are worked out once per sensor rather than in each comparison. The entries point into
    // `ranking`, which must stay untouched until the copies below are made.
    std::vector<Keyed> keyed;
    keyed.reserve(ranking.size());
    for (const Sensor& sensor : ranking)
        keyed.push_back({std::round(sensor.value), composed(sensor.name), &sensor});
    // A NaN degree would break the strict weak order: it ranks below every number, among equals.
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        const bool aNaN = std::isnan(a.degree);
        const bool bNaN = std::isnan(b.degree);
        // With exactly one NaN, `a` goes first if `b` is the NaN.
        if (aNaN != bNaN)
            return bNaN;
        if (!aNaN && a.degree != b.degree)
            return a.degree > b.degree;
        // Code points, not UTF-16 units: a name beyond the basic plane orders after U+FFFF.
        return a.name.compareCodePointOrder(b.name) < 0;
    });
    // Degrees were rounded, so 61.6 and 62.4 tie at 62 and go by name; sensors equal in both keep
    // their input order through the stable sort.
    std::vector<Sensor> sorted;
    sorted.reserve(keyed.size());
    for (const Keyed& entry : keyed)
        sorted.push_back(*entry.sensor);
    return sorted;
}

} // namespace tavelin
