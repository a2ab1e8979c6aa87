#pragma once

#include <vumo_upgrade/VumoHttpDownloader.h>

#include <QSignalSpy>
#include <QString>

// Records every signal of one downloader. The end signals are summed up as one text ("complete",
// "error 404", "timeout", ...; several joined by ", "), so comparing it also proves there was
// exactly one.
class DownloadRecorder
{
public:
    explicit DownloadRecorder(Vumo::Upgrade::VumoHttpDownloader *downloader);

    int endCount() const;
    QString outcome() const;
    // Waits generously for an end signal, then lets the event loop run a little so that a second,
    // wrong one would show up too.
    bool waitForEnd(int msecs = 60000);

    // Empty when the progress signals are sane for a completed file of `size` bytes: percentages
    // rising without repeats up to 100, byte counts rising up to (size, size), and not one signal
    // per network packet.
    QString progressProblem(qint64 size, qint64 elapsedMsecs) const;
    int progressCount() const { return m_percent.count() + m_bytes.count(); }

private:
    QSignalSpy m_complete;
    QSignalSpy m_error;
    QSignalSpy m_diskFull;
    QSignalSpy m_writeError;
    QSignalSpy m_timeout;
    QSignalSpy m_percent;
    QSignalSpy m_bytes;
};
