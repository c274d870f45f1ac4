#pragma once

#include <functional>

#include "app/model/Fan.h"
#include "ui/editors/FanModeEditorModel.h"
#include "ui/editors/ModeDraft.h"

class QWidget;

namespace tavelin {

class ControllerBridge;

// The fan mode editor as the preset editor sheet hosts it, kept behind this one function so that
// the sheet does not depend on how the editor is made.
//
// makePresetFanEditor() builds an editor for `fan` showing `draft`. The draft is the sheet's: the
// editor hands every edit the user makes to `onEdit` and shows only what the sheet renders back
// through `render`. The sheet makes a fresh editor whenever the fan it shows changes, so an
// embedded editor's selection and gesture state start over. The editor reads live fans, sensors
// and the unit through the bridge, and calls no controller operation.
struct PresetFanEditor
{
    QWidget* widget = nullptr;
    std::function<void(const ModeDraft& draft)> render;
};

PresetFanEditor makePresetFanEditor(ControllerBridge& bridge,
                                    const Fan& fan,
                                    const ModeDraft& draft,
                                    std::function<void(const ModeDraftEdit&)> onEdit,
                                    QWidget* parent);

} // namespace tavelin
