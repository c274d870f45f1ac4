// A bare Qt Widgets application showing one tray icon and reading /proc/stat once a second, as
// any monitor must: the baseline for the application's resident memory and idle processor use
// (footprint/measure).
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setBrush(Qt::black);
    painter.drawEllipse(3, 3, 16, 16);
    painter.end();
    QSystemTrayIcon tray {QIcon(pixmap)};
    tray.setToolTip("baseline");
    tray.show();
    QTimer sampler;
    QByteArray last;
    QObject::connect(&sampler, &QTimer::timeout, [&last] {
        QFile stat("/proc/stat");
        if (stat.open(QIODevice::ReadOnly))
            last = stat.readAll();
    });
    sampler.start(1000);
    return QApplication::exec();
}
