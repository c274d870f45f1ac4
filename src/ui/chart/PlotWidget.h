#pragma once

#include <QPixmap>
#include <QRegion>
#include <QWidget>

namespace tavelin {

// The base of every chart: the plot is painted once into a pixmap at the device pixel ratio and
// each repaint blits it, so a window that repaints for other reasons (a reading elsewhere, hover,
// an overlapping window) costs a copy, not a chart. The cache is dropped only when the data
// (invalidatePlot()), the size, the palette (light ↔ dark) or the pixel ratio change; anything
// drawn from other state belongs in paintOverlay().
//
// Only what a paint asks for is drawn into the cache: a chart scrolled mostly out of sight draws
// the strip that shows, and the rest when it is scrolled into view. paintPlot() therefore runs
// under a clip and must narrow it (Qt::IntersectClip), never replace it.
class PlotWidget : public QWidget
{
    Q_OBJECT
public:
    explicit PlotWidget(QWidget* parent = nullptr);

    // What paintPlot() draws has changed; the next paint draws it anew.
    void invalidatePlot();
    // How often the plot was drawn into the cache (in part or whole); tests and benchmarks read it.
    int plotRenders() const { return m_plotRenders; }

protected:
    // Draws the plot in logical pixels over the whole widget (colours from palette()). Runs only
    // when the part of the cache being painted is stale, clipped to that part.
    virtual void paintPlot(QPainter& painter) = 0;
    // Drawn over the cached plot on every paint: cheap marks that change without the data.
    virtual void paintOverlay(QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPixmap m_cache;
    // The part of m_cache that holds the current plot, in logical pixels.
    QRegion m_drawn;
    int m_plotRenders = 0;
};

} // namespace tavelin
