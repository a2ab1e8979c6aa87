#include "installer/VumoFolderTrust.h"

#include <unistd.h>

namespace VumoFolderTrust {

bool othersCannotReplaceEntries(const struct stat &folder)
{
    if (!S_ISDIR(folder.st_mode) || (folder.st_uid != geteuid() && folder.st_uid != 0))
        return false;
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (folder.st_mode & S_ISVTX) != 0;
}

} // namespace VumoFolderTrust
