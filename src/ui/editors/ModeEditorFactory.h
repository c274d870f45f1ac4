#pragma once

#include "ui/editors/EmbeddedEditorInput.h"

#include <QWidget>

#include <functional>
#include <vector>

namespace tavelin {

class ControllerBridge;

// The two editors the fan mode editor embeds, the RPM-curve editor ("RPM Curve" pane) and the
// cooling-profile editor ("Profile (%)" pane), are made through this factory so that they are
// built and registered on their own. Until a maker is set, each pane shows a quiet placeholder.
//
// An embedded editor draws what its host renders and hands every edit back through the writer the
// host set; it never holds on to an edit the host did not render back, never applies or saves, and
// calls no controller operation (it may read the controller through the bridge it was made with).
// Its view state (selection, a drag in progress) lasts as long as the widget: the host makes a
// fresh one each time its pane is shown.

class EmbeddedCurveEditor : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    using PointsWriter = std::function<void(std::vector<CurvePoint>)>;

    virtual void render(const CurveEditorInput& input) = 0;
    void setPointsWriter(PointsWriter write) { m_write = std::move(write); }

protected:
    // The editor's edit: the whole new point list, in the user's order.
    void writePoints(std::vector<CurvePoint> points) const
    {
        if (m_write)
            m_write(std::move(points));
    }

private:
    PointsWriter m_write;
};

class EmbeddedProfileEditor : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    using ProfileWriter = std::function<void(CoolingProfile)>;

    virtual void render(const ProfileEditorInput& input) = 0;
    void setProfileWriter(ProfileWriter write) { m_write = std::move(write); }

protected:
    void writeProfile(CoolingProfile profile) const
    {
        if (m_write)
            m_write(std::move(profile));
    }

private:
    ProfileWriter m_write;
};

using CurveEditorMaker = EmbeddedCurveEditor* (*)(ControllerBridge& bridge, QWidget* parent);
using ProfileEditorMaker = EmbeddedProfileEditor* (*)(ControllerBridge& bridge, QWidget* parent);

// Set once at start-up, before the first sheet opens (null puts the placeholder back).
void setCurveEditorMaker(CurveEditorMaker maker);
void setProfileEditorMaker(ProfileEditorMaker maker);

// The registered editor, or the placeholder ("curveEditorPlaceholder", "profileEditorPlaceholder").
EmbeddedCurveEditor* makeCurveEditor(ControllerBridge& bridge, QWidget* parent);
EmbeddedProfileEditor* makeProfileEditor(ControllerBridge& bridge, QWidget* parent);

} // namespace tavelin
