#pragma once

#include <QPalette>
#include <QString>

class QWidget;

namespace tavelin {

// A dark desktop's palette, for tests that switch the application from light to dark at run time.
QPalette darkPalette();

// With CVN_TEST_PICTURES=<folder> set, writes pictures of `window` as it is now: "<name>-light.png",
// "<name>-dark.png" (the application palette switched to dark, then back) and "<name>@2x.png" (at
// a device pixel ratio of 2). Without it, does nothing. Returns the files written.
QStringList writePictures(QWidget* window, const QString& name);

} // namespace tavelin
