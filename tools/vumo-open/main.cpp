// vumo-open -a APPLICATION   start an application bundle (its Contents/MacOS/<name>), a name inside a
//                            bundle (<bundle>/<name>: its Contents/MacOS/<name>) or an executable,
//                            detached; returns once it runs
// vumo-open FILE             hand a file to the desktop's opener (xdg-open) and return its status
#include "detached_launch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: vumo-open -a APPLICATION\n       vumo-open FILE\n");
    return 1;
}

bool isDirectory(const std::string &path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool endsWith(const std::string &text, const std::string &suffix)
{
    return text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A bundle "<dir>/Name.app" runs "<dir>/Name.app/Contents/MacOS/Name", and a name inside a bundle,
// "<dir>/Name.app/Other", runs "<dir>/Name.app/Contents/MacOS/Other"; anything else runs itself.
std::string applicationExecutable(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string::size_type slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string suffix = ".app";
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 && endsWith(folder, suffix) && isDirectory(folder))
        return folder + "/Contents/MacOS/" + name;
    if (!isDirectory(path))
        return path;
    return path + "/Contents/MacOS/" + (endsWith(name, suffix) ? name.substr(0, name.size() - suffix.size()) : name);
}

int openApplication(const std::string &path)
{
    const std::string executable = applicationExecutable(path);
    struct stat info;
    if (stat(executable.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || access(executable.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "vumo-open: unable to find application %s\n", path.c_str());
        return 1;
    }
    const int error = launchDetached(executable);
    if (error != 0) {
        std::fprintf(stderr, "vumo-open: cannot start %s: %s\n", executable.c_str(), std::strerror(error));
        return 1;
    }
    return 0;
}

int openFile(const char *path)
{
    struct stat info;
    if (stat(path, &info) != 0) {
        std::fprintf(stderr, "vumo-open: the file %s does not exist\n", path);
        return 1;
    }
    char *const argv[] = {const_cast<char *>("xdg-open"), const_cast<char *>(path), nullptr};
    execvp(argv[0], argv);
    std::fprintf(stderr, "vumo-open: cannot run xdg-open: %s\n", std::strerror(errno));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "-a") == 0)
        return openApplication(argv[2]);
    if (argc == 2 && argv[1][0] != '-')
        return openFile(argv[1]);
    return usage();
}
