#pragma once

#include "app/model/Fan.h"
#include "ui/common/Draft.h"
#include "ui/common/SheetHost.h"
#include "ui/editors/FanControlSheetModel.h"

class QLabel;
class QPushButton;

namespace tavelin {

class ControllerBridge;
class FanController;
class FanModeEditor;
class SegmentedControl;

// The sheet in which the user sets the mode of one fan, or of every fan, and applies it: a header
// (the fan, its speed and range, and with several fans the "Apply to" choice), the fan mode editor
// in a scroll area, and a footer with the reason Apply is disabled, "Cancel" (Escape) and the
// apply button (Return, the only default). The draft is taken from the controller's modes once,
// when the sheet is made; readings re-render the sheet but never reach the draft, so a rule that
// switches presets meanwhile leaves the user's edits alone. Apply makes one setModes call (user
// initiated, other fans keep their modes) and closes the sheet; Cancel and Escape change nothing.
class FanControlSheet final : public Sheet
{
    Q_OBJECT
public:
    FanControlSheet(ControllerBridge& bridge, const Fan& fan, QWidget* parent = nullptr);

    using EditorDraft = Draft<FanControlSheetState, FanControlSheetAction, FanControlSheetLive>;
    const EditorDraft& draft() const { return m_draft; }
    void dispatch(const FanControlSheetAction& action) { m_draft.dispatch(action); }
    FanModeEditor* editor() const { return m_editor; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* cancelButton() const { return m_frame.cancel; }
    const FanControlSheetModel& model() const { return m_model; }
    // 640 wide, ideally 560 high (380 … 660).
    QSize sizeHint() const override { return {640, 560}; }

private:
    void render();
    void apply();

    FanController& m_controller;
    Fan m_fan;
    EditorDraft m_draft;
    FanControlSheetModel m_model;
    SheetFrame m_frame{};
    SegmentedControl* m_applyTo;
    FanModeEditor* m_editor;
    QPushButton* m_apply;
};

} // namespace tavelin
