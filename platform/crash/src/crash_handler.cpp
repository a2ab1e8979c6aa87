#include "vumo_crash/crash_handler.h"

#include "signal_safe_writer.h"
#include "vumo_crash/alternate_stack.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vumo::crash {
namespace {

struct CrashSignal {
  int number;
  const char *name;
};

constexpr CrashSignal kSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"},   {SIGFPE, "SIGFPE"},
    {SIGILL, "SIGILL"},   {SIGABRT, "SIGABRT"}, {SIGTRAP, "SIGTRAP"},
};

constexpr int kMaxFrames = 128;

// Everything the handler needs is prepared at install time: it may not allocate.
char dumpPath[PATH_MAX + 64];
char executablePath[PATH_MAX];
std::atomic<pid_t> dumpingThread{0};
static_assert(std::atomic<pid_t>::is_always_lock_free, "the handler needs a lock-free flag");

const char *signalName(int number) {
  for (const CrashSignal &signal : kSignals) {
    if (signal.number == number) return signal.name;
  }
  return "unknown";
}

void writeDump(int number, const siginfo_t *info) {
  const int fd = ::open(dumpPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  SignalSafeWriter out(fd);
  out.text("signal: ").text(signalName(number)).text(" (").decimal(number).text(")\n");
  out.text("code: ").decimal(info ? info->si_code : 0).text("\n");
  out.text("address: ").hex(reinterpret_cast<std::uintptr_t>(info ? info->si_addr : nullptr)).text("\n");
  out.text("time: ").utcTime(now.tv_sec).text(" (").decimal(now.tv_sec).text(")\n");
  out.text("pid: ").decimal(::getpid()).text("\n");
  out.text("thread: ").decimal(::syscall(SYS_gettid)).text("\n");
  out.text("executable: ").text(executablePath).text("\n");
  out.text("backtrace:\n");
  void *frames[kMaxFrames];
  backtrace_symbols_fd(frames, backtrace(frames, kMaxFrames), fd);
  out.text("maps:\n").fileContents("/proc/self/maps");
  ::close(fd);
}

void dieOf(int number) {
  struct sigaction defaults {};
  defaults.sa_handler = SIG_DFL;
  sigemptyset(&defaults.sa_mask);
  sigaction(number, &defaults, nullptr);
  // Still blocked inside the handler: delivered, now fatal, as the handler returns. A
  // hardware fault would also recur on return; a raised signal would not.
  raise(number);
}

void onCrash(int number, siginfo_t *info, void *) {
  const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
  pid_t writer = 0;
  if (dumpingThread.compare_exchange_strong(writer, self)) {
    writeDump(number, info);
  } else if (writer != self) {
    // Another thread is writing the dump and ends the process when done.
    for (;;) pause();
  }
  // A crash inside the dump writer itself lands here too and just dies.
  dieOf(number);
}

std::string makeUuid() {
  char text[64] = {};
  const int fd = ::open("/proc/sys/kernel/random/uuid", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n >= 36) return std::string(text, 36);
  }
  unsigned char bytes[16] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    const long long seed = static_cast<long long>(::getpid()) ^ static_cast<long long>(::time(nullptr));
    for (unsigned i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<unsigned char>(seed >> (i % 8 * 8));
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40);  // version 4
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
  std::string uuid;
  for (unsigned i = 0; i < sizeof bytes; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) uuid += '-';
    uuid += "0123456789abcdef"[bytes[i] >> 4];
    uuid += "0123456789abcdef"[bytes[i] & 0xf];
  }
  return uuid;
}

bool makeDirectories(const std::string &path) {
  for (size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    if (::mkdir(path.substr(0, end).c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (end == std::string::npos) break;
  }
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

bool installCrashHandler(const std::string &dumpFolder) {
  static std::mutex mutex;
  static bool installed = false;
  std::lock_guard<std::mutex> lock(mutex);
  if (installed || dumpFolder.empty() || !makeDirectories(dumpFolder)) return false;

  std::string path = dumpFolder;
  if (path.back() != '/') path += '/';
  path += makeUuid() + ".dmp";
  if (path.size() >= sizeof dumpPath) return false;
  std::memcpy(dumpPath, path.c_str(), path.size() + 1);

  const ssize_t length = ::readlink("/proc/self/exe", executablePath, sizeof executablePath - 1);
  executablePath[length > 0 ? length : 0] = '\0';

  // The first backtrace() loads libgcc's unwinder, which allocates; do it now, not in the handler.
  void *frames[4];
  backtrace(frames, 4);

  // A stack overflow leaves no room to run the handler on the faulting stack.
  ensureAlternateSignalStack();
  struct sigaction action {};
  action.sa_sigaction = &onCrash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (const CrashSignal &signal : kSignals) sigaction(signal.number, &action, nullptr);
  installed = true;
  return true;
}

}  // namespace vumo::crash
