#include <vumo_upgrade/VumoHttpDownloader.h>
#include <vumo_upgrade/VumoOwnThread.h>

#include "VumoHttpDownloader_p.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QStorageInfo>
#include <QUrl>

#include <cerrno>

namespace Vumo {
namespace Upgrade {

namespace {

constexpr int kDefaultTimeoutMsecs = 30000;
constexpr int kMaxRedirects = 10;
// Bounds what the network side holds for us: once full, Qt stops reading the socket until the
// file has caught up, so memory stays flat whatever the package size.
constexpr qint64 kReplyBufferBytes = 1 << 20;
constexpr size_t kChunkBytes = 256 << 10;
constexpr qint64 kProgressIntervalMsecs = 100;

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

// The answers that carry the file itself; other successes (204 No Content, ...) only count with a body.
bool carriesTheFile(int status)
{
    return status == 200 || status == 206;
}

} // namespace

VumoHttpDownloaderPrivate::VumoHttpDownloaderPrivate(VumoHttpDownloader *q)
    : q(q)
    , network(new QNetworkAccessManager(q))
    , timeoutMsecs(kDefaultTimeoutMsecs)
    , chunk(kChunkBytes)
{
    silenceTimer.setSingleShot(true);
    QObject::connect(&silenceTimer, &QTimer::timeout, q, [this] { onSilenceTimer(); });
    // A transfer still running when the application ends would be torn down after the event loop,
    // too late for Qt's network thread to let go of it: it ends while the loop still runs.
    if (QCoreApplication *application = QCoreApplication::instance())
        QObject::connect(application, &QCoreApplication::aboutToQuit, q, [this] { stop(); });
}

void VumoHttpDownloaderPrivate::start(const QUrl &target)
{
    stop();
    url = target;
    received = 0;
    offset = 0;
    total = -1;
    reportedBytes = -1;
    reportedPercent = -1;
    validator.clear();
    resumeLeft = {};
    const VumoHttpDownloader::ResumePoint resume = resumeRequested;
    resumeRequested = {};

    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        finishLater(Outcome::Error, QNetworkReply::ProtocolUnknownError);
        return;
    }
    const QString name = VumoHttpDownloader::fileNameForUrl(url);
    const bool continuing = !folder.isEmpty() && !resume.isEmpty() && resume.url == url
        && file.reopen(folder, name, &offset) == 0 && offset > 0;
    if (!continuing) {
        offset = 0;
        if (const int error = folder.isEmpty() ? ENOENT : file.open(folder, name)) {
            finishLater(VumoHttpDownloaderPartFile::isOutOfSpace(error) ? Outcome::DiskFull : Outcome::WriteFailed);
            return;
        }
    }
    received = offset;

    QNetworkRequest request(url);
    if (continuing) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(offset) + '-');
        request.setRawHeader("If-Range", resume.validator);
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // Asked for as stored, so that the announced length counts the bytes that reach the file,
    // which progress and the free-space check rely on.
    request.setRawHeader("Accept-Encoding", "identity");

    reply = network->get(request);
    reply->setReadBufferSize(kReplyBufferBytes);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, q, [this] { onMetaDataChanged(); });
    QObject::connect(reply, &QNetworkReply::readyRead, q, [this] { onReadyRead(); });
    QObject::connect(reply, &QNetworkReply::redirected, q, [this] { sinceActivity.restart(); });
    QObject::connect(reply, &QNetworkReply::finished, q, [this] { onFinished(); });

    sinceActivity.start();
    sinceProgress.start();
    silenceTimer.start(timeoutMsecs);
}

void VumoHttpDownloaderPrivate::stop()
{
    ++attempt;
    silenceTimer.stop();
    if (reply) {
        QNetworkReply *ended = reply;
        reply = nullptr;
        ended->disconnect(q);
        // Deleting a reply closes its connection. abort() would do it at once but, called from one
        // of the reply's own signals, makes Qt report a second error for the reply.
        ended->deleteLater();
        // A reply ended before its request went out leaves the connection idle in Qt's pool, still
        // open to the server: let it go too, unless a new attempt is using it already.
        QObject::connect(ended, &QObject::destroyed, q, [this] {
            if (!reply)
                network->clearConnectionCache();
        });
    }
    file.discard();
}

