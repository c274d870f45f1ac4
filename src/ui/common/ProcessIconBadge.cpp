/*
 * Keeps the icon fetched by setProcess and paints from that copy, so a repaint does not go back to
 * the cache. A call with the process already held returns early; a different one replaces the icon
 * and schedules a repaint. While the stored icon is null, as it is before the first call, painting
 * falls back to the symbol.
 */
#include "ui/common/ProcessIconBadge.h"

#include "desktop/ProcessIconCache.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QPainter>

namespace tavelin {

ProcessIconBadge::ProcessIconBadge(ProcessIconCache* icons, int size, QWidget* parent)
    : QWidget(parent)
    , m_icons(icons)
    , m_size(size)
{
    setObjectName("processIcon");
    setFixedSize(size, size);
    setProperty("symbol", "terminal");
}

void ProcessIconBadge::setProcess(const ProcessIdentity& process)
{
    if (m_process == process)
        return;
    m_process = process;
    m_icon = m_icons ? m_icons->icon(process) : QIcon();
    setProperty("symbol", m_icon.isNull() ? "terminal" : "");
    update();
}

void ProcessIconBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_icon.isNull()) {
        m_icon.paint(&painter, rect());
        return;
    }
    // The symbol is drawn 5 points smaller than the square, centred in it.
    const int symbolSize = std::max(m_size - 5, 1);
    // Built on each paint, so the colour follows the current palette and the pixmap the screen's
    // pixel ratio. In a 16 point square the symbol is 11 points and starts at 2.5.
    const QPixmap symbol =
        symbolPixmap("terminal", theme::tintColor(Tint::secondary, palette()), symbolSize, devicePixelRatioF());
    const QPointF origin((width() - symbolSize) / 2.0, (height() - symbolSize) / 2.0);
    painter.drawPixmap(origin, symbol);
}

} // namespace tavelin
