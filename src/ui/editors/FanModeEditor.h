#pragma once

#include "ui/editors/FanModeEditorModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tavelin {

class CurveEditor;
class ProfileEditor;
class RampPreview;
class SegmentedControl;
class TitledStepper;

// Chooses and shapes one fan's mode: the kind picker ("Auto" … "RPM Curve") and below it the pane
// of the draft's kind. It draws a FanModeEditorModel and hands every user edit to onEdit; it
// never changes the draft itself, applies nothing and calls no controller operation. The "RPM
// Curve" pane holds a CurveEditor and the "Profile (%)" pane a ProfileEditor, each made afresh
// from the model when its pane is shown (their selection and drag last only that long) and fed
// every render after; their edits come back as SetPoints and SetProfile.
class FanModeEditor final : public QWidget
{
    Q_OBJECT
public:
    explicit FanModeEditor(QWidget* parent = nullptr);

    void render(const FanModeEditorModel& model);
    void onEdit(std::function<void(const ModeDraftEdit&)> edit) { m_edit = std::move(edit); }

    SegmentedControl* kindPicker() const { return m_kinds; }
    QWidget* pane(ModeDraft::Kind kind) const;
    RampPreview* rampPreview() const { return m_preview; }
    // The editor of the pane on show, else null.
    CurveEditor* curveEditor() const;
    ProfileEditor* profileEditor() const;

private:
    QWidget* buildAutomaticPane();
    QWidget* buildConstantPane();
    QWidget* buildSensorPane();
    QWidget* buildCurvePane();
    QWidget* buildProfilePane();
    void showKind(ModeDraft::Kind kind);
    void renderConstant(const ConstantPaneModel& pane);
    void renderCurve(const CurveEditorInput& input);
    void renderProfile(const ProfileEditorInput& input);
    void renderSensors(QComboBox* picker, const std::vector<SensorChoice>& sensors, std::optional<std::size_t> selected);
    void commitRPMField();
    void edit(const ModeDraftEdit& change) const;

    std::function<void(const ModeDraftEdit&)> m_edit;
    FanModeEditorModel m_model;
    bool m_rendered = false;
    SegmentedControl* m_kinds;
    QWidget* m_panes[5] {};
    // Fixed speed.
    QLineEdit* m_rpmField = nullptr;
    QLabel* m_percent = nullptr;
    QSlider* m_speed = nullptr;
    QLabel* m_lo = nullptr;
    QLabel* m_hi = nullptr;
    QPushButton* m_minimum = nullptr;
    QPushButton* m_half = nullptr;
    QPushButton* m_maximum = nullptr;
    QLabel* m_measured = nullptr;
    // Sensor ramp.
    QComboBox* m_rampSensor = nullptr;
    TitledStepper* m_start = nullptr;
    TitledStepper* m_top = nullptr;
    RampPreview* m_preview = nullptr;
    // RPM curve.
    QComboBox* m_curveSensor = nullptr;
    QWidget* m_curveSlot = nullptr;
    QPointer<CurveEditor> m_curveEditor;
    QCheckBox* m_handOff = nullptr;
    QLabel* m_explanation = nullptr;
    // Profile.
    QPointer<ProfileEditor> m_profileEditor;
};

// The sensor ramp's preview: the four corners joined by straight lines, the "Now" rule in orange
// with its label above the plot, "rpm" and the unit on the axes.
class RampPreview final : public QWidget
{
    Q_OBJECT
public:
    explicit RampPreview(QWidget* parent = nullptr);
    void render(const SensorPaneModel& pane);
    const SensorPaneModel& model() const { return m_pane; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SensorPaneModel m_pane;
};

} // namespace tavelin
