#include "qtsupport/TestPictures.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace tavelin {

QPalette darkPalette()
{
    QPalette palette;
    const QColor window(0x1e, 0x1e, 0x1e);
    const QColor base(0x16, 0x16, 0x16);
    const QColor text(0xea, 0xea, 0xea);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, QColor(0x33, 0x33, 0x33));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0x98, 0x98, 0x9d));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    palette.setColor(QPalette::Midlight, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
    palette.setColor(QPalette::Dark, QColor(0x10, 0x10, 0x10));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::ToolTipBase, QColor(0x33, 0x33, 0x33));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Disabled, QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Disabled, QPalette::Button, QColor(0x2a, 0x2a, 0x2a));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x70, 0x70, 0x70));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x70, 0x70, 0x70));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x70, 0x70, 0x70));
    return palette;
}

void switchDesktopPalette(const QPalette& palette)
{
    QApplication::setPalette(palette);
    for (const char* themed : {"QToolButton", "QAbstractButton", "QCheckBox", "QRadioButton", "QHeaderView",
                               "QAbstractItemView", "QTabBar", "QLabel", "QGroupBox", "QMenu", "QMenuBar",
                               "QTextEdit", "QLineEdit"})
        QApplication::setPalette(palette, themed);
    QApplication::processEvents();
}

namespace {

QPixmap picture(QWidget* window, qreal ratio)
{
    QPixmap pixmap(window->size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(window->palette().color(QPalette::Window));
    window->render(&pixmap);
    return pixmap;
}

} // namespace

QStringList writePictures(QWidget* window, const QString& name)
{
    const QString folder = qEnvironmentVariable("CVN_TEST_PICTURES");
    if (folder.isEmpty() || !window)
        return {};
    QDir().mkpath(folder);
    const QDir directory(folder);
    QStringList written;
    const auto save = [&](const QPixmap& pixmap, const QString& file) {
        if (pixmap.save(directory.filePath(file), "PNG"))
            written << directory.filePath(file);
    };
    QApplication::processEvents();
    save(picture(window, 1), name + "-light.png");
    save(picture(window, 2), name + "@2x.png");
    const QPalette light = QApplication::palette();
    switchDesktopPalette(darkPalette());
    save(picture(window, 1), name + "-dark.png");
    switchDesktopPalette(light);
    save(picture(window, 1), name + "-light-again.png");
    // The application's palette alone again, without the classes' palettes, as the tests run.
    QApplication::setPalette(light);
    QApplication::processEvents();
    return written;
}

} // namespace tavelin
