#include "ui/editors/PresetFanEditorHost.h"

#include <memory>
#include <string>

#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "ui/editors/FanModeEditor.h"
#include "ui/editors/FanModeEditorModel.h"
#include "ui/editors/ModeDraft.h"

namespace tavelin {

namespace {

FanModeEditorLive readEditorLive(const FanController& controller)
{
    FanModeEditorLive live;
    live.liveFans = controller.liveFans();
    live.liveSensors = controller.liveSensors();
    live.unit = controller.unit();
    live.hasChassisSensors = controller.hasChassisSensors();
    return live;
}

// The editor's own draft of one fan's mode. The sheet's state holds only the mode; the draft
// also remembers what the other kinds held, so switching kinds and back loses nothing.
struct HostedEditor
{
    ModeDraft draft;
    Fan fan;
    std::string defaultSensorID;
    FanModeEditorLive live;
};

} // namespace

PresetFanEditor makePresetFanEditor(ControllerBridge& bridge,
                                    const Fan& fan,
                                    const FanMode& mode,
                                    std::function<void(FanMode)> onEdit,
                                    QWidget* parent)
{
    const FanController& controller = bridge.controller();
    auto state = std::make_shared<HostedEditor>(HostedEditor {ModeDraft(mode, fan, controller.defaultSensorID()), fan,
                                                              controller.defaultSensorID(), {}});
    auto* editor = new FanModeEditor(parent);
    auto draw = [editor, state] { editor->render(makeFanModeEditor(state->draft, state->fan, state->live)); };
    editor->onEdit([state, draw, onEdit = std::move(onEdit)](const ModeDraftEdit& edit) {
        state->draft = reduce(std::move(state->draft), edit);
        draw();
        if (onEdit)
            onEdit(state->draft.mode(state->fan));
    });
    // A reading redraws the editor's live figures and never reaches the draft.
    bridge.observeSection<FanModeEditorLive>(
        editor, "presetModeEditor", [&controller] { return readEditorLive(controller); },
        [state, draw](const FanModeEditorLive& live) {
            state->live = live;
            draw();
        });
    return PresetFanEditor {editor, [state, draw](const FanMode& shown) {
                                // The sheet renders back what the editor just sent: keep the draft.
                                if (shown == state->draft.mode(state->fan))
                                    return;
                                state->draft = ModeDraft(shown, state->fan, state->defaultSensorID);
                                draw();
                            }};
}

} // namespace tavelin
