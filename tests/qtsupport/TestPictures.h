#pragma once

#include <QPalette>
#include <QString>

class QWidget;

namespace tavelin {

// A dark desktop's palette, for tests that switch the application from light to dark at run time.
QPalette darkPalette();
// Switches the application's colours as a desktop does at run time (qt6ct, a desktop theme): the
// application's palette, then the palettes of the widget classes a theme names, as Qt takes them
// from it. Those reach the widgets of each class before their parents have the new palette.
void switchDesktopPalette(const QPalette& palette);

// With CVN_TEST_PICTURES=<folder> set, writes pictures of `window` as it is now: "<name>-light.png",
// "<name>-dark.png" (the application palette switched to dark at run time),
// "<name>-light-again.png" (switched back to light) and "<name>@2x.png" (at a device pixel ratio
// of 2). Without it, does nothing. Returns the files written.
QStringList writePictures(QWidget* window, const QString& name);

} // namespace tavelin
