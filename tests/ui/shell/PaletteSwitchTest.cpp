/*
 * Checks that a palette change at run time reaches colours that widgets and symbols have already
 * taken on, and that symbol pixmaps come from a cache. The first test shows the window in the
 * starting palette, switches the application to the dark one, lets the events run, and then
 * compares label colours, the fan symbol and actual pixels. The second asks for one symbol with a
 * changed colour, ratio or opacity and watches the counters of the shared cache.
 */
#include "desktop/ControllerBridge.h"
#include "fakes/TestFixtureController.h"
#include "qtsupport/TestPictures.h"
#include "ui/common/ShellActions.h"
#include "ui/common/SpinningFan.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/MainWindowBinding.h"
#include "ui/style/Symbols.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// Restores the light palette however the test ends.
struct LightAfterwards
{
    // Saved on construction, so the object must exist before the palette changes. A failed ASSERT
    // returns from the test early, and the destructor still runs then; without it the dark
    // palette, which belongs to the whole application, would stay for later tests.
    QPalette light = QApplication::palette();
    ~LightAfterwards() { QApplication::setPalette(light); }
};

TEST(PaletteSwitchTest, LightToDarkAtRunTimeRetintsTitlesNamesAndSymbols)
{
    LightAfterwards restore;
    TestFixtureController fixture;
    ControllerBridge bridge(*fixture.controller, fixture.queue, fixture.queue.clock());
    MainWindow window;
    bindMainWindow(window, bridge, ShellActions {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* card = window.findChild<QWidget*>("fanCard-0");
    ASSERT_TRUE(card);
    auto* fanSymbol = card->findChild<SpinningFan*>("spinningFan");
    ASSERT_TRUE(fanSymbol);
    const QColor lightSymbol = fanSymbol->colour();

    const QPalette dark = darkPalette();
    QApplication::setPalette(dark);
    // Widgets learn of the new palette through events, so these have to run before any colour is
    // read.
    QApplication::processEvents();
    const struct
    {
        const char* label;
        QPalette::ColorRole role; // the dark palette's colour the text must take
    } cases[] = {
        {"fansTitle", QPalette::WindowText},     {"systemTitle", QPalette::WindowText},
        {"sensorsTitle", QPalette::WindowText},  {"fanName", QPalette::WindowText},
        {"windowTitle", QPalette::WindowText},   {"fanStatus", QPalette::PlaceholderText},
        {"processesMeasuring", QPalette::PlaceholderText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto* label = window.findChild<QLabel*>(c.label);
        ASSERT_TRUE(label);
        // The secondary labels are expected to carry the PlaceholderText colour in their own
        // WindowText role, so that role is read for every label and only the expected colour
        // differs.
        EXPECT_EQ(label->palette().color(QPalette::WindowText), dark.color(c.role));
    }
    EXPECT_NE(fanSymbol->colour(), lightSymbol) << "the symbol is tinted again";
    // rgb() leaves out the alpha, so this compares the tint and not the opacity.
    EXPECT_EQ(fanSymbol->colour().rgb(), dark.color(QPalette::PlaceholderText).rgb())
        << "in the dark palette's secondary colour";

    // The picture: dark text on a dark window would read as an empty card.
    const QImage picture = window.grab().toImage();
    const QPoint name = window.findChild<QLabel*>("fanName")->mapTo(&window, QPoint(4, 4));
    // Samples 60 by 10 pixels, starting 4 pixels inside the label. A pixel counts as light when
    // its grey value is above 128 of 255, and at least 6 must be, since thin letters cover little
    // of the area.
    int lightPixels = 0;
    for (int x = name.x(); x < name.x() + 60; ++x)
        for (int y = name.y(); y < name.y() + 10; ++y)
            lightPixels += qGray(picture.pixel(x, y)) > 128;
    EXPECT_GT(lightPixels, 5) << "the fan's name shows light on dark";
    // Put back before the pictures are written, so that call starts from the saved palette. The
    // destructor sets it once more, which changes nothing.
    QApplication::setPalette(restore.light);
    writePictures(&window, "main-window");
}

TEST(PaletteSwitchTest, SymbolsAreParsedOncePerNameAndCachedPerLook)
{
    const QPixmap first = symbolPixmap("gearshape", Qt::red, 16, 1);
    // Taken after the first call, so it makes no difference whether the symbol was already in the
    // cache when the test began.
    const SymbolCacheStatistics warm = symbolCacheStatistics();
    EXPECT_EQ(symbolPixmap("gearshape", Qt::red, 16, 1).cacheKey(), first.cacheKey()) << "the same pixmap again";
    symbolPixmap("gearshape", Qt::blue, 16, 1); // a new colour: a fill through the cached mask
    EXPECT_EQ(symbolCacheStatistics().parses, warm.parses);
    EXPECT_EQ(symbolCacheStatistics().renders, warm.renders);
    const QPixmap sharp = symbolPixmap("gearshape", Qt::red, 16, 2);
    EXPECT_EQ(sharp.size(), QSize(32, 32)) << "drawn at the device pixel ratio";
    EXPECT_EQ(sharp.devicePixelRatio(), 2);
    EXPECT_EQ(symbolCacheStatistics().parses, warm.parses) << "a new size renders, never parses again";
    // Exactly one more than at the start: the blue pixmap added none, and the doubled ratio needs
    // a mask of its own.
    EXPECT_EQ(symbolCacheStatistics().renders, warm.renders + 1);
    QColor half(Qt::red);
    half.setAlphaF(0.5f);
    // The tolerance leaves room for alpha being stored in 8 bits, where a half becomes 127 or 128
    // of 255, about 0.498 or 0.502.
    EXPECT_NEAR(symbolPixmap("gearshape", half, 24, 1).toImage().pixelColor(12, 3).alphaF(), 0.5, 0.02)
        << "a colour's opacity carries into the symbol";
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
