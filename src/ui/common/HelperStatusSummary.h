#pragma once

#include "app/model/HelperState.h"
#include "ui/style/Tint.h"

#include <optional>
#include <string>

namespace tavelin {

// The one-line helper status shown wherever fan control depends on the helper. Nothing while the
// helper is connected; an error's own message is not shown here (the main window's banner does).
struct HelperStatusLine
{
    std::string text;
    Tint tint = Tint::secondary;
    bool operator==(const HelperStatusLine&) const = default;
};

std::optional<HelperStatusLine> helperStatusSummary(const HelperState& state);

} // namespace tavelin
