#include "ui/common/CardBackground.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegion>
#include <QWidget>

#include <memory>

namespace tavelin::TAVELIN_UNITY_ID {
namespace {

// The surface repainted only in part — strips well inside it, one just inside a rounded corner
// (where a child at the padding lies), a rectangle across its border or a corner — gives there
// the pixels it gives when painted whole, card and inset, at either scale.
TEST(CardBackgroundTest, PartlyRepaintedAsPaintedWhole)
{
    for (const bool card : {true, false})
        for (const qreal ratio : {1.0, 2.0}) {
            QWidget host;
            host.resize(240, 140);
            QWidget* surface = card ? static_cast<QWidget*>(new CardBackground(12, &host))
                                    : static_cast<QWidget*>(new InsetSurface(8, 10, &host));
            surface->setGeometry(0, 0, 240, 140);
            const auto picture = [&] {
                QImage image((QSizeF(240, 140) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(ratio);
                image.fill(QColor(40, 90, 160));
                return image;
            };
            QImage whole = picture();
            surface->render(&whole);
            for (const QRegion& part : {QRegion(20, 30, 150, 14), QRegion(20, 30, 150, 14) + QRegion(60, 80, 40, 40),
                                        QRegion(12, 12, 44, 5), QRegion(100, 0, 30, 20), QRegion(0, 0, 16, 16),
                                        QRegion(225, 120, 15, 20)}) {
                QImage partly = picture();
                // Rendered where it lies: render() puts the region's corner at the offset given.
                surface->render(&partly, part.boundingRect().topLeft(), part);
                for (const QRect& r : part)
                    for (int y = int(r.top() * ratio); y <= int((r.bottom() + 1) * ratio) - 1; ++y)
                        for (int x = int(r.left() * ratio); x <= int((r.right() + 1) * ratio) - 1; ++x)
                            ASSERT_EQ(partly.pixel(x, y), whole.pixel(x, y))
                                << (card ? "card" : "inset") << " at " << ratio << "x, pixel " << x << "," << y;
            }
        }
}

} // namespace
} // namespace tavelin::TAVELIN_UNITY_ID
