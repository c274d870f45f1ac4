/*
 * Draws a week as seven horizontal bars of 1440 minutes each, with coloured schedule segments,
 * conflict marks and a marker for the current time. setSchedule() turns rules and conflicts into
 * per-day maps, and a timer keeps today's weekday and minute fresh; both store values and request
 * a repaint. paintEvent() then reads these values and derives the geometry anew from the widget's
 * size each time.
 */
#include "ui/settings/WeeklyOverviewStrip.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include "ui/style/Theme.h"

#include <cmath>

namespace tavelin {

namespace {

constexpr int headerHeight = 12;
constexpr int rowSpacing = 4;
constexpr int barHeight = 16;
// Rows from top to bottom; weekday number 1 comes last.
constexpr std::array<int, 7> dayOrder = {2, 3, 4, 5, 6, 7, 1};

void fillRounded(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter.fillPath(path, color);
}

} // namespace

// Mint and cyan are fixed colours that ignore the palette; the rest come from the theme. The last
// return covers a value outside the enum.
QColor scheduleColor(ScheduleColor color, const QPalette& palette)
{
    switch (color) {
    case ScheduleColor::blue:
        return theme::tintColor(Tint::blue, palette);
    case ScheduleColor::teal:
        return theme::tintColor(Tint::teal, palette);
    case ScheduleColor::indigo:
        return theme::tintColor(Tint::indigo, palette);
    case ScheduleColor::purple:
        return theme::tintColor(Tint::purple, palette);
    case ScheduleColor::mint:
        return QColor(0x00, 0xc7, 0xbe);
    case ScheduleColor::cyan:
        return QColor(0x32, 0xad, 0xe6);
    case ScheduleColor::orange:
        return theme::tintColor(Tint::orange, palette);
    case ScheduleColor::pink:
        return theme::tintColor(Tint::pink, palette);
    }
    return theme::tintColor(Tint::blue, palette);
}

// An empty clock function falls back to the system's time. The first tick() is called directly
// because the timer waits a full interval, and painting needs the weekday and minute before that.
WeeklyOverviewStrip::WeeklyOverviewStrip(Now now, QWidget* parent)
    : QWidget(parent)
    , m_now(now ? std::move(now) : Now([] { return QDateTime::currentDateTime(); }))
    , m_timer(new QTimer(this))
{
    setObjectName("weeklyOverviewStrip");
    setAccessibleName("Weekly schedule timeline overview");
    setMinimumHeight(headerHeight + 7 * (barHeight + rowSpacing));
    m_timer->setInterval(refreshSeconds * 1000);
    connect(m_timer, &QTimer::timeout, this, &WeeklyOverviewStrip::tick);
    m_timer->start();
    tick();
}

// Compares the derived maps, not the inputs, so a rule change that leaves the picture the same
// causes no repaint.
void WeeklyOverviewStrip::setSchedule(const std::vector<WeeklyScheduleRule>& rules,
                                      const std::set<Uuid>& availablePresetIDs,
                                      const std::vector<ScheduleConflict>& conflicts,
                                      const std::vector<ScheduleColor>& palette)
{
    auto segments = segmentsByDay(rules, availablePresetIDs, palette);
    auto merged = conflictsByDay(conflicts);
    if (segments == m_segments && merged == m_conflicts)
        return;
    m_segments = std::move(segments);
    m_conflicts = std::move(merged);
    update();
}

void WeeklyOverviewStrip::tick()
{
    const QDateTime now = m_now();
    m_today = weekdayFromIsoDay(now.date().dayOfWeek());
    // Minutes since midnight: 14:30 gives 14 * 60 + 30 = 870.
    m_minute = now.time().hour() * 60 + now.time().minute();
    update();
}

// Measures all seven names so the bars don't shift when today changes; labelWidth is the least
// width returned.
qreal WeeklyOverviewStrip::labelColumnWidth() const
{
    // Today's label is the bold one, and any day can be today.
    QFont label = theme::font(theme::TextStyle::caption2);
    label.setWeight(QFont::DemiBold);
    const QFontMetricsF metrics(label);
    qreal widest = labelWidth;
    for (const int weekday : dayOrder)
        widest = std::max(widest, std::ceil(metrics.horizontalAdvance(
                                      QString::fromStdString(WeeklyScheduleRule::weekdayShortLabel(weekday)))));
    return widest;
}

QRectF WeeklyOverviewStrip::barArea() const
{
    const qreal left = labelColumnWidth() + labelGap;
    // A widget narrower than the label column gets an area of width 0 instead of a negative one.
    return QRectF(left, 0, std::max<qreal>(0, width() - left), height());
}

void WeeklyOverviewStrip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QRectF area = barArea();
    const qreal x0 = area.left();
    const qreal w = area.width();
    const int contentHeight = headerHeight + 7 * (barHeight + rowSpacing);
    // The content is 12 + 7 * 20 = 152 high, the gap under the header standing in for the one
    // after the last bar. At height 200 it starts at 24; below 152 it starts at the top and the
    // bottom is cut off.
    qreal y = std::max(0, (height() - contentHeight) / 2);