void VumoHttpDownloaderPrivate::finish(Outcome outcome, int code)
{
    // What an interrupted transfer wrote is kept only when the server can continue that very file.
    const bool interrupted = outcome == Outcome::Error || outcome == Outcome::Timeout;
    if (interrupted && !validator.isEmpty() && received > 0) {
        resumeLeft = {url, validator};
        file.keep();
    }
    stop();
    switch (outcome) {
    case Outcome::Complete:
        emit q->downloadComplete();
        break;
    case Outcome::Error:
        emit q->downloadError(code);
        break;
    case Outcome::DiskFull:
        emit q->diskIsFull();
        break;
    case Outcome::WriteFailed:
        emit q->writeFileError();
        break;
    case Outcome::Timeout:
        emit q->downloadTimeout();
        break;
    }
}

void VumoHttpDownloaderPrivate::finishLater(Outcome outcome, int code)
{
    // Queued so that download() never signals before it returns to its caller.
    const quint64 failedAttempt = attempt;
    QMetaObject::invokeMethod(
        q,
        [this, failedAttempt, outcome, code] {
            if (attempt == failedAttempt)
                finish(outcome, code);
        },
        Qt::QueuedConnection);
}

void VumoHttpDownloaderPrivate::finishWithFileError(int error)
{
    finish(VumoHttpDownloaderPartFile::isOutOfSpace(error) ? Outcome::DiskFull : Outcome::WriteFailed);
}

void VumoHttpDownloaderPrivate::onMetaDataChanged()
{
    sinceActivity.restart();
    const int status = httpStatus();
    if (status >= 400) {
        finish(Outcome::Error, status);
        return;
    }
    // Anything else that is not a success is a redirect on its way or judged when the reply ends.
    if (!isSuccess(status))
        return;
    if (!acceptContinuation(status))
        return;
    validator = rangeValidator(status);
    const qint64 length = announcedLength();
    total = length >= 0 ? offset + length : -1;
    const QStorageInfo storage(folder);
    if (length > 0 && storage.isValid() && length > storage.bytesAvailable())
        finish(Outcome::DiskFull);
}

bool VumoHttpDownloaderPrivate::acceptContinuation(int status)
{
    if (offset == 0)
        return true;
    if (status == 206) {
        // "bytes <first>-<last>/<length>": the part must start where the file ends.
        const QByteArray range = reply->rawHeader("Content-Range").trimmed();
        const int dash = range.indexOf('-');
        if (range.startsWith("bytes ") && dash > 6 && range.mid(6, dash - 6).toLongLong() == offset)
            return true;
        finish(Outcome::Error, QNetworkReply::ProtocolFailure);
        return false;
    }
    // The whole file after all: its version changed, or ranges are not offered.
    if (const int error = file.truncate()) {
        finishWithFileError(error);
        return false;
    }
    offset = 0;
    received = 0;
    return true;
}

QByteArray VumoHttpDownloaderPrivate::rangeValidator(int status) const
{
    const bool offersRanges = status == 206 || reply->rawHeader("Accept-Ranges").trimmed().toLower() == "bytes";
    if (!offersRanges)
        return {};
    // A weak ETag may not be used in If-Range.
    const QByteArray etag = reply->rawHeader("ETag").trimmed();
    if (!etag.isEmpty() && !etag.startsWith("W/"))
        return etag;
    return reply->rawHeader("Last-Modified").trimmed();
}

void VumoHttpDownloaderPrivate::onReadyRead()
{
    sinceActivity.restart();
    if (drainReply())
        reportProgress(false);
}

