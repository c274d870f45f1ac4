#include "ui/editors/PresetFanEditorHost.h"

#include <cmath>
#include <string>

#include <QBoxLayout>
#include <QLabel>

#include "ui/common/CardBackground.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

// The kind as the mode picker names it, and the mode's own figures in a line.
QString kindTitle(const FanMode& mode)
{
    if (mode.as<FanMode::Profile>())
        return QStringLiteral("Profile (%)");
    if (mode.as<FanMode::Constant>())
        return QStringLiteral("Fixed RPM");
    if (mode.as<FanMode::Sensor>())
        return QStringLiteral("Sensor Ramp");
    if (mode.as<FanMode::Curve>())
        return QStringLiteral("RPM Curve");
    return QStringLiteral("Auto");
}

QString wholeNumber(double value)
{
    return std::isfinite(value) ? QString::number(std::trunc(value), 'f', 0) : QStringLiteral("—");
}

QString summary(const FanMode& mode)
{
    if (const auto* profile = mode.as<FanMode::Profile>())
        return qText(profile->profile.name);
    if (const auto* constant = mode.as<FanMode::Constant>())
        return wholeNumber(constant->rpm) + QStringLiteral(" rpm");
    if (const auto* sensor = mode.as<FanMode::Sensor>())
        return qText(sensor->sensorID) + QStringLiteral(" · ") + wholeNumber(sensor->startTemp) + QStringLiteral("–") +
               wholeNumber(sensor->maxTemp) + QStringLiteral("°C");
    if (const auto* curve = mode.as<FanMode::Curve>())
        return qText(curve->sensorID) + QStringLiteral(" · ") + QString::number(curve->points.size()) +
               QStringLiteral(" points");
    return QStringLiteral("macOS controls the fan automatically, as if Tavelin weren't running.");
}

} // namespace

// Until the fan mode editor is hosted here, the sheet shows the mode it would save, read-only.
PresetFanEditor makePresetFanEditor(ControllerBridge& /*bridge*/,
                                    const Fan& /*fan*/,
                                    const FanMode& mode,
                                    std::function<void(FanMode)> /*onEdit*/,
                                    QWidget* parent)
{
    auto* surface = new InsetSurface(14, 10, parent);
    surface->setObjectName(QStringLiteral("presetModeEditor"));
    auto* kind = makeStyledLabel("presetModeKind", {}, theme::TextStyle::headline, Tint::primary, surface);
    auto* detail = makeStyledLabel("presetModeSummary", {}, theme::TextStyle::callout, Tint::secondary, surface);
    detail->setWordWrap(true);
    surface->contentLayout()->setSpacing(4);
    surface->contentLayout()->addWidget(kind);
    surface->contentLayout()->addWidget(detail);
    PresetFanEditor editor{surface, [kind, detail](const FanMode& shown) {
                               setTextIfChanged(kind, kindTitle(shown));
                               setTextIfChanged(detail, summary(shown));
                           }};
    editor.render(mode);
    return editor;
}

} // namespace tavelin
