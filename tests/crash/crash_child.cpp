// Installs the crash handler into <dump folder> and crashes the way argv[2] names.
// Prints the install results and, for memory faults, the address that will fault.
#include "vumo_crash/crash_handler.h"

#include <QRunnable>
#include <QThreadPool>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

#include "capture/dispatch/serial_queue.h"
#include "vumo_crash/alternate_stack.h"

namespace {

void announce(const void *address) {
  std::printf("fault %p\n", address);
  std::fflush(stdout);
}

void writeToInaccessiblePage() {
  void *page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  announce(page);
  *static_cast<volatile int *>(page) = 1;
}

// Reading a mapped page past the end of its file is SIGBUS.
void readBeyondTheFile(const char *folder) {
  const std::string path = std::string(folder) + "/empty-file";
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  void *page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
  unlink(path.c_str());
  announce(page);
  std::printf("%d\n", *static_cast<volatile int *>(page));
}

int recurse(int depth) {
  volatile char frame[4096];
  frame[0] = static_cast<char>(depth);
  if (depth < 0) return 0;
  return recurse(depth + 1) + frame[0];
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) return 2;
  const bool first = vumo::crash::installCrashHandler(argv[1]);
  const bool second = vumo::crash::installCrashHandler(argv[1]);
  std::printf("installed %d %d\n", first, second);
  std::fflush(stdout);

  const std::string mode = argv[2];
  if (mode == "segv") writeToInaccessiblePage();
  if (mode == "bus") readBeyondTheFile(argv[1]);
  if (mode == "ill") __builtin_trap();
  if (mode == "fpe") raise(SIGFPE);
  if (mode == "abort") abort();
  if (mode == "stack") std::printf("%d\n", recurse(0));
  if (mode == "thread") std::thread(writeToInaccessiblePage).join();
  // Overflows on threads the process did not install the handler on: a capture queue, and a worker
  // of Qt's pool running a task submitted the project's way.
  if (mode == "queue-stack") {
    vumo::capture::SerialQueue::create("com.vumo.crash.queue")->async([] { std::printf("%d\n", recurse(0)); });
    for (;;) pause();
  }
  if (mode == "pool-stack") {
    QThreadPool::globalInstance()->start(
        QRunnable::create(vumo::crash::onAlternateStack([] { std::printf("%d\n", recurse(0)); })));
    QThreadPool::globalInstance()->waitForDone();
  }
  return 3;  // no crash happened
}
