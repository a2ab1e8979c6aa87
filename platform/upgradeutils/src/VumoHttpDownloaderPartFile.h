#pragma once

#include <QByteArray>
#include <QString>

#include "vumo_posix/unique_fd.h"

namespace Vumo {
namespace Upgrade {

// The file an attempt streams into: "<name>.part" beside its final name, renamed over it on commit.
// Results are errno values (0 on success) because the caller must tell a full disk from other
// failures, which QFile's error codes do not.
class VumoHttpDownloaderPartFile
{
public:
    VumoHttpDownloaderPartFile() = default;
    ~VumoHttpDownloaderPartFile();
    VumoHttpDownloaderPartFile(const VumoHttpDownloaderPartFile &) = delete;
    VumoHttpDownloaderPartFile &operator=(const VumoHttpDownloaderPartFile &) = delete;

    int open(const QString &folder, const QString &name);
    // Opens the partial file an earlier attempt kept, to append to it; size is what it holds.
    int reopen(const QString &folder, const QString &name, qint64 *size);
    // Empties the open file, for an answer that brings the whole file after all.
    int truncate();
    int write(const char *data, qint64 size);
    int commit();
    // Closes and removes the partial file; nothing happens when none is open.
    void discard();
    // Closes the partial file and leaves it for a later attempt to continue.
    void keep();

    // Errors that mean the file does not fit where it is written.
    static bool isOutOfSpace(int error);

private:
    vumo::posix::UniqueFd m_fd;
    QByteArray m_partPath;
    QByteArray m_finalPath;
};

} // namespace Upgrade
} // namespace Vumo
