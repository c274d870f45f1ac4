#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "app/model/CoolingProfile.h"
#include "app/model/Fan.h"
#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"
#include "ui/editors/PercentChartModel.h"
#include "ui/editors/PercentCurveOps.h"
#include "ui/editors/ProfileEditorModel.h"
#include "ui/editors/ProfileTuning.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;
class QToolButton;

namespace tavelin {

class PercentCurveChart;
class TitledStepper;

// The cooling-profile editor for one fan: the curve tabs with Add Sensor and Template, the active
// curve's controls, its percent chart and points toolbar, then the tuning and target panel. It
// edits the host's profile draft in place and says so through profileChanged(); the host reads
// profile() and owns saving, validating and applying. It reads the machine only through what the
// host sets (live sensors, unit, chassis flag, the fan's range). Each time it comes on screen an
// empty draft takes the balanced curves and the first curve is selected.
class ProfileEditor final : public QWidget
{
    Q_OBJECT
public:
    explicit ProfileEditor(QWidget* parent = nullptr);

    // The host's draft; the selection survives when the selected curve is still there.
    void setProfile(const CoolingProfile& profile);
    const CoolingProfile& profile() const { return m_editor.profile; }
    void setFan(const Fan& fan);
    void setUnit(TemperatureUnit unit);
    void setLiveSensors(const std::vector<Sensor>& sensors);
    void setHasChassisSensors(bool hasChassisSensors);

    const ProfileEditorModel& editorModel() const { return m_editor; }
    PercentCurveChart* chart() const { return m_chart; }

signals:
    // The user changed the draft (never sent for the host's own setProfile).
    void profileChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildCurvesPanel(QWidget* panel);
    void buildToolbar(QWidget* parent, QHBoxLayout* row);
    void buildTuningPanel(QWidget* panel);
    // Runs an edit of the editor's state, reports a changed draft and redraws.
    void edit(const std::function<void(ProfileEditorModel&)>& change);
    void render();
    void renderTabs(const CurvesPanelModel& model);
    void renderActiveCurve(const CurvesPanelModel& model);
    void renderToolbar();
    void renderTuning();
    void fillAddSensorMenu();
    void fillTemplateMenu();

    ProfileEditorModel m_editor;
    Fan m_fan;
    TemperatureUnit m_unit = TemperatureUnit::celsius;
    std::vector<Sensor> m_sensors;
    bool m_hasChassisSensors = false;

    CurvesPanelModel m_curves;
    PointsToolbarModel m_toolbar;
    TuningModel m_tuning;

    // Curves panel.
    QWidget* m_tabsRow = nullptr;
    QHBoxLayout* m_tabsLayout = nullptr;
    std::vector<QAbstractButton*> m_tabs;
    std::vector<CurveTabModel> m_tabModels;
    QToolButton* m_addSensor = nullptr;
    QMenu* m_addSensorMenu = nullptr;
    QPushButton* m_template = nullptr;
    QMenu* m_templateMenu = nullptr;
    QWidget* m_activeControls = nullptr;
    QCheckBox* m_curveEnabled = nullptr;
    QComboBox* m_sensor = nullptr;
    std::vector<SensorOption> m_sensorOptions;
    QComboBox* m_source = nullptr;
    QToolButton* m_removeCurve = nullptr;
    QLabel* m_chassisNote = nullptr;
    PercentCurveChart* m_chart = nullptr;
    QWidget* m_toolbarRow = nullptr;
    QWidget* m_noSelection = nullptr;
    QPushButton* m_selectFirst = nullptr;
    QLabel* m_addHint = nullptr;
    QWidget* m_selection = nullptr;
    QToolButton* m_previousPoint = nullptr;
    QLabel* m_pointPosition = nullptr;
    QToolButton* m_nextPoint = nullptr;
    TitledStepper* m_pointTemp = nullptr;
    TitledStepper* m_pointPercent = nullptr;
    QToolButton* m_addPoint = nullptr;
    QToolButton* m_removePoint = nullptr;

    // Tuning panel.
    QLabel* m_responseText = nullptr;
    QSlider* m_response = nullptr;
    QLabel* m_floorText = nullptr;
    QSlider* m_floor = nullptr;
    QCheckBox* m_autoAtIdle = nullptr;
    QWidget* m_cappedWarning = nullptr;
    QCheckBox* m_targetToggle = nullptr;
    QWidget* m_targetRow = nullptr;
    QComboBox* m_targetSensor = nullptr;
    std::vector<SensorOption> m_targetSensorOptions;
    TitledStepper* m_targetTemp = nullptr;
    QLabel* m_band = nullptr;
};

} // namespace tavelin
