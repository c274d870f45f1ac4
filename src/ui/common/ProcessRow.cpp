/*
 * Lays out one row of a process list once, then keeps it up to date by comparing models. The
 * constructor decides which widgets exist: the compact row leaves the load bar and memory pointers
 * null, and the queue decides whether the icon sits in a holder or directly in the row. render
 * stores the new model first and then passes its parts to the widgets that exist. The load bar
 * keeps its own copy of its fill and tint and repaints when either changes.
 */
#include "ui/common/ProcessRow.h"

#include "ui/common/ElidedLabel.h"
#include "ui/common/ProcessIconBadge.h"
#include "ui/common/WhenWindowVisible.h"
#include "ui/style/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace tavelin {

ProcessRow::ProcessRow(bool compact, ProcessIconCache* icons, MainQueue* queue, QWidget* parent)
    : QWidget(parent)
    , m_compact(compact)
    , m_icons(icons)
    , m_name(new ElidedLabel(this))
    , m_percent(makePlainLabel("processPercent", this))
{
    setObjectName("processRow");
    // The sizes depend on the layout alone, so the model of an empty process is enough to read
    // them from.
    const ProcessRowModel layout = processRowModel({}, compact);
    const theme::TextStyle style = compact ? theme::TextStyle::caption : theme::TextStyle::callout;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(layout.spacing);

    const int iconSize = layout.iconSize;
    if (queue) {
        m_iconHolder = new WhenWindowVisible(
            iconSize,
            [this, iconSize](QWidget* holder) {
                auto* badge = new ProcessIconBadge(m_icons, iconSize, holder);
                // The badge can be made after render has run, when no further render may come. It
                // therefore takes its process from the stored model, which is empty until the
                // first render.
                if (m_model)
                    badge->setProcess(m_model->identity);
                return badge;
            },
            *queue, this);
        m_iconHolder->setFixedWidth(iconSize);
        row->addWidget(m_iconHolder);
    } else {
        m_badge = new ProcessIconBadge(m_icons, iconSize, this);
        row->addWidget(m_badge);
    }

    m_name->setObjectName("processName");
    styleText(m_name, style, Tint::primary);
    row->addWidget(m_name, 1);

    if (!compact) {
        m_loadBar = new ProcessLoadBar(this);
        row->addWidget(m_loadBar, 0, Qt::AlignVCenter);
        m_memory = makePlainLabel("processMemory", this);
        styleText(m_memory, theme::TextStyle::caption, Tint::secondary);
        m_memory->setFixedWidth(processRowMetrics::memoryWidth);
        m_memory->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(m_memory);
    }

    styleText(m_percent, style, Tint::primary, compact ? QFont::Medium : QFont::DemiBold);
    m_percent->setFixedWidth(layout.percentWidth);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_percent);
}

ProcessIconBadge* ProcessRow::iconBadge() const
{
    // The cast holds because the holder's factory above returns nothing but a ProcessIconBadge.
    // The result can be null, so callers have to check it.
    if (m_iconHolder)
        return static_cast<ProcessIconBadge*>(m_iconHolder->content());
    return m_badge;
}

void ProcessRow::render(const ProcessRowModel& model)
{
    if (m_model == model)
        return;
    // Has to be worked out before m_model is overwritten. It is also true on the first render,
    // which gives the label its "tint" property even when the colour is the one set by the
    // constructor.
    const bool tintChanged = !m_model || m_model->percentTint != model.percentTint;
    m_model = model;
    if (ProcessIconBadge* badge = iconBadge())
        badge->setProcess(model.identity);
    const QString name = qText(model.name);
    // The label is left alone when the name is the same, since a model often differs only in its
    // figures.
    if (m_name->text() != name)
        m_name->setText(name);
    if (m_loadBar)
        m_loadBar->setFill(model.loadBarFill, model.loadTint);
    if (m_memory)
        setTextIfChanged(m_memory, qText(model.memory));
    setTextIfChanged(m_percent, qText(model.percent));
    if (tintChanged) {
        styleText(m_percent, m_compact ? theme::TextStyle::caption : theme::TextStyle::callout, model.percentTint,
                  m_compact ? QFont::Medium : QFont::DemiBold);
        m_percent->setProperty("tint", static_cast<int>(model.percentTint));
    }
    setAccessibleName(qText(model.accessibleText));
}

ProcessLoadBar::ProcessLoadBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("processLoadBar");
    setFixedSize(static_cast<int>(processRowMetrics::loadBarWidth), static_cast<int>(processRowMetrics::loadBarHeight));
}

void ProcessLoadBar::setFill(double fill, Tint tint)
{
    if (fill == m_fill && tint == m_tint)
        return;
    m_fill = fill;
    m_tint = tint;
    setProperty("fill", fill);
    setProperty("tint", static_cast<int>(tint));
    update();
}

void ProcessLoadBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    const qreal radius = track.height() / 2;
    painter.setBrush(theme::tintColor(Tint::secondary, palette(), 0.2));
    painter.drawRoundedRect(track, radius, radius);
    // The fill is already in points, not a fraction: 27 covers half of a 54 point track. NaN
    // passes through std::clamp unchanged, so a value that is not finite is drawn as an empty bar.
    const double fill = std::isfinite(m_fill) ? std::clamp(m_fill, 0.0, track.width()) : 0.0;
    painter.setBrush(theme::tintColor(m_tint, palette(), 0.65));
    painter.drawRoundedRect(QRectF(track.left(), track.top(), fill, track.height()), radius, radius);
}

} // namespace tavelin
