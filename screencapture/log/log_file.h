#pragma once

#include <cstddef>
#include <string>

#include "vumo_posix/unique_fd.h"

namespace vumo::log {

// One log file, written straight to the kernel: nothing is buffered in the process, so every line
// is on disk as soon as write returns. Failures throw spdlog::spdlog_ex.
class log_file {
 public:
  log_file() = default;
  log_file(const log_file &) = delete;
  log_file &operator=(const log_file &) = delete;
  ~log_file() { close(); }

  // Creates the file's folder if needed and opens it for appending, emptied first when truncate is
  // set. Tries five times, 20 ms apart, before failing with "Failed opening file <name> for
  // writing".
  void open(const std::string &name, bool truncate);
  // Writes all of it or, failing part-way, cuts the file back so no partial line stays.
  void write(const char *data, std::size_t size);
  void close();

  bool is_open() const { return fd_.valid(); }
  std::size_t size() const;
  const std::string &name() const { return name_; }
  // False once the file was unlinked, or its name leads to another file (or none).
  bool still_at_its_name() const;

 private:
  void cut_back(std::size_t written);

  posix::UniqueFd fd_;
  std::string name_;
};

}  // namespace vumo::log
