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

class ControllerBridge;
class EmbeddedCurveEditor;
class EmbeddedProfileEditor;
class RampPreview;
class SegmentedControl;
class TemperatureStepper;

// Chooses and shapes one fan's mode: the kind picker ("Auto" … "RPM Curve") and below it the pane
// of the draft's kind. It draws a FanModeEditorModel and hands every user edit to onEdit; it
// never changes the draft itself, applies nothing and calls no controller operation. The "RPM
// Curve" and "Profile (%)" panes embed the editors of ModeEditorFactory.h, made afresh each time
// their pane is shown (the bridge is only passed on to them).
class FanModeEditor final : public QWidget
{
    Q_OBJECT
public:
    explicit FanModeEditor(ControllerBridge& bridge, QWidget* parent = nullptr);

    void render(const FanModeEditorModel& model);
    void onEdit(std::function<void(const ModeDraftEdit&)> edit) { m_edit = std::move(edit); }

    SegmentedControl* kindPicker() const { return m_kinds; }
    QWidget* pane(ModeDraft::Kind kind) const;
    RampPreview* rampPreview() const { return m_preview; }

private:
    QWidget* buildAutomaticPane();
    QWidget* buildConstantPane();
    QWidget* buildSensorPane();
    QWidget* buildCurvePane();
    QWidget* buildProfilePane();
    void showKind(ModeDraft::Kind kind);
    void renderConstant(const ConstantPaneModel& pane);
    void renderSensors(QComboBox* picker, const std::vector<SensorChoice>& sensors, std::optional<std::size_t> selected);
    void commitRPMField();
    void edit(const ModeDraftEdit& change) const;

    ControllerBridge& m_bridge;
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
    TemperatureStepper* m_start = nullptr;
    TemperatureStepper* m_top = nullptr;
    RampPreview* m_preview = nullptr;
    // RPM curve.
    QComboBox* m_curveSensor = nullptr;
    QWidget* m_curveSlot = nullptr;
    QPointer<EmbeddedCurveEditor> m_curveEditor;
    QCheckBox* m_handOff = nullptr;
    QLabel* m_explanation = nullptr;
    // Profile.
    QPointer<EmbeddedProfileEditor> m_profileEditor;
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
