#pragma once

// A dark desktop's palette, for pictures and palette-switch tests on the offscreen platform (whose
// own palette is light).

#include <QColor>
#include <QPalette>

namespace tavelin {

inline QPalette darkPalette()
{
    QPalette dark(QColor(0x32, 0x32, 0x32), QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
    dark.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
    dark.setColor(QPalette::Text, QColor(0xf2, 0xf2, 0xf2));
    dark.setColor(QPalette::ButtonText, QColor(0xf2, 0xf2, 0xf2));
    dark.setColor(QPalette::PlaceholderText, QColor(0x98, 0x98, 0x9d));
    dark.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::Mid, QColor(0x48, 0x48, 0x4a));
    return dark;
}

} // namespace tavelin
