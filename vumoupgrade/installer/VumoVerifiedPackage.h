#pragma once

#include "vumo_posix/unique_fd.h"

#include <QCryptographicHash>
#include <QString>

// The package as it was checked. It is opened once without following a link and hashed through that
// descriptor; what is handed on afterwards is the same file, pinned (a hard link, or a copy where
// linking fails) in a fresh folder that no other user can change. A rename in the package's folder
// after the check then changes nothing.
class VumoVerifiedPackage
{
public:
    explicit VumoVerifiedPackage(const QString &path);
    ~VumoVerifiedPackage();
    VumoVerifiedPackage(const VumoVerifiedPackage &) = delete;
    VumoVerifiedPackage &operator=(const VumoVerifiedPackage &) = delete;

    // False when there is no regular file at the path (a link counts as none).
    bool isOpen() const { return file.valid(); }
    qint64 size() const { return fileSize; }
    // Upper-case hex digest of the opened file; empty when it cannot be read.
    QString hexDigest(QCryptographicHash::Algorithm algorithm) const;
    QString md5() const { return hexDigest(QCryptographicHash::Md5); }

    // The path of the pinned file, with the package's own name; empty when it could not be made. The
    // pin lives inside the package's folder when that is ours and nobody else can replace it (it is
    // emptied before the next download), else in the temporary folder if that is safe.
    QString pin();
    // Leaves the pin in place when this object goes (someone else opens it later).
    void keepPin() { keep = true; }

private:
    QString packagePath;
    vumo::posix::UniqueFd file;
    qint64 fileSize = 0;
    QString pinFolder;
    bool keep = false;
};
