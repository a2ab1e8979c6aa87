#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace vumo::log_test {

// A program started with its stdout and stderr on pipes.
class child_process {
 public:
  explicit child_process(const std::vector<std::string> &argv);
  ~child_process();
  child_process(const child_process &) = delete;
  child_process &operator=(const child_process &) = delete;

  // Reads stdout until condition(stdout so far) holds or the time-out passes.
  bool read_stdout_until(const std::function<bool(const std::string &)> &condition,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Reads both pipes to their end and returns the exit status (128 + signal if killed).
  int wait();
  // Ends the child with SIGTERM and reaps it.
  void terminate();

  const std::string &out() const { return out_; }
  const std::string &err() const { return err_; }

 private:
  bool read_some(int timeout_ms);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
};

// Runs a program to its end.
struct process_result {
  int status;
  std::string out;
  std::string err;
};
process_result run_process(const std::vector<std::string> &argv);

}  // namespace vumo::log_test
