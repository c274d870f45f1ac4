#pragma once

#include "ui/common/KeyedWidgets.h"
#include "ui/presets/PresetBarModel.h"
#include "ui/presets/PresetChip.h"

#include <QWidget>

#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

namespace tavelin {

class ActivationRow;
class ElidedLabel;
class SidewaysStrip;

// The strip above the main window's panes: one chip per preset (kept by preset id, so hover and
// an open menu survive a reading), the capsule of what is choosing the active preset, the paused
// schedules, "Automatic" while the app drives a fan, the "Timed" menu, the edit or duplicate
// button of the active preset and "New". It draws its model and sends every choice out through
// its signals; asking for the preset editor is editorRequested (a preset to edit, none for new).
class PresetBar final : public QWidget
{
    Q_OBJECT
public:
    explicit PresetBar(QWidget* parent = nullptr);

    void render(const PresetBarModel& model);
    const PresetBarModel& model() const { return m_model; }

    PresetChip* chip(const Uuid& id) const { return m_chips.find(id); }
    // The chips in strip order.
    std::vector<PresetChip*> chips() const;
    SidewaysStrip* chipStrip() const { return m_strip; }
    // Fills the timed submenus of the "Timed" menu and of every chip.
    void setTemporaryMenuFiller(TemporaryMenuFiller filler);

    // Asks the host for the preset editor on `preset` (none: a new preset).
    void openEditor(const std::optional<Preset>& preset);

signals:
    void applyRequested(const Preset& preset);
    void automaticRequested();
    void duplicateRequested(const Preset& preset);
    void deleteRequested(const Preset& preset);
    void cancelOverrideRequested();
    void pauseRequested(const Uuid& ruleID);
    // None resumes every paused schedule.
    void resumeRequested(const std::optional<Uuid>& ruleID);
    void editorRequested(const std::optional<Preset>& preset);

private:
    PresetChip* makeChip();
    void rebuildTimedMenu();
    void rebuildPausedMenu();

    PresetBarModel m_model;
    bool m_rendered = false;
    TemporaryMenuFiller m_fillTemporaryMenu;
    SidewaysStrip* m_strip;
    std::optional<Uuid> m_shownActive;
    KeyedWidgets<Uuid, PresetChip> m_chips;
    ActivationRow* m_capsule;
    ActivationRow* m_pausedCapsule;
    QToolButton* m_pausedMenu;
    QPushButton* m_automatic;
    QToolButton* m_timed;
    QToolButton* m_edit;
    QToolButton* m_new;
};

} // namespace tavelin
