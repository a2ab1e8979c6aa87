#pragma once

#include <QString>

// The folder the package is downloaded into, under the temporary path the client passes. It must be
// ours alone: another local user must neither receive the package (and swap it after the checksum)
// nor make us empty a folder of theirs through a link.
namespace VumoPackageFolder {

// The parent must belong to this user or root and let nobody else write unless sticky.
// Creates path with mode 0700, or takes the existing folder when it is a real folder (not a link) of
// this user, sets it to 0700 and empties it without ever leaving it. An empty result means ready;
// otherwise it says why the folder was refused. A parent that lets another user rename the folder
// (not this user's or root's, or writable by others without being sticky) is refused too.
QString prepare(const QString &path);

} // namespace VumoPackageFolder
