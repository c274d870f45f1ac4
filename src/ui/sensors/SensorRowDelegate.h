#pragma once

#include <QStyledItemDelegate>

namespace tavelin {

// Paints the sensors list's rows from SensorListModel's roles: a group heading with its symbol
// and maximum; a sensor's name (elided), its value (42 wide, coloured by band) and its
// temperature bar (74 × 7); a die toggle row with its chevron, count and maximum. Colours are
// resolved from the view's palette while painting.
class SensorRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int valueWidth = 42;
    static constexpr int barWidth = 74;
    static constexpr int barHeight = 7;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

} // namespace tavelin
