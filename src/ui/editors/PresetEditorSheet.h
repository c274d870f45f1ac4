#pragma once

#include "ui/common/Draft.h"
#include "ui/common/SheetHost.h"
#include "ui/editors/PresetEditorModel.h"
#include "ui/editors/PresetFanEditorHost.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavelin {

class ControllerBridge;
class FanController;

// The sheet that creates a preset or edits one: a header (the title and, with two fans or more,
// the "All fans" / "Per fan" scope), a name field, the fan mode editor for all fans or for the fan
// picked, the popover toggle, and a footer with "Delete" (an edited preset), the reason saving is
// blocked, "Cancel" (Escape), "Save" (Return) and the apply button. The fans, the current modes and
// the popover visibility are read once, when the sheet is made; readings only re-render whether
// the preset is in force and whether presets can be applied. Save, apply and delete close the
// sheet even when the controller refuses (its lastError says why); Cancel and Escape change nothing.
class PresetEditorSheet final : public Sheet
{
    Q_OBJECT
public:
    PresetEditorSheet(ControllerBridge& bridge, const PresetEditorRequest& request, QWidget* parent = nullptr);

    using EditorDraft = Draft<PresetEditorState, PresetEditorAction, PresetEditorLive>;
    const EditorDraft& draft() const { return m_draft; }
    void dispatch(const PresetEditorAction& action) { m_draft.dispatch(action); }
    const PresetEditorModel& model() const { return m_model; }
    const std::vector<Fan>& fans() const { return m_fans; }
    // The mode editor now shown; none with no fans. A new one is made when the fan shown changes.
    QWidget* modeEditor() const { return m_editor.widget; }
    // "Save" (apply false) or the apply button; does nothing while that button is disabled.
    void save(bool apply);
    // 640 wide, ideally 580 high (420 … 680).
    QSize sizeHint() const override { return {640, 580}; }

private:
    void render();
    void showEditor();

    ControllerBridge& m_bridge;
    FanController& m_controller;
    std::vector<Fan> m_fans;
    std::optional<Preset> m_existing;
    EditorDraft m_draft;
    PresetEditorModel m_model;
    // The editor's fan: -1 for the shared mode, else the index of the fan shown.
    int m_editorKey = -2;
    PresetFanEditor m_editor;
    QWidget* m_scope;
    QButtonGroup* m_scopeGroup;
    QLineEdit* m_name;
    QWidget* m_noFans;
    QWidget* m_fanRow;
    QButtonGroup* m_fanGroup;
    QWidget* m_editorSlot;
    QCheckBox* m_showInMenu;
    SheetFrame m_frame{};
    QPushButton* m_delete;
    QPushButton* m_save;
    QPushButton* m_apply;
};

} // namespace tavelin
