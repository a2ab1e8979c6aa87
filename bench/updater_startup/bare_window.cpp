// The anchor of the updater's start-up benchmark: a bare Qt 5 window of a given size.
//   bench_bare_window <width> <height>

#include <QApplication>
#include <QWidget>

#include <cstdlib>

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc != 3)
        return 2;
    QWidget window;
    window.resize(atoi(argv[1]), atoi(argv[2]));
    window.show();
    return application.exec();
}
