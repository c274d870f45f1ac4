#pragma once

#include <QWidget>

namespace tavelin {

// One line of plain text that ends in "…" when it does not fit, instead of widening its row or
// being cut mid-glyph. The full text stays readable in the tooltip.
class ElidedLabel final : public QWidget
{
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    // Where the "…" goes: at the end (the default), or in the middle for paths.
    void setElideMode(Qt::TextElideMode mode);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Qt::TextElideMode m_mode = Qt::ElideRight;
};

} // namespace tavelin
