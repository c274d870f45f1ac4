// A bare Qt Widgets application showing one tray icon and nothing else: the baseline for the
// application's resident memory and idle processor use (footprint/measure).
#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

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
    return QApplication::exec();
}
