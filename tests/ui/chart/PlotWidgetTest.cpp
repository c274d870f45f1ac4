/*
 * Counts how often a plot is really drawn and compares pixels, to show that repaints served from
 * the cache look no different from a fresh drawing. The tests paint a SamplePlot into an image,
 * whole or limited to a region, and then read plotRenders, which stays put when the cache was
 * enough. The application's palette is shared by the whole process, so the test that changes it
 * also puts it back.
 */
#include "ui/chart/PlotWidget.h"

#include <functional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QTest>

#include "qtsupport/SamplePlot.h"
#include "qtsupport/TestPictures.h"

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Paints the widget as a window of that scale would.
QImage paintAt(QWidget& widget, qreal ratio)
{
    // The image is sized in device pixels: a 480 by 200 widget at ratio 2 needs 960 by 400.
    QImage image((QSizeF(widget.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, so it is filled first; otherwise two paintings could
    // not be compared.
    image.fill(widget.palette().color(QPalette::Window));
    widget.render(&image);
    return image;
}

// Sets the application's palette and waits until it reached `widget` (Qt hands it on in a later turn).
void switchApplicationPalette(const QPalette& palette, const QWidget& widget)
{
    QApplication::setPalette(palette);
    // The wait gives up after a timeout, so a palette that never arrives fails the test instead of
    // hanging it.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return widget.palette().color(QPalette::Window) == palette.color(QPalette::Window); }));
}

TEST(PlotWidgetTest, RepaintsFromTheCacheUntilDataSizePaletteOrRatioChange)
{
    const QPalette light = QApplication::palette();
    SamplePlot plot;
    plot.resize(480, 200);
    struct Step
    {
        const char* name;
        std::function<void()> change;
        qreal ratio;
        // Total since the plot was created, not the draws of this step; a step that repeats the
        // number before it was served from the cache.
        int rendersAfter;
    };
    // The steps act on one plot and build on each other, so their order matters: going back to
    // ratio 1 draws again because the cache then holds the picture for ratio 2.
    const Step steps[] = {
        {"first paint draws", [] {}, 1, 1},
        {"a repaint blits", [] {}, 1, 1},
        {"a hide and show keeps it",
         [&] {
             plot.hide();
             plot.show();
         },
         1, 1},
        {"new data", [&] { plot.setShift(5); }, 1, 2},
        {"same size again", [&] { plot.resize(480, 200); }, 1, 2},
        {"new size", [&] { plot.resize(500, 200); }, 1, 3},
        {"the desktop turns dark", [&] { switchApplicationPalette(darkPalette(), plot); }, 1, 4},
        {"the widget's own palette", [&] { plot.setPalette(QPalette(QColor(0xd0, 0xe0, 0xf0))); }, 1, 5},
        {"pixel ratio 2", [] {}, 2, 6},
        {"ratio 2 again blits", [] {}, 2, 6},
        {"back to ratio 1", [] {}, 1, 7},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        paintAt(plot, step.ratio);
        EXPECT_EQ(plot.plotRenders(), step.rendersAfter);
    }
    // The plot has a palette of its own by now and no longer follows the application's, so a plain
    // widget is used to see the restored one arrive.
    QWidget plain;
    switchApplicationPalette(light, plain);
}

// A chart scrolled mostly out of sight draws only the strip that shows; the rest, drawn when it
// comes into view, must join it without a seam or a strip drawn twice (antialiased edges and the
// translucent area would darken).
TEST(PlotWidgetTest, PlotDrawnInStripsLooksTheSameAsOneDrawnWhole)
{
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        SamplePlot whole;
        whole.resize(480, 200);
        const QImage expected = paintAt(whole, ratio);

        SamplePlot strips;
        strips.resize(480, 200);
        QImage image((QSizeF(strips.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(strips.palette().color(QPalette::Window));
        strips.render(&image, QPoint(), QRegion(0, 0, 480, 37));
        EXPECT_EQ(strips.plotRenders(), 1);
        strips.render(&image, QPoint(), QRegion(0, 0, 480, 37));
        EXPECT_EQ(strips.plotRenders(), 1) << "the strip drawn is blitted again";
        // Rows 20 to 36 are already drawn, so this adds rows 37 to 149; the full repaint after it
        // adds 150 to 199. That makes three draws in all.
        strips.render(&image, QPoint(), QRegion(0, 20, 480, 130));
        strips.render(&image, QPoint(), QRegion(0, 0, 480, 200));
        EXPECT_EQ(strips.plotRenders(), 3);
        EXPECT_EQ(image, expected);

        strips.setShift(5);
        whole.setShift(5);
        // The lower half comes first this time, so the rest has to join it from above.
        strips.render(&image, QPoint(), QRegion(0, 100, 480, 100));
        strips.render(&image, QPoint(), QRegion(0, 0, 480, 200));
        EXPECT_EQ(image, paintAt(whole, ratio)) << "new data drops every strip";
    }
}

TEST(PlotWidgetTest, CachedPlotLooksTheSameAsAFreshOne)
{
    SamplePlot plot;
    plot.resize(480, 200);
    const QImage first = paintAt(plot, 2);
    const QImage blitted = paintAt(plot, 2);
    EXPECT_EQ(plot.plotRenders(), 1);
    EXPECT_EQ(first, blitted);
    EXPECT_EQ(first.size(), QSize(960, 400)) << "drawn at the device's resolution";

    writePictures(&plot, "chart");
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
