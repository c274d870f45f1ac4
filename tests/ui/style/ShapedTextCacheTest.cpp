/*
 * Compares ShapedTextCache with QPainter pixel by pixel, then counts how often it shapes. Each
 * picture test draws a reference with drawText, then the same text through the cache twice on
 * fresh canvases, so both a first drawing and a repeated one are compared. One cache lives through
 * a whole test, which lets entries from one text, font or scale meet the next. The last test
 * ignores the pictures and reads the shapings() counter.
 */
#include "ui/style/ShapedTextCache.h"

#include "ui/style/Theme.h"
#include "qtsupport/TestCanvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <string>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

QImage blank(qreal ratio)
{
    return testCanvas(QSizeF(160, 30), ratio, Qt::white);
}

// Runs draw on a new white canvas with font and pen already set, so two results for the same ratio
// and font differ only through what draw itself does.
template <typename Draw>
QImage drawn(qreal ratio, const QFont& font, Draw draw)
{
    QImage image = blank(ratio);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(40, 40, 40));
    draw(painter);
    return image;
}

// The cache stands in for QPainter::drawText wherever a row or label draws one line in a box: it
// must leave every pixel as drawText leaves it, for any alignment, script, width and scale.
TEST(ShapedTextCacheTest, PaintsWhatDrawTextPaints)
{
    const struct
    {
        const char* what;
        QString text;
        QRectF box;
        int flags;
    } cases[] = {
        {"name, left", QStringLiteral("CPU Average (fixture)"), {10, 4, 140, 22}, Qt::AlignLeft},
        {"value, right", QStringLiteral("49°C"), {90.3, 4, 42, 22}, Qt::AlignRight},
        {"centred", QStringLiteral("max 64°C"), {20, 0, 120, 30}, Qt::AlignHCenter},
        {"wider than its box: clipped", QStringLiteral("CPU Performance Core Die Sensor 12"), {4, 4, 60, 22},
         Qt::AlignLeft},
        {"taller than its box: clipped", QStringLiteral("Palm Rest"), {4, 10, 100, 6}, Qt::AlignLeft},
        {"trailing spaces", QStringLiteral("SSD  "), {4, 4, 80, 22}, Qt::AlignRight},
        {"right to left", QStringLiteral("حرارة المعالج"), {4, 4, 150, 22}, Qt::AlignRight},
        {"a line break: drawn as it stands", QStringLiteral("two\nlines"), {4, 0, 150, 30}, Qt::AlignLeft},
    };
    // Elided to the box first, as a list row elides a long name.
    const QRectF narrow(6, 4, 90.6, 22);
    const QString longName = QStringLiteral("Airflow Left With A Very Long Name");
    const QFont fonts[] = {theme::font(theme::TextStyle::body), theme::font(theme::TextStyle::caption, QFont::Medium)};
    ShapedTextCache cache;
    for (const auto& c : cases) {
        for (const QFont& font : fonts) {
            // Both scales share the cache: what is kept from a text at 1.0 must not spoil it at
            // 2.0.
            for (const qreal ratio : {1.0, 2.0}) {
                SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(ratio));
                // The rows name only the horizontal alignment; the rest is added once here, so
                // that both ways of drawing get identical flags.
                const int flags = c.flags | Qt::AlignVCenter | Qt::TextSingleLine;
                const QImage expected =
                    drawn(ratio, font, [&](QPainter& painter) { painter.drawText(c.box, flags, c.text); });
                // Twice: shaped, then from the cache.
                for (int pass = 0; pass < 2; ++pass)
                    EXPECT_TRUE(drawn(ratio, font, [&](QPainter& painter) { cache.draw(painter, c.box, flags, c.text); }) ==
                                expected);
            }
        }
    }
    for (const QFont& font : fonts) {
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        // elidedText() takes a whole number of pixels, so the box width of 90.6 becomes 90 for the
        // reference.
        const QString elided = QFontMetrics(font).elidedText(longName, Qt::ElideRight, int(narrow.width()));
        // If the name fitted, the comparison below would pass without anything being elided.
        ASSERT_NE(elided, longName);
        const QImage expected = drawn(1, font, [&](QPainter& painter) { painter.drawText(narrow, flags, elided); });
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_TRUE(drawn(1, font, [&](QPainter& painter) {
                            // The cache gets the full name and the elide mode, and has to arrive
                            // at the same shortened picture itself.
                            cache.draw(painter, narrow, flags, longName, Qt::ElideRight);
                        }) == expected);
    }
}

// Axis labels and legends draw at a baseline point.
TEST(ShapedTextCacheTest, PaintsWhatDrawTextPaintsAtABaseline)
{
    const struct
    {
        const char* what;
        QString text;
        // Fractional points test placement between pixels: x = 12.37 at scale 2 falls on 24.74,
        // where rounding unlike drawText's could shift the glyphs.
        QPointF baseline;
    } cases[] = {
        {"a time label", QStringLiteral("06:21:00"), {12.37, 18.81}},
        {"a legend entry", QStringLiteral("CPU Average (fixture)"), {40, 15.5}},
        {"a unit", QStringLiteral("°C"), {3.9, 20.02}},
        {"right to left", QStringLiteral("حرارة"), {20.5, 16.3}},
    };
    const QFont font = theme::font(theme::TextStyle::caption2);
    ShapedTextCache cache;
    for (const auto& c : cases) {
        for (const qreal ratio : {1.0, 2.0}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(ratio));
            const QImage expected =
                drawn(ratio, font, [&](QPainter& painter) { painter.drawText(c.baseline, c.text); });
            for (int pass = 0; pass < 2; ++pass)
                EXPECT_TRUE(drawn(ratio, font, [&](QPainter& painter) { cache.drawAt(painter, c.baseline, c.text); }) ==
                            expected);
        }
    }
}

TEST(ShapedTextCacheTest, ShapesATextOncePerFontAndForgetsPastItsCapacity)
{
    ShapedTextCache cache(2);
    const QFont body = theme::font(theme::TextStyle::body);
    // The image is discarded; the call serves only to move the counter.
    const auto draw = [&](const QFont& font, const QString& text) {
        drawn(1, font, [&](QPainter& painter) { cache.draw(painter, {0, 0, 100, 20}, Qt::AlignVCenter, text); });
    };
    draw(body, "48°C");
    draw(body, "48°C");
    EXPECT_EQ(cache.shapings(), 1);
    // The same text in another font is a separate entry, which fills the capacity of 2.
    draw(theme::font(theme::TextStyle::caption), "48°C");
    EXPECT_EQ(cache.shapings(), 2);
    draw(body, "49°C"); // a third entry: the cache starts afresh
    draw(body, "48°C");
    // The count runs 1 for 48°C in body, 2 in caption, 3 for 49°C in body, and 4 for 48°C in body
    // again. Had that first entry been kept, it would have stopped at 3.
    EXPECT_EQ(cache.shapings(), 4);
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
