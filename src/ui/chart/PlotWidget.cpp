#include "ui/chart/PlotWidget.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPainter>

namespace tavelin {

PlotWidget::PlotWidget(QWidget* parent)
    : QWidget(parent)
{
}

void PlotWidget::invalidatePlot()
{
    m_cache = QPixmap();
    update();
}

void PlotWidget::paintOverlay(QPainter&)
{
}

void PlotWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The ratio of what is painted on, not of the widget: a picture grabbed at another scale than
    // the screen's gets a plot of its own sharpness.
    const QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const qreal ratio = target ? target->devicePixelRatioF() : devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_cache.isNull() || m_cache.size() != pixels || m_cache.devicePixelRatio() != ratio) {
        m_cache = QPixmap(pixels);
        m_cache.setDevicePixelRatio(ratio);
        m_cache.fill(Qt::transparent);
        QPainter plot(&m_cache);
        paintPlot(plot);
        ++m_plotRenders;
    }
    painter.drawPixmap(0, 0, m_cache);
    paintOverlay(painter);
}

void PlotWidget::resizeEvent(QResizeEvent* event)
{
    m_cache = QPixmap();
    QWidget::resizeEvent(event);
}

void PlotWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        m_cache = QPixmap();
    QWidget::changeEvent(event);
}

} // namespace tavelin
