#pragma once

#include <QWidget>

class QBoxLayout;

namespace tavelin {

// The rounded panel behind the dashboard's cards and notices (CardBackground, radius 12) and the
// translucent panel behind detail sections and editor groups (InsetSurface, radius of the host's
// choice). Both pad their content on all four edges; children go into contentLayout(). The border
// is drawn inside the shape, so a padding of 0 still keeps it flush with the content.
class RoundedSurface : public QWidget
{
    Q_OBJECT
public:
    QBoxLayout* contentLayout() const { return m_layout; }
    int padding() const { return m_padding; }
    qreal radius() const { return m_radius; }

protected:
    enum class Fill
    {
        card,
        inset,
    };
    RoundedSurface(Fill fill, int padding, qreal radius, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

private:
    Fill m_fill;
    int m_padding;
    qreal m_radius;
    QBoxLayout* m_layout;
};

class CardBackground : public RoundedSurface
{
    Q_OBJECT
public:
    CardBackground(int padding, QWidget* parent = nullptr);
};

class InsetSurface final : public RoundedSurface
{
    Q_OBJECT
public:
    InsetSurface(int padding, qreal radius, QWidget* parent = nullptr);
};

} // namespace tavelin
