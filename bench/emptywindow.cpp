// The floor of bench_startup: the least a Qt Widgets program does before its
// window is mapped.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("empty"));
    w.resize(640, 480);
    w.show();
    return app.exec();
}
