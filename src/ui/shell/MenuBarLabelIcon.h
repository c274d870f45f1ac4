#pragma once

#include "ui/shell/MenuBarLabelModel.h"

#include <QIcon>
#include <QPixmap>

class QPalette;

namespace tavelin {

// Paints the tray label. The full label (symbol, marker, readouts in one or two lines) is what the
// stand-in menu-bar window shows; tray hosts draw square icons, so the tray gets the symbol with
// the marker and carries the readouts in its tooltip.
QPixmap paintMenuBarLabel(const MenuBarLabelModel& model, const QPalette& palette, qreal devicePixelRatio);
QIcon menuBarTrayIcon(const MenuBarLabelModel& model, const QPalette& palette);

} // namespace tavelin
