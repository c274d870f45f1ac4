#include "ui/chart/PlotWidget.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>

namespace tavelin {

PlotWidget::PlotWidget(QWidget* parent)
    : QWidget(parent)
{
}

void PlotWidget::invalidatePlot()
{
    m_drawn = QRegion();
    update();
}

void PlotWidget::paintOverlay(QPainter&)
{
}

void PlotWidget::paintEvent(QPaintEvent* event)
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
        // Filled once so that the pixmap has an alpha channel: the parts drawn later are cleared to
        // transparent, which a pixmap without one would show as black.
        m_cache.fill(Qt::transparent);
        m_drawn = QRegion();
    }
    const QRegion missing = event->region().intersected(rect()).subtracted(m_drawn);
    if (!missing.isEmpty()) {
        QPainter plot(&m_cache);
        plot.setClipRegion(missing);
        plot.setCompositionMode(QPainter::CompositionMode_Source);
        plot.fillRect(missing.boundingRect(), Qt::transparent);
        plot.setCompositionMode(QPainter::CompositionMode_SourceOver);
        paintPlot(plot);
        m_drawn += missing;
        ++m_plotRenders;
    }
    painter.drawPixmap(0, 0, m_cache);
    paintOverlay(painter);
}

void PlotWidget::resizeEvent(QResizeEvent* event)
{
    m_cache = QPixmap();
    m_drawn = QRegion();
    QWidget::resizeEvent(event);
}

void PlotWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange)
        m_drawn = QRegion();
    QWidget::changeEvent(event);
}

} // namespace tavelin
