/*
 * Sorts fan speeds into numbered bands and reports a restart or a recolour only when the band or
 * the colour differs from the one the previous update stored.
 */
#include "ui/common/FanSpinModel.h"

#include <cmath>
#include <limits>

namespace tavelin {

int FanSpinModel::band(double rpm)
{
    // Written as a negation so that NaN, which fails every ordered comparison, lands in band 0
    // too.
    if (!(rpm >= 1) || !std::isfinite(rpm))
        return 0;
    const double whole = std::floor(rpm / 400);
    // A reading far beyond any fan still names a band rather than overflowing the conversion.
    if (whole >= std::numeric_limits<int>::max() - 1)
        return std::numeric_limits<int>::max();
    return static_cast<int>(whole) + 1;
}

double FanSpinModel::turnSeconds(double rpm)
{
    return 1 / (rpm / 4000 + 0.3);
}

FanSpinModel::Change FanSpinModel::update(double rpm, std::uint32_t colour)
{
    Change change;
    if (!m_colour || *m_colour != colour) {
        m_colour = colour;
        change.recoloured = true;
    }
    const int next = band(rpm);
    if (next != m_band) {
        m_band = next;
        // Entered at 1200 rpm (band 4), a turn takes 1 / (0.3 + 0.3), about 1.67 s, and keeps that
        // time at 1500 rpm, still band 4.
        m_secondsPerTurn = next > 0 ? turnSeconds(rpm) : 0;
        change.restarted = true;
    }
    return change;
}

} // namespace tavelin
