/*
 * Feeds a FanModeEditor from two sides: the sheet's draft arrives through the returned `render`,
 * live readings arrive through the bridge. Each side writes its part into one HostedEditor and
 * then redraws from all of it. The fan stays the one given at creation.
 */
#include "ui/editors/PresetFanEditorHost.h"

#include <memory>

#include "app/control/FanController.h"
#include "desktop/ControllerBridge.h"
#include "ui/editors/FanModeEditor.h"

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

// What the editor last drew: the sheet's draft and the live figures.
struct HostedEditor
{
    ModeDraft draft;
    Fan fan;
    FanModeEditorLive live;
};

} // namespace

PresetFanEditor makePresetFanEditor(ControllerBridge& bridge,
                                    const Fan& fan,
                                    const ModeDraft& draft,
                                    std::function<void(const ModeDraftEdit&)> onEdit,
                                    QWidget* parent)
{
    const FanController& controller = bridge.controller();
    // Shared by the observer and the returned `render`, so it lives as long as either does.
    auto state = std::make_shared<HostedEditor>(HostedEditor{draft, fan, {}});
    auto* editor = new FanModeEditor(parent);
    // Holds the editor by plain pointer: `render` must not be called once the widget is deleted.
    auto draw = [editor, state] { editor->render(makeFanModeEditor(state->draft, state->fan, state->live)); };
    editor->onEdit([onEdit = std::move(onEdit)](const ModeDraftEdit& edit) {
        if (onEdit)
            onEdit(edit);
    });
    // A reading redraws the editor's live figures and never reaches the draft.
    bridge.observeSection<FanModeEditorLive>(
        editor, "presetModeEditor", [&controller] { return readEditorLive(controller); },
        [state, draw](const FanModeEditorLive& live) {
            state->live = live;
            draw();
        });
    return PresetFanEditor{editor, [state, draw](const ModeDraft& shown) {
                               // The sheet also renders for changes outside the draft, such as a
                               // typed name; an equal draft needs no redraw.
                               if (shown == state->draft)
                                   return;
                               state->draft = shown;
                               draw();
                           }};
}

} // namespace tavelin
