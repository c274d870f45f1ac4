#pragma once

#include "ui/style/Theme.h"

#include <QAbstractButton>

namespace tavelin {

// A capsule with a leading mark (a dot or a symbol), a text and an optional trailing symbol: the
// thermal pill, the Low Power badge, the "Mixed" badge. Fill and border are tints at opacities, so
// the capsule reads on light and dark desktops alike. Not clickable unless the host connects it.
class CapsuleButton final : public QAbstractButton
{
    Q_OBJECT
public:
    struct Look
    {
        Tint tint = Tint::secondary;
        Tint textTint = Tint::primary;
        qreal fillOpacity = 0.14;
        qreal borderOpacity = 0; // 0: no border
        bool leadingDot = false;
        QString leadingSymbol;
        QString trailingSymbol;
        theme::TextStyle textStyle = theme::TextStyle::caption;
        QFont::Weight weight = QFont::Medium;
        qreal horizontalPadding = 8;
        qreal verticalPadding = 3;
        bool operator==(const Look&) const = default;
    };

    explicit CapsuleButton(QWidget* parent = nullptr);

    void setLook(const Look& look);
    const Look& look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int dotSize = 6;
    static constexpr int spacing = 5;
    int markWidth() const;
    int trailingWidth() const;

    Look m_look;
};

} // namespace tavelin
