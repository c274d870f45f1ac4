#pragma once

#include <cstdint>
#include <optional>

namespace tavelin {

// How a fan icon turns for a speed: the speed falls into a 400-rpm band (0 below 1 rpm or for a
// speed that is not a number, which stands the icon still), and a turn takes 1 / (rpm / 4000 +
// 0.3) s, computed when the band was entered. A reading inside the running band changes nothing,
// so a speed that wobbles never makes the icon jump; a new band restarts the turn from angle 0;
// a colour change alone only repaints. The band starts at −1 so the first update always counts.
// Qt-free; the colour is an opaque 32-bit value.
class FanSpinModel
{
public:
    struct Change
    {
        bool restarted = false;
        bool recoloured = false;
        bool operator==(const Change&) const = default;
    };

    static int band(double rpm);
    static double turnSeconds(double rpm);

    Change update(double rpm, std::uint32_t colour);

    int currentBand() const { return m_band; }
    bool spinning() const { return m_band > 0; }
    // Seconds per turn of the running rotation; 0 while still.
    double secondsPerTurn() const { return m_secondsPerTurn; }

private:
    int m_band = -1;
    double m_secondsPerTurn = 0;
    std::optional<std::uint32_t> m_colour;
};

} // namespace tavelin
