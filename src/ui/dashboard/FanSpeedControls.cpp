/*
 * Draws where a fan's speed lies in its range and lets the user choose a fixed speed.
 * RPMRangeBar::render() stores the model and updates the labels, then notifies the inner bar,
 * which reads the model back from its owner and computes its marks at each paint, so a new width
 * needs no new render(). ManualSpeedSlider turns the slider's signals into committed(), holding a
 * dragged value back until release. Its own render() blocks those signals, so displaying a speed
 * does not request it.
 */
#include "ui/dashboard/FanSpeedControls.h"

#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QSlider>

#include <climits>
#include <cmath>

namespace tavelin {

namespace {

// A slider position: whole rpm, within what an int holds.
int sliderPosition(double rpm)
{
    if (!std::isfinite(rpm))
        return 0;
    // Clamped while still a double, because casting an out-of-range value is undefined. Staying
    // within half of the int range leaves room for the low + 1 in render().
    return static_cast<int>(std::clamp(std::round(rpm), double {INT_MIN / 2}, double {INT_MAX / 2}));
}

} // namespace

// Paints the track and its marks from the owner's model and keeps no copy, so the owner must store
// a new model before calling modelChanged().
class RPMRangeBar::Bar final : public QWidget
{
public:
    // Runs inside the owner's initialiser list, before the owner's model is constructed, so it may
    // only keep the pointer.
    explicit Bar(RPMRangeBar* owner)
        : QWidget(owner)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("rpmRangeBarTrack"));
        setFixedHeight(10);
    }

    void modelChanged()
    {
        // The 4 extra pixels make room above the track for the target's marker.
        setFixedHeight(m_owner->model().target ? 14 : 10);
        const RPMRangeBarModel& model = m_owner->model();
        // One help text for the bar: the target's and the peak's, whichever are shown.
        QString help = qText(model.targetHelp);
        if (!model.peakHelp.empty())
            help += (help.isEmpty() ? QString() : QStringLiteral("\n")) + qText(model.peakHelp);
        setToolTip(help.toHtmlEscaped());
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const RPMRangeBarModel& model = m_owner->model();
        const RPMRangeBarGeometry geometry = rpmRangeBarGeometry(model, width());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The track is 6 high with 2 pixels below it. Its top is at 2 in a widget 10 high and at 6
        // in one 14 high, which clears the marker's tip at 5.
        const qreal barTop = height() - 2 - 6;
        const auto capsule = [&](qreal x, qreal w, const QColor& colour) {
            painter.setBrush(colour);
            painter.drawRoundedRect(QRectF(x, barTop, w, 6), 3, 3);
        };
        capsule(0, width(), theme::tintColor(Tint::primary, palette(), 0.10));
        if (geometry.fillWidth > 0)
            capsule(0, geometry.fillWidth, theme::tintColor(Tint::accent, palette(), geometry.fillOpacity));
        // Painted after the fill so that the tick stays visible where they overlap. It extends 2
        // pixels above and below the track.
        if (geometry.peakX) {
            painter.setBrush(theme::tintColor(Tint::primary, palette(), 0.45));
            painter.drawRect(QRectF(*geometry.peakX, barTop - 2, 2, 10));
        }
        if (geometry.targetX) {
            // A small downward triangle above the bar.
            const qreal x = *geometry.targetX;
            // The width of 7 must match the offsets in rpmRangeBarGeometry(): the tip, 3.5 from
            // the left edge, is what points at the target.
            QPainterPath marker;
            marker.moveTo(x, 0);
            marker.lineTo(x + 7, 0);
            marker.lineTo(x + 3.5, 5);
            marker.closeSubpath();
            painter.setBrush(theme::tintColor(Tint::accent, palette()));
            painter.drawPath(marker);
        }
    }

private:
    RPMRangeBar* m_owner;
};

