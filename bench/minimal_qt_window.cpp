// The yardstick of the door's start-up: the least a Qt Widgets program does to show one
// 40 x 40 window.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("minimal"));
    window.resize(40, 40);
    window.show();
    return app.exec();
}
