// A second local user racing the installer: swaps its own file in for the package the moment the
// installer has read the package and closed it, the window between the checksum and the use.
//   package_swapper FOLDER NAME REPLACEMENT [UID]
// Everything that needs the caller's rights (reading REPLACEMENT, watching FOLDER/NAME, opening FOLDER)
// happens first; then it becomes UID (default 65534) and works through the folder's descriptor only,
// as a user who can write into FOLDER and nothing else. Prints "ready" once armed, "swapped" after.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

#include "vumo_posix/write_all.h"

namespace {

bool readAll(const char *path, std::string *content)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char block[65536];
    ssize_t got;
    while ((got = read(fd, block, sizeof(block))) > 0)
        content->append(block, size_t(got));
    close(fd);
    return got == 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const std::string folder = argv[1], name = argv[2];
    const uid_t uid = argc > 4 ? uid_t(std::strtoul(argv[4], nullptr, 10)) : 65534;
    std::string replacement;
    const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int watch = inotify_init1(IN_CLOEXEC);
    if (!readAll(argv[3], &replacement) || folderFd < 0 || watch < 0
        || inotify_add_watch(watch, (folder + "/" + name).c_str(), IN_CLOSE_NOWRITE) < 0)
        return 3;
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0))
        return 4;

    const char *staged = ".swap-in";
    const int stagedFd = openat(folderFd, staged, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (stagedFd < 0 || !vumo::posix::writeAll(stagedFd, replacement.data(), replacement.size()).complete || close(stagedFd) != 0)
        return 5;
    std::puts("ready");
    std::fflush(stdout);

    pollfd waiting{watch, POLLIN, 0};
    if (poll(&waiting, 1, 120000) != 1)
        return 6;
    if (renameat(folderFd, staged, folderFd, name.c_str()) != 0)
        return 7;
    std::puts("swapped");
    return 0;
}
