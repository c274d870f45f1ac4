/*
 * Lays out a symbol, a title, a secondary text and an action button in one row and paints the
 * tinted background behind them. The shape is fixed at construction and decides margins,
 * stretching, part names and outline. display() stores the symbol and tints, which paintEvent()
 * and drawIcon() read later, so a palette change can recolour the row without another display().
 * The action is set up separately, through setActionText() or directly through action().
 */
#include "ui/common/ActivationRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "ui/common/ElidedLabel.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

namespace tavelin {

namespace {

constexpr int iconSize = 13;

// Joins shape and part into an object name, so the banner's "Icon" becomes "bannerIcon" and the
// capsule's "capsuleIcon".
QString partName(ActivationRow::Shape shape, const char* part)
{
    return QString::fromLatin1(shape == ActivationRow::Shape::banner ? "banner" : "capsule") + QLatin1String(part);
}

} // namespace

ActivationRow::ActivationRow(Shape shape, const char* objectName, QWidget* parent)
    : QWidget(parent)
    , m_shape(shape)
    , m_icon(new QLabel(this))
    , m_title(new ElidedLabel(this))
    , m_trailing(new QLabel(this))
    , m_action(new QToolButton(this))
{
    const bool banner = shape == Shape::banner;
    setObjectName(QString::fromLatin1(objectName));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, banner ? 5 : 4, 8, banner ? 5 : 4);
    row->setSpacing(banner ? 6 : 5);
    m_icon->setObjectName(partName(shape, "Icon"));
    m_icon->setFixedSize(iconSize, iconSize);
    row->addWidget(m_icon);
    m_title->setObjectName(partName(shape, "Title"));
    // The banner's title keeps its width and the action sits at the far edge; the capsule is as
    // wide as its texts, and its title gives way first.
    row->addWidget(m_title, banner ? 0 : 1);
    m_trailing->setObjectName(partName(shape, "Trailing"));
    // Shows markup characters in the text as typed instead of letting the label detect rich text.
    m_trailing->setTextFormat(Qt::PlainText);
    styleText(m_trailing, theme::TextStyle::caption, Tint::secondary, banner ? QFont::Normal : QFont::Medium);
    row->addWidget(m_trailing);
    if (banner) {
        row->addStretch(1);
        row->addSpacing(4);
    }
    m_action->setObjectName(partName(shape, "Action"));
    m_action->setAutoRaise(true);
    m_action->setCursor(Qt::PointingHandCursor);
    row->addWidget(m_action);
    // Maximum makes the size hint the upper limit: the capsule may shrink but does not grow into
    // spare width.
    setSizePolicy(banner ? QSizePolicy::Preferred : QSizePolicy::Maximum, QSizePolicy::Fixed);
    // The tint is baked into the icon's pixmap, so a palette change has to draw it again.
    followPalette(m_icon, [this](QWidget&, const QPalette& inherited) { drawIcon(inherited); });
}

void ActivationRow::display(const std::string& symbol,
                            Tint iconTint,
                            Tint fill,
                            bool outlined,
                            Tint textTint,
                            const QString& title,
                            const QString& trailing)
{
    // The fields are stored first because drawIcon() below and the repaint requested by update()
    // read them.
    m_symbol = QString::fromStdString(symbol);
    m_iconTint = iconTint;
    m_fill = fill;
    m_outlined = outlined;
    m_title->setText(title);
    styleText(m_title, theme::TextStyle::caption, textTint, QFont::Medium);
    // A hidden label takes no part in the layout, so an empty text leaves no doubled spacing
    // before the action.
    m_trailing->setVisible(!trailing.isEmpty());
    setTextIfChanged(m_trailing, trailing);
    drawIcon(palette());
    update();
    setVisible(true);
}

void ActivationRow::setActionText(const QString& text)
{
    // The button style doubles as a marker for the first call: a new QToolButton shows icons only,
    // so the font and the palette callback are set up once, however often the text changes.
    if (m_action->toolButtonStyle() != Qt::ToolButtonTextOnly) {
        m_action->setToolButtonStyle(Qt::ToolButtonTextOnly);
        m_action->setFont(theme::font(theme::TextStyle::caption, QFont::DemiBold));
        followPalette(m_action, [](QWidget& target, const QPalette& inherited) {
            const QColor accent = theme::tintColor(Tint::accent, inherited);
            // setPalette() itself sends the button a palette change, so returning once the accent
            // is in place keeps one change from leading to the next. isBrushSet() makes sure the
            // colour was set on the button and does not merely match an inherited one.
            if (target.palette().isBrushSet(QPalette::Active, QPalette::ButtonText) &&
                target.palette().color(QPalette::Active, QPalette::ButtonText) == accent)
                return;
            QPalette colours = target.palette();
            // Only the active and inactive groups are overridden; a disabled button keeps its
            // usual text colour.
            colours.setColor(QPalette::Active, QPalette::ButtonText, accent);
            colours.setColor(QPalette::Inactive, QPalette::ButtonText, accent);
            target.setPalette(colours);
        });
    }
    m_action->setText(text);
    m_action->setVisible(!text.isEmpty());
}

void ActivationRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    if (m_shape == Shape::banner) {
        shape.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(shape, theme::tintColor(m_fill, palette(), 0.12));
        return;
    }
    // Insets the shape by half the 0.5 pixel pen so that the outline stays inside the widget. A
    // height of 22 leaves 21.5, and the radius of 10.75 makes the ends full half circles.
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    shape.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(shape, theme::tintColor(m_fill, palette(), 0.13));
    if (m_outlined) {
        // No brush is set on the painter, so drawPath() adds only the stroke and does not fill a
        // second time.
        painter.setPen(QPen(theme::tintColor(m_fill, palette(), 0.28), 0.5));
        painter.drawPath(shape);
    }
}

void ActivationRow::drawIcon(const QPalette& colours)
{
    // A palette callback may come before the first display(), when there is no symbol to draw yet.
    if (!m_symbol.isEmpty())
        m_icon->setPixmap(
            symbolPixmap(m_symbol, theme::tintColor(m_iconTint, colours), iconSize, m_icon->devicePixelRatioF()));
    m_icon->setProperty("symbol", m_symbol);
}

} // namespace tavelin
