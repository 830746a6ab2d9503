// The floors of bench_startup: the least a Qt Widgets program does before its
// window is mapped. With the argument "text" the window shows one line of
// text, and so pays what any window with a caption pays before it can lay
// itself out: the font set-up.
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget w;
    w.setWindowTitle(QStringLiteral("empty"));
    w.resize(640, 480);
    if (argc > 1 && std::strcmp(argv[1], "text") == 0)
        (new QVBoxLayout(&w))->addWidget(new QLabel(QStringLiteral("Терминал")));
    w.show();
    return app.exec();
}
