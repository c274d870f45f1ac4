// A bare Qt Widgets application showing one empty window the size of the main window: the
// baseline for the application's time from launch to its first painted window (footprint/startup).
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setObjectName("main");
    window.setWindowTitle("baseline");
    window.resize(1100, 780);
    window.show();
    return QApplication::exec();
}
