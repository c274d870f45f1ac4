/*
 * Grabs each visible window and saves it as a PNG; a failure skips just that window, so fewer
 * paths than windows may come back.
 */
#include "ui/app/WindowSnapshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace tavelin {

QStringList snapshotWindows(const QString& folder, const QList<QWidget*>& windows)
{
    QStringList written;
    // QDir takes an empty path as the current directory, so the pictures then land there.
    QDir directory(folder);
    // The folder named by the environment need not exist yet.
    if (!directory.mkpath(QStringLiteral(".")))
        return written;
    for (qsizetype n = 0; n < windows.size(); ++n) {
        QWidget* window = windows[n];
        if (window == nullptr || !window->isVisible())
            continue;
        const QPixmap picture = window->grab();
        if (picture.isNull())
            continue;
        const QString path = directory.filePath(QStringLiteral("window-%1.png").arg(n));
        if (picture.save(path, "PNG"))
            written << path;
    }
    return written;
}

} // namespace tavelin
