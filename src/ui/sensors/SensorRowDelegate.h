#pragma once

#include "ui/style/ShapedTextCache.h"

#include <QStyledItemDelegate>

namespace tavelin {

// Paints the sensors list's rows from SensorListModel's roles: a group heading with its symbol
// and maximum; a sensor's name (elided), its value (42 wide, coloured by band) and its
// temperature bar (74 × 7); a die toggle row with its chevron, count and maximum. Colours are
// resolved from the view's palette while painting. A reading repaints every row whose value or bar
// moved: texts are elided and shaped once and drawn from a cache after that.
class SensorRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit SensorRowDelegate(QObject* parent = nullptr);
    ~SensorRowDelegate() override;

    static constexpr int valueWidth = 42;
    static constexpr int barWidth = 74;
    static constexpr int barHeight = 7;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    const ShapedTextCache& texts() const { return m_texts; }

private:
    // One line elided to the box's width, as QPainter::drawText draws it.
    void drawText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& colour,
                  Qt::Alignment alignment) const;

    mutable ShapedTextCache m_texts;
};

} // namespace tavelin
