#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// What a forked child needs to become the program. Built before fork(): a child of a multi-threaded
// process may only make async-signal-safe calls, so it must not allocate, lock or log through Qt.
class VumoChildExec
{
public:
    // failureLine is written to stderr when the program cannot be executed.
    VumoChildExec(const QString &program, const QStringList &args, const QByteArray &failureLine);

    VumoChildExec(const VumoChildExec &) = delete;
    VumoChildExec &operator=(const VumoChildExec &) = delete;

    // Runs in the child only: execv, and on failure the failure line and _exit(127).
    [[noreturn]] void execInChild() const noexcept;

private:
    QList<QByteArray> words;
    std::vector<char *> argv;
    QByteArray failureLine;
};