    // Hour labels, kept 8 from either edge of the bar area.
    QFont caption2 = theme::font(theme::TextStyle::caption2);
    painter.setFont(caption2);
    QColor tertiary = theme::tintColor(Tint::secondary, pal);
    tertiary.setAlphaF(0.7f);
    painter.setPen(tertiary);
    for (int hour : {0, 6, 12, 18, 24}) {
        const qreal cx = x0 + stripHourLabelX(w, hour);
        painter.drawText(QRectF(cx - 12, y, 24, headerHeight), Qt::AlignCenter, QString::asprintf("%02d", hour));
    }
    y += headerHeight + rowSpacing;

    const QColor secondary = theme::tintColor(Tint::secondary, pal);
    const QColor orange = theme::tintColor(Tint::orange, pal);
    // Layers are drawn back to front: track, grid lines, segments, conflicts, time marker. The
    // order matters, as a later layer covers an earlier one.
    for (const int weekday : dayOrder) {
        const bool isToday = weekday == m_today;
        QFont label = caption2;
        label.setWeight(isToday ? QFont::DemiBold : QFont::Normal);
        painter.setFont(label);
        painter.setPen(isToday ? theme::tintColor(Tint::primary, pal) : secondary);
        painter.drawText(QRectF(0, y, x0 - labelGap, barHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(WeeklyScheduleRule::weekdayShortLabel(weekday)));

        const QRectF bar(x0, y, w, barHeight);
        QColor background = secondary;
        background.setAlphaF(isToday ? 0.14f : 0.08f);
        fillRounded(painter, bar, 4, background);
        QColor grid = secondary;
        grid.setAlphaF(0.14f);
        for (int hour : {6, 12, 18})
            painter.fillRect(QRectF(x0 + w * hour / 24.0, y, 0.5, barHeight), grid);

        // Uses find() because operator[] would add an empty entry for a day without segments.
        if (const auto found = m_segments.find(weekday); found != m_segments.end()) {
            for (const ColoredSegment& segment : found->second) {
                QColor fill = scheduleColor(segment.color, pal);
                fill.setAlphaF(0.65f);
                // With w = 480, a start of 540 (09:00) lies 480 * 540 / 1440 = 180 from the bar's
                // left edge.
                fillRounded(painter, QRectF(x0 + w * segment.start / 1440.0, y + 2, stripSpanWidth(w, segment.start, segment.end), 12), 3,
                            fill);
            }
        }
        if (const auto found = m_conflicts.find(weekday); found != m_conflicts.end()) {
            for (const MinuteRange& range : found->second) {
                const QRectF mark(x0 + w * range.start / 1440.0, y + 1, stripSpanWidth(w, range.start, range.end), 14);
                QColor fill = orange;
                fill.setAlphaF(0.28f);
                fillRounded(painter, mark, 2, fill);
                QPainterPath border;
                // Insetting by half the pen's width of 1.5 keeps the stroke within the mark.
                border.addRoundedRect(mark.adjusted(0.75, 0.75, -0.75, -0.75), 1.5, 1.5);
                painter.strokePath(border, QPen(orange, 1.5));
            }
        }
        if (isToday)
            fillRounded(painter, QRectF(x0 + stripMarkerX(w, m_minute), y, 2, barHeight), 1,
                        theme::tintColor(Tint::red, pal));
        y += barHeight + rowSpacing;
    }
}

} // namespace tavelin
