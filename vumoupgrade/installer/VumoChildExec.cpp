#include "installer/VumoChildExec.h"

#include <cerrno>
#include <unistd.h>

VumoChildExec::VumoChildExec(const QString &program, const QStringList &args, const QByteArray &failureLine)
    : failureLine(failureLine)
{
    words << program.toUtf8();
    for (const QString &arg : args)
        words << arg.toUtf8();
    argv.reserve(size_t(words.size()) + 1);
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
}

void VumoChildExec::execInChild() const noexcept
{
    execv(argv.front(), argv.data());
    const char *line = failureLine.constData();
    size_t left = size_t(failureLine.size());
    while (left > 0) {
        const ssize_t written = write(STDERR_FILENO, line, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        line += written;
        left -= size_t(written);
    }
    _exit(127);
}
