// The anchors of the updater's start-up benchmark: a bare Qt 5 window of a given size, with Qt's defaults,
// or like the updater's (OpenGL integration off, a label, a progress bar and a button in it).
//   bench_bare_window <width> <height> [--like-updater]

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3 && argc != 4)
        return 2;
    const bool likeUpdater = argc == 4 && !std::strcmp(argv[3], "--like-updater");
    if (likeUpdater)
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication application(argc, argv);
    QWidget window;
    window.resize(atoi(argv[1]), atoi(argv[2]));
    if (likeUpdater) {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("Downloading the update"), &window));
        auto *bar = new QProgressBar(&window);
        bar->setValue(40);
        layout->addWidget(bar);
        layout->addWidget(new QPushButton(QStringLiteral("Cancel"), &window));
    }
    window.show();
    return application.exec();
}
