/*
 * Draws one fan's card from a FanCardModel: a gauge ring around a spinning icon, the name, badge
 * and readings, a slider or an attached sparkline, the range bar and a warning. The constructor
 * builds the fixed parts once; render then changes only their texts, looks and visibility. It also
 * keeps the model, because a sparkline attached later takes its tint and visibility from it. The
 * gauge paints its own ring and avoids doing so when only the icon moved. Clicks and committed
 * speeds leave through the card's signals.
 */
#include "ui/dashboard/FanCard.h"

#include "ui/common/CapsuleButton.h"
#include "ui/common/HistorySparkline.h"
#include "ui/common/SpinningFan.h"
#include "ui/dashboard/FanSpeedControls.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineF>
#include <QPaintEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace tavelin {

namespace {

constexpr int gaugeSize = 44;
constexpr qreal ringWidth = 3.5;

} // namespace

FanGauge::FanGauge(QWidget* parent)
    : QWidget(parent)
    , m_icon(new SpinningFan(22, this))
{
    setObjectName(QStringLiteral("fanGauge"));
    setFixedSize(gaugeSize, gaugeSize);
    // Centres the icon: (44 - 22) / 2 puts its corner at 11, 11.
    m_icon->move((gaugeSize - 22) / 2, (gaugeSize - 22) / 2);
    // The icon keeps a colour of its own: resolve it again when light and dark switch.
    followPalette(this, [this](QWidget&, const QPalette&) { applyColour(); });
}

void FanGauge::render(const FanCardModel& model)
{
    // Compared before the fields are overwritten. Only the fraction and the active state alter the
    // ring, so a new spin speed alone goes to the icon and asks for no repaint of the gauge.
    const bool changed = model.gaugeFraction != m_fraction || model.active != m_active;
    m_fraction = model.gaugeFraction;
    m_active = model.active;
    m_rpm = model.spinRPM;
    // Qt guesses from a tooltip's content whether it is rich text; escaping keeps angle brackets
    // in the text from being taken as tags.
    setToolTip(qText(model.gaugeHelp).toHtmlEscaped());
    applyColour();
    if (changed)
        update();
}

// Works from the stored speed and state, so it serves both a new reading and a palette change,
// when there is no model at hand.
void FanGauge::applyColour()
{
    m_icon->update(m_rpm, theme::tintColor(m_active ? Tint::accent : Tint::secondary, palette()));
}

void FanGauge::paintEvent(QPaintEvent* event)
{
    // The spinning icon in the middle repaints with every reading, and so does what lies under
    // it; that is all inside the ring's hole, where stroking the ring (clipped away) would still
    // cost more than the rest of the card.
    const QPointF centre = QRectF(rect()).center();
    // The ring's inner edge lies 18.5 from the centre; one pixel less, 17.5, keeps clear of its
    // smoothed edge. The corners of the 22 pixel icon are about 15.6 away, so a repaint of the
    // icon alone returns early.
    const qreal hole = gaugeSize / 2.0 - ringWidth - 1;
    const auto inHole = [&](const QPointF& corner) { return QLineF(centre, corner).length() < hole; };
    // Four corners inside a circle mean the whole rectangle is inside it. One rectangle of the
    // region reaching the ring is enough to paint it all.
    if (std::all_of(event->region().begin(), event->region().end(), [&](const QRect& r) {
            const QRectF box(r);
            return inHole(box.topLeft()) && inHole(box.topRight()) && inHole(box.bottomLeft()) && inHole(box.bottomRight());
        }))
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen strokes half its width to each side of the line, so the inset of half the ring width
    // puts the outer edge exactly on the widget's bounds.
    const QRectF ring = QRectF(rect()).adjusted(ringWidth / 2, ringWidth / 2, -ringWidth / 2, -ringWidth / 2);
    const QColor trackColour = theme::tintColor(Tint::primary, palette(), 0.12);
    const auto drawTrack = [&](QPainter& on) {
        on.setPen(QPen(trackColour, ringWidth, Qt::SolidLine, Qt::FlatCap));
        on.drawEllipse(ring);
    };
    // The track is the same ring on every reading: stroked once into a picture at the device's
    // resolution and blitted, where the gauge lies on whole device pixels.
    const QPaintDevice* target = painter.paintEngine() ? painter.paintEngine()->paintDevice() : nullptr;
    const qreal ratio = target ? target->devicePixelRatioF() : devicePixelRatioF();
    const QTransform device = painter.deviceTransform();
    // The cached picture fits only if one of its pixels lands on exactly one device pixel: no
    // rotation, the plain device scale and whole offsets. Otherwise blitting would blur it, and
    // the ring is stroked directly.
    if (device.type() <= QTransform::TxScale && device.m11() == ratio && device.m22() == ratio
        && device.dx() == std::round(device.dx()) && device.dy() == std::round(device.dy())) {
        // The ratio and the colour are the whole key, as the gauge's size is fixed. At a ratio of
        // 1.5 the picture is 66 pixels wide; a change of theme alters the colour and so redraws
        // it.
        if (m_track.isNull() || m_track.devicePixelRatio() != ratio || m_trackColour != trackColour.rgba()) {
            m_track = QPixmap((QSizeF(size()) * ratio).toSize());
            m_track.setDevicePixelRatio(ratio);
            m_track.fill(Qt::transparent);
            // This painter ends with the block, before the picture is drawn below; a pixmap must
            // not be drawn while a painter is still active on it.
            QPainter on(&m_track);
            on.setRenderHint(QPainter::Antialiasing);
            drawTrack(on);
            m_trackColour = trackColour.rgba();
        }
        painter.drawPixmap(0, 0, m_track);
    } else {
        drawTrack(painter);
    }
    if (!drawsArc())
        return;
    // A fraction of 0.25 gives a span of -1440 sixteenths, a quarter turn, and 1 gives -5760, the
    // full circle. The round caps reach half the pen's width past both ends.
    QPen arc(theme::tintColor(m_active ? Tint::accent : Tint::secondary, palette(), 0.85), ringWidth, Qt::SolidLine,
             Qt::RoundCap);
    painter.setPen(arc);
    // From twelve o'clock, clockwise (Qt counts sixteenths of a degree, counter-clockwise).
    painter.drawArc(ring, 90 * 16, -static_cast<int>(m_fraction * 360 * 16));
}

