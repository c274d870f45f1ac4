/*
 * Draws a row of checkable buttons whose checked state is a copy of m_selected, not something the
 * user changes directly. A click toggles its button, which is put back at once, and the index is
 * then reported; the look changes when the host calls setSelected. Button ids in the group equal
 * positions in the row, which the selection, the arrow keys and the separators all rely on. The
 * control paints the track and separators, and each segment paints its own box, focus ring and
 * text on top.
 */
#include "ui/common/SegmentedControl.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace tavelin {

namespace {

// Lightness runs from 0 to 255, so a window colour in the lower half counts as dark.
bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

class Segment final : public QAbstractButton
{
public:
    Segment(theme::TextStyle style, QWidget* parent)
        : QAbstractButton(parent)
    {
        setCheckable(true);
        // A segment takes focus from Tab but not from a mouse click, so clicking does not bring up
        // the focus ring.
        setFocusPolicy(Qt::TabFocus);
        setFont(theme::font(style, QFont::Medium));
    }

    QSize sizeHint() const override
    {
        // Leaves 10 points at each side of the text and 4 above and below. The minimum is the same
        // size, so the layout does not squeeze a title.
        const QFontMetrics metrics(font());
        return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 8};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Half a point inward, so the outline is not cut off at the widget's edge.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (isChecked()) {
            painter.setPen(QPen(theme::tintColor(Tint::primary, palette(), isDark(palette()) ? 0.10 : 0.14),
                                theme::hairline));
            painter.setBrush(isDark(palette()) ? theme::tintColor(Tint::primary, palette(), 0.24)
                                               : palette().color(QPalette::Base));
            painter.drawRoundedRect(box, 5, 5);
        }
        if (hasFocus()) {
            painter.setPen(QPen(theme::tintColor(Tint::accent, palette(), 0.8), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
        }
        painter.setPen(isEnabled() ? palette().color(QPalette::WindowText)
                                   : palette().color(QPalette::Disabled, QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

} // namespace

SegmentedControl::SegmentedControl(const QString& objectNamePrefix, QWidget* parent)
    : QWidget(parent)
    , m_prefix(objectNamePrefix)
    , m_group(new QButtonGroup(this))
{
    setObjectName(objectNamePrefix + QStringLiteral("Segments"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);
    // An exclusive group would not let its checked button be unchecked by a click and would move
    // the check to the clicked one. Here showSelection alone decides, and no segment at all may be
    // checked.
    m_group->setExclusive(false);
    connect(m_group, &QButtonGroup::idClicked, this, [this](int index) {
        // The click toggled the button; the host's next setSelected decides what shows.
        showSelection();
        // Emitted after the old look is restored, so a host that calls setSelected from its slot
        // has the last word.
        emit chosen(index);
    });
    followPalette(this, [](QWidget& widget, const QPalette&) { widget.update(); });
}

void SegmentedControl::setSegments(const QStringList& titles)
{
    // buttons() returns a list of its own, so the group can be emptied while the loop runs.
    for (QAbstractButton* old : m_group->buttons()) {
        m_group->removeButton(old);
        delete old;
    }
    m_selected.reset();
    for (int i = 0; i < titles.size(); ++i) {
        auto* segment = new Segment(m_style, this);
        segment->setText(titles[i]);
        // remove() edits in place, so it works on a copy: the prefix "fanMode" and the title "Full
        // Speed" give "fanModeFullSpeed".
        segment->setObjectName(m_prefix + QString(titles[i]).remove(QLatin1Char(' ')));
        m_group->addButton(segment, i);
        layout()->addWidget(segment);
    }
    showSelection();
}

void SegmentedControl::setSegmentTitle(int index, const QString& title)
{
    if (QAbstractButton* button = segment(index); button && button->text() != title) {
        button->setText(title);
        button->updateGeometry();
    }
}

int SegmentedControl::count() const
{
    return static_cast<int>(m_group->buttons().size());
}

QAbstractButton* SegmentedControl::segment(int index) const
{
    return m_group->button(index);
}

void SegmentedControl::setSelected(std::optional<int> index)
{
    // An index outside the row counts as no selection. The segments therefore have to be set
    // before the selection, because setSegments also clears it.
    if (index && (*index < 0 || *index >= count()))
        index.reset();
    m_selected = index;
    showSelection();
}

void SegmentedControl::setTextStyle(theme::TextStyle style)
{
    m_style = style;
    for (QAbstractButton* button : m_group->buttons()) {
        button->setFont(theme::font(style, QFont::Medium));
        button->updateGeometry();
    }
}

void SegmentedControl::showSelection()
{
    // setChecked does not raise idClicked, so showing the selection cannot start another round of
    // chosen().
    for (QAbstractButton* button : m_group->buttons())
        button->setChecked(m_selected && m_group->id(button) == *m_selected);
    update();
}

void SegmentedControl::keyPressEvent(QKeyEvent* event)
{
    const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
    // The group gives -1 for a null pointer or a button it does not hold, which means that no
    // segment has the focus.
    const int focused = m_group->id(qobject_cast<QAbstractButton*>(focusWidget()));
    if (step == 0 || focused < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Only the focus moves, not the selection. Past either end segment() is null, so the focus
    // stays put instead of wrapping round.
    if (QAbstractButton* next = segment(focused + step))
        next->setFocus(Qt::TabFocusReason);
}

void SegmentedControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::tintColor(Tint::primary, palette(), isDark(palette()) ? 0.10 : 0.07));
    painter.drawRoundedRect(QRectF(rect()), 7, 7);
    // Hairlines between two unselected neighbours, as a segmented control draws them.
    painter.setPen(QPen(theme::tintColor(Tint::primary, palette(), 0.14), 1));
    for (int i = 1; i < count(); ++i) {
        const QAbstractButton* left = segment(i - 1);
        const QAbstractButton* right = segment(i);
        if (!left || !right || left->isChecked() || right->isChecked())
            continue;
        // QRect::right() is the last column inside, hence the + 1. A segment ending at column 41
        // and a neighbour starting at 44 give 43, the middle of the gap.
        const qreal x = (left->geometry().right() + right->geometry().left() + 1) / 2.0;
        painter.drawLine(QPointF(x, 7), QPointF(x, height() - 7));
    }
}

} // namespace tavelin
