#include "ui/common/CardBackground.h"

#include "ui/style/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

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

void RoundedSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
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
