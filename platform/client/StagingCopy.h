#pragma once

#include <QString>

// The updater restores a failed upgrade from the bundle it runs from, so the client never starts it
// from the installed bundle: it copies the bundle into a folder of the user's own and starts the
// updater there.
namespace StagingCopy {

// The per-user folder that holds the copy: the user's cache, never a shared folder.
QString stagingBundlePath(const QString &bundleName);

// Replaces staging with a complete copy of bundle: links stay links with their own text, modes are kept.
// The copy is made beside staging and moved into place, so a half copy never becomes the staging copy.
bool refresh(const QString &bundle, const QString &staging);

// Replaces to with a complete copy of from in the same way, whatever folder holds it.
bool replaceWithCopy(const QString &from, const QString &to);

} // namespace StagingCopy
