#include "download_recorder.h"

#include <QStringList>
#include <QTest>

using Vumo::Upgrade::VumoHttpDownloader;

DownloadRecorder::DownloadRecorder(VumoHttpDownloader *downloader)
    : m_complete(downloader, &VumoHttpDownloader::downloadComplete)
    , m_error(downloader, &VumoHttpDownloader::downloadError)
    , m_diskFull(downloader, &VumoHttpDownloader::diskIsFull)
    , m_writeError(downloader, &VumoHttpDownloader::writeFileError)
    , m_timeout(downloader, &VumoHttpDownloader::downloadTimeout)
    , m_percent(downloader, &VumoHttpDownloader::progress)
    , m_bytes(downloader, &VumoHttpDownloader::progress_bytes)
{
}

int DownloadRecorder::endCount() const
{
    return m_complete.count() + m_error.count() + m_diskFull.count() + m_writeError.count() + m_timeout.count();
}

QString DownloadRecorder::outcome() const
{
    QStringList ends;
    for (int i = 0; i < m_complete.count(); ++i)
        ends << QStringLiteral("complete");
    for (const QList<QVariant> &args : m_error)
        ends << QStringLiteral("error %1").arg(args.at(0).toInt());
    for (int i = 0; i < m_diskFull.count(); ++i)
        ends << QStringLiteral("diskfull");
    for (int i = 0; i < m_writeError.count(); ++i)
        ends << QStringLiteral("writeerror");
    for (int i = 0; i < m_timeout.count(); ++i)
        ends << QStringLiteral("timeout");
    return ends.isEmpty() ? QStringLiteral("none") : ends.join(QStringLiteral(", "));
}

bool DownloadRecorder::waitForEnd(int msecs)
{
    if (!QTest::qWaitFor([this] { return endCount() > 0; }, msecs))
        return false;
    QTest::qWait(100);
    return true;
}

QString DownloadRecorder::progressProblem(qint64 size, qint64 elapsedMsecs) const
{
    int lastPercent = -1;
    for (const QList<QVariant> &args : m_percent) {
        const int percent = args.at(0).toInt();
        if (percent <= lastPercent || percent > 100)
            return QStringLiteral("percent %1 after %2").arg(percent).arg(lastPercent);
        lastPercent = percent;
    }
    if (lastPercent != 100)
        return QStringLiteral("percent ends at %1").arg(lastPercent);

    qint64 lastReceived = -1;
    for (const QList<QVariant> &args : m_bytes) {
        const qint64 received = args.at(0).toLongLong();
        const qint64 total = args.at(1).toLongLong();
        if (received < lastReceived || total != size)
            return QStringLiteral("bytes %1/%2 after %3").arg(received).arg(total).arg(lastReceived);
        lastReceived = received;
    }
    if (lastReceived != size)
        return QStringLiteral("bytes end at %1 of %2").arg(lastReceived).arg(size);

    // One byte report per percent step, plus one per 100 ms at most, plus the final one.
    const qint64 allowedBytes = 101 + elapsedMsecs / 100 + 1;
    if (m_bytes.count() > allowedBytes)
        return QStringLiteral("%1 byte reports in %2 ms").arg(m_bytes.count()).arg(elapsedMsecs);
    return QString();
}
