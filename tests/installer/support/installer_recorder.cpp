// Recording stand-in for the programs the installer starts. Appends its argument vector to the file
// named by VUMO_TEST_RECORD as one record: the count, then every argument, each ended by a NUL byte.
//   VUMO_TEST_EXIT_CODE=n  exit with n after recording
//   VUMO_TEST_CRASH=1      die of SIGKILL after recording
//   VUMO_TEST_RUNNER=path  when started as path: run argv[1..] as a program (the way an administrator
//                          runner would), wait for it, then append the record {"done", <wait status>}
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void appendRecord(int argc, char **argv)
{
    const char *path = std::getenv("VUMO_TEST_RECORD");
    if (!path)
        return;
    std::string record = std::to_string(argc);
    record.push_back('\0');
    for (int i = 0; i < argc; ++i) {
        record += argv[i];
        record.push_back('\0');
    }
    // One write per record, so records of concurrent runs never interleave.
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        _exit(120);
    if (write(fd, record.data(), record.size()) != ssize_t(record.size()))
        _exit(121);
    close(fd);
}

int runRest(int argc, char **argv)
{
    if (argc < 2)
        return 122;
    const pid_t child = fork();
    if (child < 0)
        return 123;
    if (child == 0) {
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::string statusText = std::to_string(status);
    char *done[] = {const_cast<char *>("done"), statusText.data()};
    appendRecord(2, done);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    appendRecord(argc, argv);
    if (const char *runner = std::getenv("VUMO_TEST_RUNNER"); runner && std::strcmp(runner, argv[0]) == 0)
        return runRest(argc, argv);
    if (const char *crash = std::getenv("VUMO_TEST_CRASH"); crash && std::strcmp(crash, "1") == 0)
        raise(SIGKILL);
    const char *code = std::getenv("VUMO_TEST_EXIT_CODE");
    return code ? std::atoi(code) : 0;
}
