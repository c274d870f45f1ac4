#pragma once

namespace tavelin {

// The colours a view model may ask for. primary, secondary and accent follow the desktop's palette
// (light or dark); the others are the few fixed tints every view shares. Widgets turn a Tint into a
// colour with tintColor() (ui/style/Theme.h); view models stay free of Qt.
enum class Tint
{
    primary,
    secondary,
    accent,
    green,
    yellow,
    orange,
    red,
    teal,
    blue,
    purple,
};

} // namespace tavelin
