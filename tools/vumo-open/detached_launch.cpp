#include "detached_launch.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "vumo_posix/write_all.h"

namespace {

// The grandchild: becomes the application, or reports why it could not.
[[noreturn]] void becomeApplication(const std::string &executable, int reportFd)
{
    const int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) {
        dup2(devNull, STDIN_FILENO);
        if (devNull != STDIN_FILENO)
            close(devNull);
    }
    char *const argv[] = {const_cast<char *>(executable.c_str()), nullptr};
    execv(executable.c_str(), argv);
    const int error = errno;
    vumo::posix::writeAll(reportFd, &error, sizeof(error));
    _exit(127);
}

} // namespace

int launchDetached(const std::string &executable)
{
    // The report pipe closes on a successful exec, so an empty read means the application runs.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return errno;

    const pid_t middle = fork();
    if (middle < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return error;
    }
    if (middle == 0) {
        close(report[0]);
        setsid();
        const pid_t application = fork();
        if (application < 0) {
            const int error = errno;
            vumo::posix::writeAll(report[1], &error, sizeof(error));
            _exit(127);
        }
        if (application == 0)
            becomeApplication(executable, report[1]);
        _exit(0);
    }

    close(report[1]);
    while (waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got;
    do {
        got = read(report[0], &error, sizeof(error));
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    return got == ssize_t(sizeof(error)) ? error : 0;
}
