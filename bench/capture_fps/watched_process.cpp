#include "watched_process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>

#include "vumo_posix/unique_fd.h"
#include "vumo_test/child_process.h"

namespace capture_fps {
namespace {

// User + system seconds of the children this process has reaped so far.
double reapedChildrenCpuSeconds() {
  struct rusage usage {};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

}  // namespace

ProcessResult runWatched(const std::vector<std::string> &argv, const std::string &display, const LineHandler &onLine,
                         const std::string &errorFile) {
  ProcessResult result;
  const vumo::posix::UniqueFd errors(open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  vumo::test::ChildSpec spec{argv.front(), {argv.begin() + 1, argv.end()}, {{"DISPLAY", display}}};
  if (errors.valid()) spec.fds.emplace_back(STDERR_FILENO, errors.get());
  spec.captureOutput = true;

  // The only child reaped meanwhile is this one, so the growth of the reaped children's time is its own
  // (and that of the children it waited for).
  const double cpuBefore = reapedChildrenCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  vumo::test::ChildProcess child;
  try {
    child = vumo::test::ChildProcess::spawn(spec);
  } catch (const std::runtime_error &) {
    return result;
  }
  size_t handled = 0;
  const auto handleLines = [&](const std::string &out) {
    const auto when = std::chrono::steady_clock::now();
    for (size_t end; (end = out.find('\n', handled)) != std::string::npos; handled = end + 1) {
      onLine(out.substr(handled, end - handled), when);
    }
    return false;
  };
  // Until the program closes its output and ends; one that hangs is stopped after an hour.
  child.readStdoutUntil(handleLines, std::chrono::hours(1));
  if (handled < child.out().size()) onLine(child.out().substr(handled), std::chrono::steady_clock::now());
  if (!child.waitForExit(std::chrono::hours(1))) child.stop();
  if (const std::optional<int> status = child.exitStatus(); status && *status != -1) {
    result.exitStatus = WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    result.cpuSeconds = reapedChildrenCpuSeconds() - cpuBefore;
  }
  result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return result;
}

double cpuSecondsOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold blanks and parentheses: the fields that follow start after the last ')'.
  const size_t close = content.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(content.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int index = 3; fields >> field; ++index) {
    if (index == 14) utime = std::atoll(field.c_str());
    if (index == 15) {
      stime = std::atoll(field.c_str());
      break;
    }
  }
  return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

bool numberAfter(const std::string &line, const std::string &key, double *value) {
  const size_t at = line.find(key);
  if (at == std::string::npos) return false;
  char *end = nullptr;
  const double v = std::strtod(line.c_str() + at + key.size(), &end);
  if (end == line.c_str() + at + key.size()) return false;
  *value = v;
  return true;
}

}  // namespace capture_fps
