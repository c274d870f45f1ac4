/*
 * Draws each row straight from its index's roles: sizeHint and paint read the row's kind and
 * branch on it, so a new kind needs both looked at. In every branch the figures on the right get
 * their width first, and the text on the left is elided into what remains. No row data is held
 * between calls. The one thing that outlives a paint is the text cache, which is mutable because
 * drawing happens in const methods.
 */
#include "ui/sensors/SensorRowDelegate.h"

#include "ui/sensors/SensorListModel.h"
#include "ui/sensors/TemperatureBar.h"
#include "ui/style/Symbols.h"
#include "ui/style/Theme.h"

#include <QApplication>
#include <QPainter>

namespace tavelin {

namespace {

constexpr int spacing = 8;
constexpr int sectionHeight = 28;
constexpr int rowHeight = 22;


// The desktop fonts here draw digits of one width already; no font feature is needed.
QFont monospacedDigits(theme::TextStyle style, QFont::Weight weight)
{
    return theme::font(style, weight);
}

} // namespace

SensorRowDelegate::SensorRowDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
{
}

SensorRowDelegate::~SensorRowDelegate() = default;

void SensorRowDelegate::drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                                 const QColor& colour, Qt::Alignment alignment) const
{
    // The cache is handed neither font nor colour, so both have to be on the painter before the
    // call.
    painter.setFont(font);
    painter.setPen(colour);
    m_texts.draw(painter, rect, int(alignment | Qt::AlignVCenter | Qt::TextSingleLine), text, Qt::ElideRight);
}

QSize SensorRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Headings are 28 high and all other rows 22, which is why the pane's tree view must not
    // assume uniform row heights.
    const auto kind = SensorListModel::Kind(index.data(SensorListModel::KindRole).toInt());
    return {option.rect.width(), kind == SensorListModel::Kind::section ? sectionHeight : rowHeight};
}

void SensorRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // initStyleOption writes into its argument, so it gets a copy; the code below still reads
    // rectangle and palette from the untouched option.
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    base.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // The selection and alternating backgrounds, nothing else of the default look.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &base, painter, widget);

    const QPalette& palette = option.palette;
    // Symbols are rendered at the device's pixel ratio, so they stay sharp on scaled screens.
    const qreal ratio = painter->device()->devicePixelRatioF();
    const QRectF rect = QRectF(option.rect).adjusted(10, 0, -10, 0);
    const auto kind = SensorListModel::Kind(index.data(SensorListModel::KindRole).toInt());
    const QString text = index.data(Qt::DisplayRole).toString();
    const QString value = index.data(SensorListModel::ValueRole).toString();
    // Each branch changes font and pen on a painter the view goes on using for other rows, so
    // every path must reach the restore at the end; an early return here would leak that state.
    painter->save();

    if (kind == SensorListModel::Kind::section) {
        const QFont font = theme::font(theme::TextStyle::callout, QFont::DemiBold);
        const QPixmap symbol = symbolPixmap(index.data(SensorListModel::SymbolRole).toString(),
                                            theme::tintColor(Tint::secondary, palette), 14, ratio);
        // The symbol is 14 high, so 7 above the centre line centres it; the title starts 6 after
        // its right edge.
        painter->drawPixmap(QPointF(rect.left(), rect.center().y() - 7), symbol);
        qreal x = rect.left() + 14 + 6;
        const QFont valueFont = monospacedDigits(theme::TextStyle::caption, QFont::Normal);
        // The 2 extra pixels keep a text measured at exactly this width from losing its last
        // character to an ellipsis through rounding.
        const qreal maxWidth = QFontMetricsF(valueFont).horizontalAdvance(value) + 2;
        const qreal titleWidth = QFontMetricsF(font).horizontalAdvance(text) + 2;
        drawText(*painter, QRectF(x, rect.top(), titleWidth, rect.height()), text, font,
                 theme::tintColor(Tint::primary, palette), Qt::AlignLeft);
        x += titleWidth + 4;
        if (index.data(SensorListModel::NoteRole).toBool()) {
            // The note takes what lies between the title and the maximum, less the 8 gap. With the
            // right edge at 290, a maximum 60 wide and x at 120, that is 290 - 60 - 8 - 120 = 102.
            drawText(*painter, QRectF(x, rect.top(), rect.right() - maxWidth - spacing - x, rect.height()),
                     QStringLiteral("· internal proximity"), theme::font(theme::TextStyle::caption2),
                     theme::tintColor(Tint::secondary, palette, 0.7), Qt::AlignLeft);
        }
        drawText(*painter, QRectF(rect.right() - maxWidth, rect.top(), maxWidth, rect.height()), value, valueFont,
                 theme::tintColor(Tint::secondary, palette), Qt::AlignRight);
    } else if (kind == SensorListModel::Kind::dieToggle) {
        const bool expanded = index.data(SensorListModel::ExpandedRole).toBool();
        const QColor secondary = theme::tintColor(Tint::secondary, palette);
        const QPixmap chevron =
            symbolPixmap(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), secondary, 9, ratio);
        // A 9 wide chevron in a 10 wide slot leaves half a pixel on either side; the label starts
        // 6 after the slot.
        painter->drawPixmap(QPointF(rect.left() + 0.5, rect.center().y() - 4.5), chevron);
        const QFont valueFont = monospacedDigits(theme::TextStyle::caption, QFont::Normal);
        const qreal maxWidth = QFontMetricsF(valueFont).horizontalAdvance(value) + 2;
        const qreal x = rect.left() + 10 + 6;
        drawText(*painter, QRectF(x, rect.top(), rect.right() - maxWidth - spacing - x, rect.height()), text,
                 theme::font(theme::TextStyle::caption, QFont::Medium), secondary, Qt::AlignLeft);
        drawText(*painter, QRectF(rect.right() - maxWidth, rect.top(), maxWidth, rect.height()), value, valueFont,
                 theme::tintColor(Tint::secondary, palette, 0.7), Qt::AlignRight);
    } else {
        // Columns are placed from the right, so bars and values line up in every row and the name
        // takes the rest. In a row 300 wide starting at 0, the padded area runs from 10 to 290,
        // the bar starts at 216, the value covers 166 to 208 and the name is 148 wide.
        const QRectF bar(rect.right() - barWidth, rect.center().y() - barHeight / 2.0, barWidth, barHeight);
        const QRectF valueRect(bar.left() - spacing - valueWidth, rect.top(), valueWidth, rect.height());
        const QRectF nameRect(rect.left(), rect.top(), valueRect.left() - spacing - rect.left(), rect.height());
        // A selected row lies on the highlight colour, so its name switches to the palette's
        // matching text colour.
        const QColor primary = option.state.testFlag(QStyle::State_Selected)
                                   ? palette.color(QPalette::HighlightedText)
                                   : theme::tintColor(Tint::primary, palette);
        drawText(*painter, nameRect, text, theme::font(theme::TextStyle::body), primary, Qt::AlignLeft);
        const auto tint = Tint(index.data(SensorListModel::ValueTintRole).toInt());
        // A value in the normal band follows the name's colour, selection included; an orange or
        // red one keeps its tint even when selected.
        drawText(*painter, valueRect, value, monospacedDigits(theme::TextStyle::body, QFont::Medium),
                 tint == Tint::primary ? primary : theme::tintColor(tint, palette), Qt::AlignRight);
        // The bar gets the raw numbers in °C, not the formatted text, so changing the display unit
        // leaves it unmoved.
        paintTemperatureBar(*painter, bar, index.data(SensorListModel::CelsiusRole).toDouble(),
                            index.data(SensorListModel::PeakRole).toDouble(), palette);
    }
    painter->restore();
}

} // namespace tavelin
