#pragma once

#include "vumo_posix/unique_fd.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// One file inside the bundle, reached from the bundle root one folder at a time without following a
// link: a folder of the bundle that is a link (planted, or shipped that way) must not lead a write, a
// removal or a mode change outside. Every operation works on the last folder's descriptor and the
// file's own name, so it cannot be redirected once the walk is done.
class VumoBundleTarget
{
public:
    enum class State {
        Reached, // the file's folder is open
        Missing, // a folder on the way does not exist yet
        Refused, // a folder on the way is a link or not a folder, or cannot be opened
    };

    // relativePath: "/"-separated below root, ending in the file's name; it must not climb with "..".
    VumoBundleTarget(const QString &root, const QString &relativePath);

    State state() const { return walkState; }
    // The full path, for log lines only.
    QString path() const { return fullPath; }
    // The folder that is missing, or the one that was refused.
    QString stoppedAt() const;

    // Creates the missing folders (mode 0755 before the umask); true when the file's folder is open.
    bool createFolders();

    // True when something, even a dangling link, has the file's name.
    bool exists() const;
    bool isRegularFile() const;
    // Removes the file (not a folder); a missing folder or file counts as removed.
    bool remove() const;
    // Removes the name when it is an empty folder (never a link).
    bool removeEmptyFolder() const;

    int folderFd() const { return folder.get(); }
    const QByteArray &name() const { return leaf; }

private:
    bool descend();

    QString rootPath;
    QString fullPath;
    QStringList folders; // below root, the first of them not opened yet
    int opened = 0;
    QByteArray leaf;
    vumo::posix::UniqueFd folder;
    State walkState = State::Refused;
};
