#pragma once

#include <functional>
#include <map>
#include <set>
#include <vector>

#include <QDateTime>
#include <QWidget>

#include "ui/settings/ScheduleDraftsModel.h"

class QTimer;

namespace tavelin {

// A rule colour of the schedule palette, as painted.
QColor scheduleColor(ScheduleColor color, const QPalette& palette);

// The week at a glance: a bar per weekday, Monday first, with each eligible rule's stretches in its
// colour, merged overlaps marked in orange, gridlines at 6, 12 and 18 h and, on today's bar, a red
// marker at the current minute. Painted; read-only. It redraws once a minute (today and the marker
// move on) while it exists: hosts keep it only while their window is on screen.
class WeeklyOverviewStrip final : public QWidget
{
    Q_OBJECT
public:
    using Now = std::function<QDateTime()>;

    // `now` is the local date and time (the system's when empty).
    explicit WeeklyOverviewStrip(Now now = {}, QWidget* parent = nullptr);

    void setSchedule(const std::vector<WeeklyScheduleRule>& rules,
                     const std::set<Uuid>& availablePresetIDs,
                     const std::vector<ScheduleConflict>& conflicts,
                     const std::vector<ScheduleColor>& palette);

    // What is drawn, for tests.
    const std::map<int, std::vector<ColoredSegment>>& segments() const { return m_segments; }
    const std::map<int, std::vector<MinuteRange>>& conflicts() const { return m_conflicts; }
    int today() const { return m_today; }
    int minuteOfDay() const { return m_minute; }
    // The bars' left edge and width in this widget's coordinates.
    QRectF barArea() const;
    // The day labels' column: labelWidth, or the widest label where a larger font needs more.
    qreal labelColumnWidth() const;

    static constexpr int labelWidth = 28;
    static constexpr int labelGap = 6;
    static constexpr int refreshSeconds = 60;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    Now m_now;
    QTimer* m_timer;
    std::map<int, std::vector<ColoredSegment>> m_segments;
    std::map<int, std::vector<MinuteRange>> m_conflicts;
    int m_today = 1;
    int m_minute = 0;
};

} // namespace tavelin
