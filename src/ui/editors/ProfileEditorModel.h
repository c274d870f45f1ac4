#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/model/CoolingProfile.h"
#include "app/model/Sensor.h"
#include "app/model/TemperatureUnit.h"
#include "platform/Uuid.h"
#include "ui/style/Tint.h"

namespace tavelin {

// The cooling-profile editor's state: the host's profile draft, which it edits in place, and the
// editor's own selection and gesture state (lost when the editor goes). The editor never
// validates, saves or applies; turning the draft into a mode is the host's business. Every
// operation aimed at a curve position that no longer exists does nothing. Qt-free.
class ProfileEditorModel
{
public:
    // The editor adds curves only while the draft holds fewer than this; a stored draft with more
    // is shown and edited as it is.
    static constexpr std::size_t maxCurves = 4;

    CoolingProfile profile;
    std::optional<Uuid> selectedCurveID;
    std::optional<Uuid> selectedPointID;
    // The chart's gesture (PercentChartGesture.h).
    std::optional<Uuid> draggingPointID;
    bool gestureStarted = false;

    // Each time the editor comes on screen: an empty draft takes the balanced profile's curves
    // (fresh ids; every other field kept), and the first curve and its first point are selected.
    void appear();

    // The curve whose tab is active: the first with the selected id, else 0 (also for no curves,
    // so check hasActiveCurve() before indexing).
    std::size_t activeCurveIndex() const;
    bool hasActiveCurve() const { return activeCurveIndex() < profile.curves.size(); }
    SensorCurve* activeCurve();
    const SensorCurve* activeCurve() const;

    // A tab click: that curve and its first stored point.
    void selectCurve(std::size_t index);
    // A new curve for a sensor with the starting points of its kind (chassis or other), selected.
    void addCurve(const Sensor& sensor);
    // Replaces the whole draft with a copy of a built-in profile, keeping only the draft's name
    // (the template's title when the name is empty), and selects its first curve.
    void applyTemplate(const std::string& title, const CoolingProfile& builtIn);
    // The curve reads another sensor: renamed after it when it is live ("Chip" for "chip.max"),
    // optional on hardware exactly for the chassis sensors; points and filter untouched.
    void changeSensor(std::size_t index, const std::string& sensorID, const std::vector<Sensor>& liveSensors);
    void setCurveEnabled(std::size_t index, bool enabled);
    void setChipFilter(std::size_t index, ChipSensorFilter filter);
    // Removes a curve and selects the first remaining one.
    void removeCurve(std::size_t index);

    // The points toolbar on the active curve (PercentCurveOps.h).
    void setSelectedPointTemp(double temp);
    void setSelectedPointPercent(double percent);
    void addPointInLargestGap();
    void removeSelectedPoint();

private:
    void selectFirstCurve();
};

// Sensors a new curve may read: live, not raw SMC keys (`other`), not read by any curve yet.
std::vector<Sensor> availableSensorsToAdd(const CoolingProfile& profile, const std::vector<Sensor>& liveSensors);

// The current reading of a curve's input, °C: for "chip.max" the first live one of the sensors its
// filter stands for; otherwise its own sensor.
std::optional<double> currentTempFor(const SensorCurve& curve, const std::vector<Sensor>& liveSensors);

// Curve colours by position: accent, teal, orange, purple, then again from the accent.
Tint curveTint(std::size_t index);

// A template of the Template menu.
struct ProfileTemplate
{
    std::string title;
    const CoolingProfile* profile = nullptr;
};
// "Quiet", "Balanced", "Cool Chassis" (only with chassis sensors), "Performance".
std::vector<ProfileTemplate> profileTemplates(bool hasChassisSensors);

// One entry of a sensor picker.
struct SensorOption
{
    std::string id;
    std::string text;
    bool operator==(const SensorOption&) const = default;
};

struct CurveTabModel
{
    Uuid id;
    std::string name;
    Tint tint = Tint::accent;
    bool enabled = true;
    bool active = false;
    bool operator==(const CurveTabModel&) const = default;
};

// The curve header and the controls of the active curve.
struct CurvesPanelModel
{
    std::vector<CurveTabModel> tabs;
    bool showAddSensor = false;
    bool addSensorEnabled = false;
    std::vector<SensorOption> addSensorItems;
    std::vector<std::string> templateTitles;

    bool hasActiveCurve = false;
    std::size_t activeIndex = 0;
    bool curveEnabled = false;
    // Every live sensor but raw SMC keys, "<name> (<value>)"; a curve whose sensor is not among them
    // (gone from this machine, or not read yet) adds its own after them, "<curve name> (no reading)",
    // so the picker still shows what the curve reads.
    std::vector<SensorOption> sensorOptions;
    int sensorIndex = -1;
    bool showSource = false;
    // Position in allChipSensorFilters; an absent filter shows as "CPU & GPU".
    int sourceIndex = 0;
    bool showRemove = false;
    bool showChassisNote = false;

    bool operator==(const CurvesPanelModel&) const = default;
};

CurvesPanelModel curvesPanelModel(const ProfileEditorModel& editor,
                                  const std::vector<Sensor>& liveSensors,
                                  TemperatureUnit unit,
                                  bool hasChassisSensors);

namespace profileEditorText {
// After the name of a curve's sensor that gives no reading on this machine.
inline constexpr const char* noReading = " (no reading)";
inline constexpr const char* addSensor = "Add Sensor";
inline constexpr const char* addSensorHelp = "Add another sensor curve (max 4)";
inline constexpr const char* templateTitle = "Template";
inline constexpr const char* templateHelp = "Replace draft curves with a built-in starting point";
inline constexpr const char* enabled = "Enabled";
inline constexpr const char* removeCurveHelp = "Remove this sensor curve";
inline constexpr const char* chassisNote =
    "Chassis sensors are internal proximity proxies, not measured surface temperatures.";
} // namespace profileEditorText

} // namespace tavelin
