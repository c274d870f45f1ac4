#pragma once

#include <functional>

#include "app/model/Fan.h"
#include "app/model/FanMode.h"

class QWidget;

namespace tavelin {

class ControllerBridge;

// The fan mode editor as the preset editor sheet hosts it, kept behind this one function so that
// the sheet does not depend on how the editor is made.
//
// makePresetFanEditor() builds an editor for `fan` showing `mode`. The editor hands every edit the
// user makes, as the whole new mode, to `onEdit`, and never keeps an edit the sheet did not render
// back through `render`. The sheet makes a fresh editor whenever the fan it shows changes, so an
// embedded editor's selection and gesture state start over. The editor reads live fans, sensors
// and the unit through the bridge, and calls no controller operation.
struct PresetFanEditor
{
    QWidget* widget = nullptr;
    std::function<void(const FanMode& mode)> render;
};

PresetFanEditor makePresetFanEditor(ControllerBridge& bridge,
                                    const Fan& fan,
                                    const FanMode& mode,
                                    std::function<void(FanMode)> onEdit,
                                    QWidget* parent);

} // namespace tavelin