RPMRangeBar::RPMRangeBar(QWidget* parent)
    : QWidget(parent)
    , m_bar(new Bar(this))
    , m_min(makeStyledLabel("rangeMin", {}, theme::TextStyle::caption2, Tint::secondary, this))
    , m_peak(makeStyledLabel("rangePeak", {}, theme::TextStyle::caption2, Tint::secondary, this))
    , m_max(makeStyledLabel("rangeMax", {}, theme::TextStyle::caption2, Tint::secondary, this))
{
    setObjectName(QStringLiteral("rpmRangeBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(m_bar);
    auto* limits = new QHBoxLayout;
    limits->setContentsMargins(0, 0, 0, 0);
    limits->addWidget(m_min);
    // Equal stretches on both sides keep the peak between the two limits.
    limits->addStretch(1);
    limits->addWidget(m_peak);
    limits->addStretch(1);
    limits->addWidget(m_max);
    column->addLayout(limits);
    // The peak reads a step quieter than the limits.
    followPalette(m_peak, [](QWidget& widget, const QPalette& inherited) {
        QPalette palette = widget.palette();
        palette.setColor(QPalette::WindowText, theme::tintColor(Tint::secondary, inherited, 0.7));
        widget.setPalette(palette);
    });
    m_peak->setVisible(false);
}

void RPMRangeBar::render(const RPMRangeBarModel& model)
{
    // The flag lets the first call through even when its model equals the default one.
    if (m_rendered && model == m_model)
        return;
    m_rendered = true;
    m_model = model;
    setTextIfChanged(m_min, qText(model.minText));
    setTextIfChanged(m_max, qText(model.maxText));
    setTextIfChanged(m_peak, model.peakText ? qText(*model.peakText) : QString());
    m_peak->setVisible(model.peakText.has_value());
    // Comes after m_model is set, since the bar reads the model from here.
    m_bar->modelChanged();
}

ManualSpeedSlider::ManualSpeedSlider(QWidget* parent)
    : QWidget(parent)
    , m_slider(new QSlider(Qt::Horizontal, this))
    , m_value(makeStyledLabel("manualSpeedValue", {}, theme::TextStyle::caption, Tint::secondary, this))
{
    setObjectName(QStringLiteral("manualSpeedSlider"));
    setMinimumHeight(22);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(makeSymbolLabel(QStringLiteral("tortoise"), Tint::secondary, 14, this));
    m_slider->setObjectName(QStringLiteral("manualSpeed"));
    m_slider->setSingleStep(50);
    m_slider->setPageStep(500);
    row->addWidget(m_slider, 1);
    row->addWidget(makeSymbolLabel(QStringLiteral("hare"), Tint::secondary, 14, this));
    m_value->setFixedWidth(60);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_value);

    // The slider moves in single rpm, so its value is rounded here: at 2430 the label and the
    // request say 2450. While the handle is held the value is only remembered; otherwise it is
    // sent at once.
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        const double chosen = rounded(value);
        if (m_slider->isSliderDown()) {
            m_dragging = chosen;
            showValue(chosen);
            return;
        }
        showValue(chosen);
        emit committed(chosen);
    });
    connect(m_slider, &QSlider::sliderReleased, this, [this] {
        if (!m_dragging)
            return;
        const double chosen = *m_dragging;
        // Cleared before the signal, so that a render() triggered by a receiver is not skipped as
        // if the drag were still going on.
        m_dragging.reset();
        emit committed(chosen);
    });
}

double ManualSpeedSlider::rounded(double rpm)
{
    // 2425 / 50 is 48.5, which rounds to 49 and gives 2450.
    return std::round(rpm / 50) * 50;
}

void ManualSpeedSlider::render(const std::string& fanName, double minRPM, double maxRPM, double rpm)
{
    m_rpm = rpm;
    m_slider->setAccessibleName(qText(fanName + " target speed"));
    // Moving the handle now would pull it away from the user. The accessible name above is still
    // updated.
    if (m_dragging)
        return;
    // Without this, setRange() and setValue() could emit valueChanged and send the displayed speed
    // back as a user's choice.
    const QSignalBlocker blocker(m_slider);
    const int low = sliderPosition(minRPM);
    // The range is set before the value, which QSlider limits to the current range. The upper end
    // is at least one above the lower, so equal or reversed limits still give a range.
    m_slider->setRange(low, std::max(sliderPosition(maxRPM), low + 1));
    m_slider->setValue(sliderPosition(rpm));
    // Needed because the blocked signal cannot update the label. The speed is shown unrounded
    // here: a mode set to 2430 reads "2430 rpm".
    showValue(rpm);
}

void ManualSpeedSlider::showValue(double rpm)
{
    // The bound keeps the cast to an integer in range; anything else shows a dash.
    const QString text = std::isfinite(rpm) && std::fabs(rpm) < 1e15
                             ? QString::number(static_cast<qlonglong>(std::trunc(rpm))) + QStringLiteral(" rpm")
                             : QStringLiteral("—");
    setTextIfChanged(m_value, text);
}

} // namespace tavelin
