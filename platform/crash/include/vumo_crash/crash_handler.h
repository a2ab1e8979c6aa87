#pragma once

#include <string>

namespace vumo::crash {

// Installs the process's crash handler for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and
// SIGTRAP. On a crash it writes one text dump, <dumpFolder>/<uuid>.dmp (signal, code,
// fault address, time, pid, thread, executable, backtrace and the memory map), then lets
// the process die of its signal. The folder is created when missing. The handler is never
// removed; only the first successful call installs it, later calls return false. The
// alternate signal stack is set up for the calling thread; every other thread that runs the
// project's code gets its own through ensureAlternateSignalStack (alternate_stack.h).
bool installCrashHandler(const std::string &dumpFolder);

}  // namespace vumo::crash
