#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace tavelin {

// Writes a PNG of every visible window into `folder` (made when missing) as "window-<n>.png", n
// being the window's position in `windows` (hidden ones count, so numbers can be skipped). A window
// that cannot be drawn or a file that cannot be written is skipped. Returns the files written.
QStringList snapshotWindows(const QString& folder, const QList<QWidget*>& windows);

} // namespace tavelin
