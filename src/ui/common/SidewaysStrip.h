#pragma once

#include <QPalette>
#include <QPointer>
#include <QWidget>

namespace tavelin {

// A one-line strip that shows as much of a wide row (chips, capsules) as fits and moves the rest
// in sideways, with no scroll bar: a wheel turned either way, or a child brought into view. An
// edge beyond which more of the row lies fades into the background, so the user sees there is
// more. Cheaper than a scroll area: no viewport, no bars.
class SidewaysStrip final : public QWidget
{
    Q_OBJECT
public:
    // `content` is reparented into the strip and kept at its size hint.
    SidewaysStrip(QWidget* content, QWidget* parent);

    QWidget* content() const { return m_content; }
    // Fits the row again at once (it does so by itself on the next loop turn).
    void contentChanged() { place(); }
    // The colour the faded edges blend into: the role of the surface behind the strip.
    void setFadeRole(QPalette::ColorRole role);
    // How far the row is moved to the left, and the most it can be.
    int offset() const { return m_offset; }
    int overflow() const;
    // Moves the row by `pixels` (positive: towards its end), within its bounds.
    void scrollBy(int pixels);
    // Moves the row the least that shows `child` (a widget inside the content) whole, clear of the
    // fades where the strip is wide enough, and keeps it in view as the strip or the row changes
    // size, until the wheel moves the row.
    void ensureVisible(const QWidget* child);
    // Whether the row goes on past the leading or trailing edge.
    bool fadesLeading() const { return m_offset > 0; }
    bool fadesTrailing() const { return m_offset < overflow(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int fadeWidth = 24;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void place();

    QWidget* m_content;
    QWidget* m_leadingFade;
    QWidget* m_trailingFade;
    int m_offset = 0;
    // The child held in view.
    QPointer<const QWidget> m_kept;
};

} // namespace tavelin