FanCard::FanCard(FanId fanID, QWidget* parent)
    : CardBackground(12, parent)
    , m_fanID(fanID)
    , m_gauge(new FanGauge(this))
    , m_name(makePlainLabel("fanName", this))
    , m_badge(new CapsuleButton(this))
    , m_speed(makePlainLabel("fanSpeed", this))
    , m_rpmUnit(makeStyledLabel("fanSpeedUnit", QStringLiteral("rpm"), theme::TextStyle::callout, Tint::secondary, this))
    , m_percent(makePlainLabel("fanPercent", this))
    , m_control(new QPushButton(QString::fromUtf8(fanCardText::control), this))
    , m_status(makePlainLabel("fanStatus", this))
    , m_slider(new ManualSpeedSlider(this))
    , m_rangeBar(new RPMRangeBar(this))
    , m_forcedWarning(new QWidget(this))
{
    setObjectName(QStringLiteral("fanCard-%1").arg(qint64 {fanID}));
    setProperty("fanID", qint64 {fanID});
    contentLayout()->setSpacing(8);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(m_gauge, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(3);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    styleText(m_name, theme::TextStyle::headline, Tint::primary);
    title->addWidget(m_name);
    m_badge->setObjectName(QStringLiteral("modeBadge"));
    m_badge->setFocusPolicy(Qt::NoFocus);
    title->addWidget(m_badge);
    title->addStretch(1);
    title->addSpacing(8);
    styleText(m_speed, theme::TextStyle::body, Tint::primary, QFont::DemiBold);
    // The big reading, 24 pt against the body's 13.
    QFont big = m_speed->font();
    // Scaled from the body font rather than set to 24, so the reading grows along with a larger
    // body size.
    big.setPointSizeF(big.pointSizeF() * 24 / 13);
    m_speed->setFont(big);
    auto* speed = new QHBoxLayout;
    speed->setSpacing(3);
    speed->addWidget(m_speed, 0, Qt::AlignBaseline);
    speed->addWidget(m_rpmUnit, 0, Qt::AlignBaseline);
    title->addLayout(speed);
    styleText(m_percent, theme::TextStyle::caption, Tint::secondary);
    // A fixed width, aligned right, keeps the reading and the button beside it from shifting when
    // the percentage gains or loses a digit.
    m_percent->setFixedWidth(34);
    m_percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    title->addWidget(m_percent);
    m_control->setObjectName(QStringLiteral("fanControlButton"));
    m_control->setFont(theme::font(theme::TextStyle::callout));
    title->addWidget(m_control);
    column->addLayout(title);
    styleText(m_status, theme::TextStyle::callout, Tint::secondary);
    m_status->setWordWrap(true);
    column->addWidget(m_status);
    header->addLayout(column, 1);
    contentLayout()->addLayout(header);

    contentLayout()->addWidget(m_slider);
    // Slider and warning start hidden, so a card shown before its first render doesn't offer a
    // speed or a warning that no model asked for.
    m_slider->setVisible(false);
    contentLayout()->addWidget(m_rangeBar);

    m_forcedWarning->setObjectName(QStringLiteral("fanForcedWarning"));
    auto* warning = new QHBoxLayout(m_forcedWarning);
    warning->setContentsMargins(0, 0, 0, 0);
    warning->setSpacing(4);
    warning->addWidget(makeSymbolLabel(QStringLiteral("info.circle"), Tint::orange, 12, m_forcedWarning), 0,
                       Qt::AlignTop);
    QLabel* warningText = makeStyledLabel("fanForcedWarningText", QString::fromUtf8(fanCardText::forcedWarning),
                                          theme::TextStyle::caption, Tint::orange, m_forcedWarning);
    warningText->setWordWrap(true);
    warning->addWidget(warningText, 1);
    contentLayout()->addWidget(m_forcedWarning);
    m_forcedWarning->setVisible(false);

    // The button stays disabled until setEditable turns it on; render never changes that.
    m_control->setEnabled(false);
    connect(m_control, &QPushButton::clicked, this, &FanCard::editRequested);
    connect(m_slider, &ManualSpeedSlider::committed, this, &FanCard::speedCommitted);
}

void FanCard::render(const FanCardModel& model)
{
    m_model = model;
    m_gauge->render(model);
    setTextIfChanged(m_name, qText(model.name));
    // All other parts of the look are constants, so text and tint decide whether the badge has to
    // be set again.
    if (m_badge->text() != qText(model.badgeText) || m_badge->look().tint != model.badgeTint) {
        m_badge->setText(qText(model.badgeText));
        CapsuleButton::Look look;
        look.tint = model.badgeTint;
        look.textTint = model.badgeTint;
        look.textStyle = theme::TextStyle::caption2;
        look.weight = QFont::DemiBold;
        look.horizontalPadding = 7;
        look.verticalPadding = 2;
        m_badge->setLook(look);
    }
    setTextIfChanged(m_speed, qText(model.speedText));
    keepSizeHint(m_speed);
    setTextIfChanged(m_percent, qText(model.percentText));
    const QString controlHelp = qText(model.controlHelp).toHtmlEscaped();
    if (m_control->toolTip() != controlHelp)
        m_control->setToolTip(controlHelp);
    setTextIfChanged(m_status, qText(model.statusLine));
    // A speed in the model means the slider is shown, and it takes its limits from the range bar's
    // model, so both span the same range. Without one the slider is only hidden and stays in the
    // layout for later.
    if (model.sliderRPM) {
        m_slider->render(model.name, model.rangeBar.minRPM, model.rangeBar.maxRPM, *model.sliderRPM);
        m_slider->setVisible(true);
    } else {
        m_slider->setVisible(false);
    }
    if (m_sparkline) {
        m_sparkline->setTint(model.sparklineTint);
        // Slider and sparkline share one place, and this is the inverse of the slider's condition,
        // so the two never show together.
        m_sparkline->setVisible(!model.sliderRPM);
    }
    m_rangeBar->render(model.rangeBar);
    m_forcedWarning->setVisible(model.showsForcedWarning);
}

void FanCard::setEditable(bool editable)
{
    m_control->setEnabled(editable);
}

// Takes over the sparkline: the card becomes its parent and deletes the one it held before. Null
// just removes the present one.
void FanCard::setSparkline(HistorySparkline* sparkline)
{
    delete m_sparkline;
    m_sparkline = sparkline;
    if (!sparkline)
        return;
    sparkline->setParent(this);
    // Brings the newcomer in line with the last rendered model, so it looks right without waiting
    // for the next reading; before any render this is the default model.
    sparkline->setTint(m_model.sparklineTint);
    // Between the header and the range bar, where the slider of a fixed-speed fan goes.
    const int at = contentLayout()->indexOf(m_rangeBar);
    contentLayout()->insertWidget(at, sparkline);
    sparkline->setVisible(!m_model.sliderRPM);
}

} // namespace tavelin