void VumoHttpDownloaderPrivate::onFinished()
{
    if (!drainReply())
        return;
    const int status = httpStatus();
    if (status >= 400) {
        finish(Outcome::Error, status);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        finish(Outcome::Error, reply->error());
        return;
    }
    if (!isSuccess(status)) {
        finish(Outcome::Error, status);
        return;
    }
    // Qt may end a reply cut off by the server without an error when the close races the last
    // read, so a body short of its announced length is judged here.
    if (announcedLength() >= 0 && received - offset != announcedLength()) {
        finish(Outcome::Error, QNetworkReply::RemoteHostClosedError);
        return;
    }
    if (!carriesTheFile(status) && received == 0) {
        finish(Outcome::Error, status);
        return;
    }
    total = received;
    // Reported before the rename, so that a receiver pausing here is left without any file.
    if (!reportProgress(true))
        return;
    if (const int error = file.commit()) {
        finishWithFileError(error);
        return;
    }
    finish(Outcome::Complete);
}

void VumoHttpDownloaderPrivate::onSilenceTimer()
{
    const qint64 silentMsecs = sinceActivity.elapsed();
    if (silentMsecs >= timeoutMsecs)
        finish(Outcome::Timeout);
    else
        silenceTimer.start(static_cast<int>(timeoutMsecs - silentMsecs));
}

bool VumoHttpDownloaderPrivate::drainReply()
{
    // Bodies of answers that are not the file (a redirect's page) are read and dropped.
    const bool keep = isSuccess(httpStatus());
    for (;;) {
        const qint64 size = reply->read(chunk.data(), static_cast<qint64>(chunk.size()));
        if (size <= 0)
            return true;
        if (!keep)
            continue;
        if (const int error = file.write(chunk.data(), size)) {
            finishWithFileError(error);
            return false;
        }
        received += size;
    }
}

bool VumoHttpDownloaderPrivate::reportProgress(bool final)
{
    const int percent = total > 0 ? static_cast<int>(qMin<qint64>(100, received * 100 / total)) : (final ? 100 : -1);
    const bool percentMoved = percent > reportedPercent;
    if (!final && !percentMoved && sinceProgress.elapsed() < kProgressIntervalMsecs)
        return true;
    sinceProgress.restart();

    const QPointer<VumoHttpDownloader> alive(q);
    const quint64 reportingAttempt = attempt;
    const auto stillRunning = [&] { return alive && attempt == reportingAttempt; };
    if (percentMoved) {
        reportedPercent = percent;
        emit q->progress(percent);
        if (!stillRunning())
            return false;
    }
    if (received != reportedBytes) {
        reportedBytes = received;
        emit q->progress_bytes(received, total);
        if (!stillRunning())
            return false;
    }
    return true;
}

int VumoHttpDownloaderPrivate::httpStatus() const
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

qint64 VumoHttpDownloaderPrivate::announcedLength() const
{
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    return length.isValid() ? length.toLongLong() : -1;
}

VumoHttpDownloader::VumoHttpDownloader(QObject *parent)
    : QObject(parent)
    , d(new VumoHttpDownloaderPrivate(this))
{
}

VumoHttpDownloader::~VumoHttpDownloader()
{
    d->stop();
}

void VumoHttpDownloader::setFileMode(const QString &folder)
{
    VUMO_ASSERT_OWN_THREAD(this);
    d->folder = folder;
}

void VumoHttpDownloader::setTimeout(int msecs)
{
    VUMO_ASSERT_OWN_THREAD(this);
    d->timeoutMsecs = qMax(1, msecs);
}

VumoHttpDownloader::ResumePoint VumoHttpDownloader::resumePoint() const
{
    return d->resumeLeft;
}

void VumoHttpDownloader::resumeFrom(const ResumePoint &point)
{
    VUMO_ASSERT_OWN_THREAD(this);
    d->resumeRequested = point;
}

void VumoHttpDownloader::download(const QUrl &url)
{
    VUMO_ASSERT_OWN_THREAD(this);
    d->start(url);
}

void VumoHttpDownloader::pause()
{
    VUMO_ASSERT_OWN_THREAD(this);
    d->stop();
}

} // namespace Upgrade
} // namespace Vumo
