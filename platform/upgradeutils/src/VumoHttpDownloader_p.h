#pragma once

#include "VumoHttpDownloaderPartFile.h"

#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <vumo_upgrade/VumoHttpDownloader.h>

#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace Vumo {
namespace Upgrade {

class VumoHttpDownloader;

// Lives with its downloader on the GUI thread; the network answers arrive through its event loop.
class VumoHttpDownloaderPrivate
{
public:
    enum class Outcome { Complete, Error, DiskFull, WriteFailed, Timeout };

    explicit VumoHttpDownloaderPrivate(VumoHttpDownloader *q);

    void start(const QUrl &url);
    // Ends the attempt without a signal: everything it queued or holds is dropped.
    void stop();
    void finish(Outcome outcome, int code = 0);
    void finishLater(Outcome outcome, int code = 0);
    void finishWithFileError(int error);

    void onMetaDataChanged();
    void onReadyRead();
    void onFinished();
    void onSilenceTimer();

    // Moves what the reply holds into the file; false when that ended the attempt.
    bool drainReply();
    // false when a receiver ended the attempt or destroyed the downloader.
    bool reportProgress(bool final);
    int httpStatus() const;
    // The Content-Length of the current answer, -1 when it has none.
    qint64 announcedLength() const;
    // Takes the answer's headers for a request that continued a partial file; false when that ended
    // the attempt.
    bool acceptContinuation(int status);
    // The version the server names for its file, when it offers ranges of it; empty otherwise.
    QByteArray rangeValidator(int status) const;

    VumoHttpDownloader *const q;
    QNetworkAccessManager *const network;
    QString folder;
    int timeoutMsecs;

    quint64 attempt = 0;
    QNetworkReply *reply = nullptr;
    VumoHttpDownloaderPartFile file;
    QTimer silenceTimer;
    QElapsedTimer sinceActivity;
    QElapsedTimer sinceProgress;
    QUrl url;
    VumoHttpDownloader::ResumePoint resumeRequested;
    VumoHttpDownloader::ResumePoint resumeLeft;
    QByteArray validator;  // of the file this attempt writes
    qint64 offset = 0;     // bytes the file held before this answer's body
    qint64 received = 0;   // bytes in the file
    qint64 total = -1;
    qint64 reportedBytes = -1;
    int reportedPercent = -1;
    std::vector<char> chunk;
};

} // namespace Upgrade
} // namespace Vumo
