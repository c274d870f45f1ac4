/*
 * Holds the editing rules for a fan profile draft and turns the draft into display data for the
 * curves panel. The edit methods change the profile in place and keep a selected curve and point
 * by id, so a selection does not depend on positions in the curve list. Point edits find their
 * curve through activeCurve(), while the curve edits take an index and ignore one that is out of
 * range. The free functions below only read: curvesPanelModel() combines the draft, the live
 * sensors and the unit into a fresh panel description, so it has to be called again after an edit.
 */
#include "ui/editors/ProfileEditorModel.h"

#include <algorithm>
#include <set>

#include "ui/editors/PercentCurveOps.h"

namespace tavelin {

namespace {

bool isChassisSensor(const std::string& sensorID)
{
    return CoolingProfile::chassisSensorIDs().contains(sensorID);
}

std::optional<Uuid> firstPointID(const SensorCurve& curve)
{
    return curve.points.empty() ? std::nullopt : std::optional<Uuid>(curve.points.front().id);
}

} // namespace

// Fills an empty draft with the balanced curves but leaves its name and its other settings alone.
// The selection then moves to the first curve even if another one was selected before.
void ProfileEditorModel::appear()
{
    if (profile.curves.empty())
        profile.curves = CoolingProfile::balanced().duplicated(profile.name).curves;
    selectFirstCurve();
}

// Falls back to 0 when nothing is selected or the selected id is no longer in the list. An empty
// list also gives 0, so the result may be used as an index only after checking that a curve
// exists, as activeCurve() does.
std::size_t ProfileEditorModel::activeCurveIndex() const
{
    if (!selectedCurveID)
        return 0;
    const auto found = std::find_if(profile.curves.begin(), profile.curves.end(),
                                    [&](const SensorCurve& curve) { return curve.id == *selectedCurveID; });
    return found == profile.curves.end() ? 0 : static_cast<std::size_t>(found - profile.curves.begin());
}

SensorCurve* ProfileEditorModel::activeCurve()
{
    return hasActiveCurve() ? &profile.curves[activeCurveIndex()] : nullptr;
}

const SensorCurve* ProfileEditorModel::activeCurve() const
{
    return hasActiveCurve() ? &profile.curves[activeCurveIndex()] : nullptr;
}

void ProfileEditorModel::selectFirstCurve()
{
    // With no curves left, both ids are cleared so that neither refers to a removed item.
    if (profile.curves.empty()) {
        selectedCurveID.reset();
        selectedPointID.reset();
        return;
    }
    selectCurve(0);
}

void ProfileEditorModel::selectCurve(std::size_t index)
{
    if (index >= profile.curves.size())
        return;
    selectedCurveID = profile.curves[index].id;
    // The point selection belongs to the curve, so it moves along with it; a curve without points
    // leaves no point selected.
    selectedPointID = firstPointID(profile.curves[index]);
}

// Appends a curve with three starting points and selects it. There is no check against maxCurves
// here: curvesPanelModel() applies that limit by offering no sensors once it is reached.
void ProfileEditorModel::addCurve(const Sensor& sensor)
{
    const bool chassis = isChassisSensor(sensor.id);
    struct Start
    {
        double temp;
        double percent;
    };
    // Chassis curves work in a much lower range: they reach 100 percent at 42, where the other set
    // has not yet left its 0 percent point at 45. Both arrays need the same length, because the
    // conditional in the loop below must yield a single array type.
    static constexpr Start chassisPoints[] = {{28, 0}, {34, 45}, {42, 100}};
    static constexpr Start otherPoints[] = {{45, 0}, {65, 40}, {85, 100}};
    SensorCurve curve;
    curve.name = sensor.name;
    curve.sensorID = sensor.id;
    for (const Start& start : chassis ? chassisPoints : otherPoints) {
        PercentCurvePoint point;
        point.temp = start.temp;
        point.percent = start.percent;
        curve.points.push_back(point);
    }
    curve.enabled = true;
    curve.optionalOnHardware = chassis;
    profile.curves.push_back(std::move(curve));
    selectCurve(profile.curves.size() - 1);
}

void ProfileEditorModel::applyTemplate(const std::string& title, const CoolingProfile& builtIn)
{
    // The argument is built before the assignment, so the draft's own name survives the
    // replacement of everything else. The template title is used only for an unnamed draft.
    profile = builtIn.duplicated(profile.name.empty() ? title : profile.name);
    selectFirstCurve();
}

void ProfileEditorModel::changeSensor(std::size_t index,
                                      const std::string& sensorID,
                                      const std::vector<Sensor>& liveSensors)
{
    if (index >= profile.curves.size())
        return;
    SensorCurve& curve = profile.curves[index];
    curve.sensorID = sensorID;
    // The name follows the sensor only when it is among the live ones; otherwise the curve keeps
    // its previous name while the id still changes.
    if (const Sensor* sensor = findSensor(liveSensors, sensorID))
        curve.name = sensorID == "chip.max" ? "Chip" : sensor->name;
    curve.optionalOnHardware = isChassisSensor(sensorID);
}

void ProfileEditorModel::setCurveEnabled(std::size_t index, bool enabled)
{
    if (index < profile.curves.size())
        profile.curves[index].enabled = enabled;
}

void ProfileEditorModel::setChipFilter(std::size_t index, ChipSensorFilter filter)
{
    if (index < profile.curves.size())
        profile.curves[index].chipFilter = filter;
}

void ProfileEditorModel::removeCurve(std::size_t index)
{
    if (index >= profile.curves.size())
        return;
    profile.curves.erase(profile.curves.begin() + static_cast<std::ptrdiff_t>(index));
    // Selection returns to the first curve whichever one was removed, or is cleared if that was
    // the last.
    selectFirstCurve();
}

void ProfileEditorModel::setSelectedPointTemp(double temp)
{
    if (SensorCurve* curve = activeCurve(); curve && selectedPointID)
        PercentCurveOps::setPointTemp(*curve, *selectedPointID, temp);
}

void ProfileEditorModel::setSelectedPointPercent(double percent)
{
    if (SensorCurve* curve = activeCurve(); curve && selectedPointID)
        PercentCurveOps::setPointPercent(*curve, *selectedPointID, percent);
}

void ProfileEditorModel::addPointInLargestGap()
{
    // The new point becomes the selected one; if no point was added, the previous selection stays.
    if (SensorCurve* curve = activeCurve())
        if (const auto added = PercentCurveOps::addPointInLargestGap(*curve))
            selectedPointID = added;
}

void ProfileEditorModel::removeSelectedPoint()
{
    if (SensorCurve* curve = activeCurve())
        PercentCurveOps::removeSelectedPoint(*curve, selectedPointID);
}

// Leaves out sensors of the group "other" and those a curve already uses, and keeps the order of
// the live list.
std::vector<Sensor> availableSensorsToAdd(const CoolingProfile& profile, const std::vector<Sensor>& liveSensors)
{
    std::set<std::string> used;
    for (const SensorCurve& curve : profile.curves)
        used.insert(curve.sensorID);
    std::vector<Sensor> available;
    for (const Sensor& sensor : liveSensors)
        if (sensor.group != SensorGroup::other && !used.contains(sensor.id))
            available.push_back(sensor);
    return available;
}

// Tries the candidate ids in order and returns the first live reading, or nothing if none is
// present. For example, a "chip.max" curve set to gpuOnly, with no "gpu.max" but "gpu.avg" at 61,
// gives 61.
std::optional<double> currentTempFor(const SensorCurve& curve, const std::vector<Sensor>& liveSensors)
{
    std::vector<const char*> tried;
    if (curve.sensorID == "chip.max") {
        // A curve with no stored filter counts as both.
        switch (curve.chipFilter.value_or(ChipSensorFilter::both)) {
        case ChipSensorFilter::cpuOnly:
            tried = {"cpu.max", "cpu.avg"};
            break;
        case ChipSensorFilter::gpuOnly:
            tried = {"gpu.max", "gpu.avg"};
            break;
        case ChipSensorFilter::both:
            tried = {"chip.max", "cpu.max", "cpu.avg"};
            break;
        }
    } else {
        tried = {curve.sensorID.c_str()};
    }
    for (const char* id : tried)
        if (const Sensor* sensor = findSensor(liveSensors, id))
            return sensor->value;
    return std::nullopt;
}

Tint curveTint(std::size_t index)
{
    static constexpr Tint palette[] = {Tint::accent, Tint::teal, Tint::orange, Tint::purple};
    // Colours repeat after four curves, so index 5 gives 5 % 4 = 1, teal. They follow position, so
    // removing a curve shifts the colours of those after it.
    return palette[index % 4];
}

std::vector<ProfileTemplate> profileTemplates(bool hasChassisSensors)
{
    // The entries point at the built-in profiles; applyTemplate() makes the copy that becomes the
    // draft.
    std::vector<ProfileTemplate> templates = {{"Quiet", &CoolingProfile::quiet()},
                                              {"Balanced", &CoolingProfile::balanced()}};
    if (hasChassisSensors)
        templates.push_back({"Cool Chassis", &CoolingProfile::coolChassis()});
    templates.push_back({"Performance", &CoolingProfile::performance()});
    return templates;
}

CurvesPanelModel curvesPanelModel(const ProfileEditorModel& editor,
                                  const std::vector<Sensor>& liveSensors,
                                  TemperatureUnit unit,
                                  bool hasChassisSensors)
{
    const CoolingProfile& profile = editor.profile;
    CurvesPanelModel model;
    const std::size_t active = editor.activeCurveIndex();
    for (std::size_t i = 0; i < profile.curves.size(); ++i)
        model.tabs.push_back(
            {profile.curves[i].id, profile.curves[i].name, curveTint(i), profile.curves[i].enabled, i == active});
    model.showAddSensor = profile.curves.size() < ProfileEditorModel::maxCurves;
    if (model.showAddSensor)
        for (const Sensor& sensor : availableSensorsToAdd(profile, liveSensors))
            model.addSensorItems.push_back({sensor.id, sensor.name});
    model.addSensorEnabled = !model.addSensorItems.empty();
    for (const ProfileTemplate& item : profileTemplates(hasChassisSensors))
        model.templateTitles.push_back(item.title);

    const SensorCurve* curve = editor.activeCurve();
    // Without a curve the tabs, add menu and templates are still filled in, and the remaining
    // fields keep their defaults.
    if (curve == nullptr)
        return model;
    model.hasActiveCurve = true;
    model.activeIndex = active;
    model.curveEnabled = curve->enabled;
    for (const Sensor& sensor : liveSensors) {
        if (sensor.group == SensorGroup::other)
            continue;
        // The size is read before the push, so it equals the position this sensor is about to
        // take.
        if (sensor.id == curve->sensorID)
            model.sensorIndex = static_cast<int>(model.sensorOptions.size());
        model.sensorOptions.push_back({sensor.id, sensor.name + " (" + format(unit, sensor.value) + ")"});
    }
    // The curve's sensor was not listed, so an extra entry is appended to keep the choice visible.
    // With three options already present it becomes index 3, labelled by the curve's name, or by
    // the sensor id if the name is empty.
    if (model.sensorIndex < 0) {
        model.sensorIndex = static_cast<int>(model.sensorOptions.size());
        const std::string& name = curve->name.empty() ? curve->sensorID : curve->name;
        model.sensorOptions.push_back({curve->sensorID, name + profileEditorText::noReading});
    }
    model.showSource = curve->sensorID == "chip.max";
    const ChipSensorFilter filter = curve->chipFilter.value_or(ChipSensorFilter::both);
    // This is a position in allChipSensorFilters, so whoever shows the choices must list them in
    // that same order.
    model.sourceIndex = static_cast<int>(std::find(allChipSensorFilters.begin(), allChipSensorFilters.end(), filter) -
                                         allChipSensorFilters.begin());
    // Removal is offered only while another curve would remain.
    model.showRemove = profile.curves.size() >= 2;
    model.showChassisNote = isChassisSensor(curve->sensorID);
    return model;
}

} // namespace tavelin
