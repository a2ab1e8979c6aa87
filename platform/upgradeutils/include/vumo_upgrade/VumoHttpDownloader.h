#pragma once

#include <vumo_upgrade/VumoUpgradeGlobal.h>

#include <QObject>
#include <QSharedPointer>
#include <QByteArray>
#include <QString>
#include <QUrl>

namespace Vumo {
namespace Upgrade {

class VumoHttpDownloaderPrivate;

// Downloads one file at a time over HTTP or HTTPS into a folder, streaming it to disk.
//
// Every attempt started by download() ends with exactly one of downloadComplete(), downloadError(),
// diskIsFull(), writeFileError() or downloadTimeout(), always delivered from the event loop, never
// from inside download(). pause(), a new download(), destruction and the application's quit end the
// running attempt silently. The file is written as "<name>.part" and renamed to its name only once it is complete,
// so a file under the final name is always whole. The partial file outlives its attempt only when the
// attempt ended with an error or a time-out on a server that offers byte ranges and names its file's
// version (a strong ETag, or Last-Modified): resumePoint() then says so, and a downloader given that
// point with resumeFrom() asks for the rest with Range and If-Range. A server that answers with the
// whole file instead (ranges not offered, or the file changed) starts it over from byte 0.
class VUMO_UPGRADE_EXPORT VumoHttpDownloader : public QObject
{
    Q_OBJECT
public:
    explicit VumoHttpDownloader(QObject *parent = nullptr);
    ~VumoHttpDownloader() override;

    // The existing folder the file is written to, under fileNameForUrl() of the address.
    void setFileMode(const QString &folder);

    // How long the transfer may stay silent (no header, no body byte) before downloadTimeout();
    // 30 s unless set.
    void setTimeout(int msecs);

    // The name the file of url is stored under: the last segment of the URL's decoded path, with
    // control characters and backslashes replaced by '_'. Names that could leave the folder or
    // name nothing ("", ".", "..") become "download".
    static QString fileNameForUrl(const QUrl &url);

    // Where the last attempt stopped, for a later attempt to continue; empty when nothing can be.
    struct ResumePoint {
        QUrl url;
        QByteArray validator;
        bool isEmpty() const { return validator.isEmpty(); }
    };
    ResumePoint resumePoint() const;
    // The next download() of the same address continues the partial file the point names.
    void resumeFrom(const ResumePoint &point);

    // Starts a new attempt; a running one is ended silently first.
    void download(const QUrl &url);
    // Ends the running attempt silently and removes its partial file. A later download() starts over.
    void pause();

Q_SIGNALS:
    void downloadComplete();
    // code: the HTTP status of an answer that is not a success (after the redirects it may follow),
    // otherwise a QNetworkReply::NetworkError; ProtocolUnknownError for addresses other than http(s).
    // A body shorter than its Content-Length is RemoteHostClosedError whatever the network layer
    // said; a success other than 200 or 206 that brings no body (204 No Content) is its status.
    void downloadError(int code);
    // The announced length does not fit the folder's free space, or the file system ran out of room.
    void diskIsFull();
    // The file could not be created, written or renamed for another reason.
    void writeFileError();
    void downloadTimeout();
    // Only while the total length is known, and 100 at the end; never goes down or repeats.
    void progress(int percent);
    // total is -1 while the length is unknown.
    void progress_bytes(qint64 received, qint64 total);

private:
    Q_DISABLE_COPY(VumoHttpDownloader)
    QSharedPointer<VumoHttpDownloaderPrivate> d;
};

} // namespace Upgrade
} // namespace Vumo
