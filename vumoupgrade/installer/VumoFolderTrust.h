#pragma once

#include <sys/stat.h>

namespace VumoFolderTrust {

// True when no other local user can rename or replace what the folder holds: it belongs to this user
// or root, and nobody else may write into it unless it is sticky (as /tmp is).
bool othersCannotReplaceEntries(const struct stat &folder);

} // namespace VumoFolderTrust
