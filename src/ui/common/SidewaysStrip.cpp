#include "ui/common/SidewaysStrip.h"

#include <algorithm>

#include <QEvent>
#include <QLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QWheelEvent>

namespace tavelin {

namespace {

// The strip's edge, from clear to the surface's colour at the outer side. It lets every click
// through to the row under it.
class EdgeFade final : public QWidget
{
public:
    EdgeFade(bool leading, QPalette::ColorRole role, QWidget* parent)
        : QWidget(parent)
        , m_leading(leading)
        , m_role(role)
    {
        setObjectName(leading ? "leadingFade" : "trailingFade");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    void setRole(QPalette::ColorRole role)
    {
        m_role = role;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor solid = palette().color(m_role);
        QColor clear = solid;
        clear.setAlpha(0);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, m_leading ? solid : clear);
        gradient.setColorAt(1, m_leading ? clear : solid);
        painter.fillRect(rect(), gradient);
    }

private:
    bool m_leading;
    QPalette::ColorRole m_role;
};

} // namespace

SidewaysStrip::SidewaysStrip(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content)
    , m_leadingFade(new EdgeFade(true, QPalette::Window, this))
    , m_trailingFade(new EdgeFade(false, QPalette::Window, this))
{
    m_content->setParent(this);
    m_content->show(); // a new parent hides a widget
    m_content->lower();
    // The content's layout asks for a new size when its children change.
    m_content->installEventFilter(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SidewaysStrip::setFadeRole(QPalette::ColorRole role)
{
    static_cast<EdgeFade*>(m_leadingFade)->setRole(role);
    static_cast<EdgeFade*>(m_trailingFade)->setRole(role);
}

int SidewaysStrip::overflow() const
{
    return std::max(0, m_content->width() - width());
}

void SidewaysStrip::scrollBy(int pixels)
{
    m_offset += pixels;
    place();
}

void SidewaysStrip::ensureVisible(const QWidget* child)
{
    m_kept = child;
    place();
}

QSize SidewaysStrip::sizeHint() const
{
    // Narrow on purpose: the strip takes the room its row leaves, never widens the row.
    return {120, m_content->sizeHint().height()};
}

QSize SidewaysStrip::minimumSizeHint() const
{
    return {2 * fadeWidth, m_content->sizeHint().height()};
}

bool SidewaysStrip::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::LayoutRequest)
        place();
    return QWidget::eventFilter(watched, event);
}

void SidewaysStrip::resizeEvent(QResizeEvent*)
{
    place();
}

void SidewaysStrip::wheelEvent(QWheelEvent* event)
{
    // Nothing to move: the wheel is the page's.
    if (overflow() == 0) {
        event->ignore();
        return;
    }
    // Either wheel moves the row, the vertical one as a mouse has no other; a touchpad's pixels as
    // they come, a wheel's notches a quarter of their eighths of a degree each.
    const QPoint pixels = event->pixelDelta();
    const QPoint angle = event->angleDelta();
    int delta = 0;
    if (!pixels.isNull())
        delta = pixels.x() != 0 ? pixels.x() : pixels.y();
    else
        delta = (angle.x() != 0 ? angle.x() : angle.y()) / 4;
    event->accept();
    // The user moves the row from here on: no child is held in view any more.
    m_kept = nullptr;
    scrollBy(-delta);
}

void SidewaysStrip::place()
{
    const QSize wanted = m_content->sizeHint();
    if (m_content->size() != wanted)
        m_content->resize(wanted);
    // Lays the children out now, so a child to bring into view has its place.
    if (QLayout* layout = m_content->layout())
        layout->activate();
    // A child just added shows on the next loop turn; until then it has no place to bring in.
    if (m_kept && width() > 0 && !m_kept->isHidden()) {
        const QRect shown(m_kept->mapTo(m_content, QPoint(0, 0)), m_kept->size());
        // Clear of the fades when there is room for them and the child, else its leading edge.
        const int margin = width() >= shown.width() + 2 * fadeWidth ? fadeWidth : 0;
        if (shown.right() + 1 + margin > m_offset + width())
            m_offset = shown.right() + 1 + margin - width();
        if (shown.left() - margin < m_offset)
            m_offset = shown.left() - margin;
    }
    m_offset = std::clamp(m_offset, 0, overflow());
    m_content->move(-m_offset, (height() - m_content->height()) / 2);
    const int fade = std::min(fadeWidth, width() / 2);
    m_leadingFade->setGeometry(0, 0, fade, height());
    m_trailingFade->setGeometry(width() - fade, 0, fade, height());
    m_leadingFade->setVisible(fadesLeading());
    m_trailingFade->setVisible(fadesTrailing());
}

} // namespace tavelin
