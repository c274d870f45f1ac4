#pragma once

#include "ui/dashboard/FanCardModel.h"

#include <QWidget>

#include <optional>

class QLabel;
class QSlider;

namespace tavelin {

// Where a fan's speed sits in its range: the bar with its fill, the requested target's marker
// above it and the recorded peak's tick, then (with limits) the row "min rpm · Peak … · max rpm".
class RPMRangeBar final : public QWidget
{
    Q_OBJECT
public:
    explicit RPMRangeBar(QWidget* parent = nullptr);

    void render(const RPMRangeBarModel& model);
    const RPMRangeBarModel& model() const { return m_model; }

private:
    class Bar;
    Bar* m_bar;
    QLabel* m_min;
    QLabel* m_peak;
    QLabel* m_max;
    RPMRangeBarModel m_model;
    bool m_rendered = false;
};

// Sets the speed of a fan in fixed-speed mode. A drag shows its value rounded to 50 rpm and sends
// nothing until the slider is released, then asks once (committed()); a release without a move
// asks nothing. A keyboard step (arrows 50 rpm, Page Up/Down 500 rpm) or a click on the track has
// no release to wait for: each one asks at once, rounded the same way.
class ManualSpeedSlider final : public QWidget
{
    Q_OBJECT
public:
    explicit ManualSpeedSlider(QWidget* parent = nullptr);

    // The fan's limits and the speed of its fixed mode; a drag in progress is left alone.
    void render(const std::string& fanName, double minRPM, double maxRPM, double rpm);
    QSlider* slider() const { return m_slider; }
    std::optional<double> dragging() const { return m_dragging; }

    // The nearest multiple of 50, halves away from zero.
    static double rounded(double rpm);

signals:
    void committed(double rpm);

private:
    void showValue(double rpm);

    QSlider* m_slider;
    QLabel* m_value;
    double m_rpm = 0;
    std::optional<double> m_dragging;
};

} // namespace tavelin
