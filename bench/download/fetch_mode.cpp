#include "fetch_mode.h"

#include <vumo_upgrade/VumoHttpDownloader.h>

#include <QCoreApplication>
#include <QUrl>

#include <cstdio>

using Vumo::Upgrade::VumoHttpDownloader;

int fetchWithDownloader(const QString &url, const QString &folder)
{
    VumoHttpDownloader downloader;
    downloader.setFileMode(folder);
    const auto failWith = [](const char *what) {
        return [what] {
            std::fprintf(stderr, "bench_download: %s\n", what);
            QCoreApplication::exit(1);
        };
    };
    QObject::connect(&downloader, &VumoHttpDownloader::downloadComplete, [] { QCoreApplication::exit(0); });
    QObject::connect(&downloader, &VumoHttpDownloader::downloadError, [](int code) {
        std::fprintf(stderr, "bench_download: download error %d\n", code);
        QCoreApplication::exit(1);
    });
    QObject::connect(&downloader, &VumoHttpDownloader::diskIsFull, failWith("disk is full"));
    QObject::connect(&downloader, &VumoHttpDownloader::writeFileError, failWith("cannot write the file"));
    QObject::connect(&downloader, &VumoHttpDownloader::downloadTimeout, failWith("time-out"));
    downloader.download(QUrl(url));
    return QCoreApplication::exec();
}
