#include "ui/common/CardBackground.h"

#include "ui/style/Theme.h"

#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tavelin {

RoundedSurface::RoundedSurface(Fill fill, int padding, qreal radius, QWidget* parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_padding(padding)
    , m_radius(radius)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(padding, padding, padding, padding);
    m_layout->setSpacing(8);
}

void RoundedSurface::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    QColor fill;
    QColor border = pal.color(QPalette::Mid);
    if (m_fill == Fill::card) {
        fill = pal.color(QPalette::Base);
        border.setAlphaF(0.45f);
    } else {
        fill = pal.color(QPalette::WindowText);
        fill.setAlphaF(0.10f * 0.32f);
        border.setAlphaF(0.35f);
    }
    // A child that changes with each reading repaints the surface behind it, well inside the
    // outline: there the shape is its fill alone, so those rectangles are filled without
    // rasterising the rounded outline and its border again. Well inside: a pixel in from the
    // edges, past the border and its antialiasing, within corners as round as the outline's.
    const QRectF inner = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal round = std::min({m_radius, inner.width() / 2, inner.height() / 2});
    const auto inside = [&](QPointF p) {
        if (!inner.contains(p))
            return false;
        const qreal dx = p.x() - std::clamp(p.x(), inner.left() + round, inner.right() - round);
        const qreal dy = p.y() - std::clamp(p.y(), inner.top() + round, inner.bottom() - round);
        return dx * dx + dy * dy <= round * round;
    };
    const QRegion& region = event->region();
    if (round >= 0 && std::all_of(region.begin(), region.end(), [&](const QRect& r) {
            const QRectF box(r);
            return inside(box.topLeft()) && inside(box.topRight()) && inside(box.bottomLeft()) && inside(box.bottomRight());
        })) {
        for (const QRect& r : region)
            painter.fillRect(r, fill);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the line width so the stroke stays inside the widget's bounds.
    const qreal half = theme::hairline / 2;
    const QRectF shape = QRectF(rect()).adjusted(half, half, -half, -half);
    QPainterPath path;
    path.addRoundedRect(shape, m_radius, m_radius);
    painter.fillPath(path, fill);
    QPen pen(border, theme::hairline, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(path, pen);
}

CardBackground::CardBackground(int padding, QWidget* parent)
    : RoundedSurface(Fill::card, padding, theme::cardRadius, parent)
{
}

InsetSurface::InsetSurface(int padding, qreal radius, QWidget* parent)
    : RoundedSurface(Fill::inset, padding, radius, parent)
{
}

} // namespace tavelin
