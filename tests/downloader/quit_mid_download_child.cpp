// Downloads argv[1] into the folder argv[2] and quits the application at the first progress report,
// as the updater does when the user cancels in mid-download. Under the sanitizers its exit code
// says whether the transfer was let go of before the event loop ended.

#include <vumo_upgrade/VumoHttpDownloader.h>

#include <QCoreApplication>
#include <QUrl>

using Vumo::Upgrade::VumoHttpDownloader;

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 3)
        return 2;
    // Owned by the application object, like the updater's controller, so that only the end of the
    // event loop ends the transfer.
    auto *downloader = new VumoHttpDownloader(&application);
    downloader->setFileMode(QString::fromLocal8Bit(argv[2]));
    QObject::connect(downloader, &VumoHttpDownloader::progress_bytes, &application, &QCoreApplication::quit);
    QObject::connect(downloader, &VumoHttpDownloader::downloadComplete, &application, [] { QCoreApplication::exit(3); });
    QObject::connect(downloader, &VumoHttpDownloader::downloadError, &application, [] { QCoreApplication::exit(4); });
    downloader->download(QUrl(QString::fromLocal8Bit(argv[1])));
    return application.exec();
}
