// vumo-logcat: prints the capture library's scrambled, rotating log files as plain text.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "log_line_filter.h"
#include "logcat_options.h"
#include "scrambled_log_reader.h"
#include "screencapture/log/control_escape.h"
#include "screencapture/log/log_file_names.h"
#include "screencapture/log/scrambler.h"

namespace {

using namespace vumo;

constexpr auto kFollowPollInterval = std::chrono::milliseconds(200);

// The library repeats its header line at the top of every file it rotates to.
bool is_header(std::string_view message) {
  return message.rfind("****************** ", 0) == 0 && message.find(" headinfo ") != std::string_view::npos;
}

bool is_directory(const std::string &path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Oldest first; the last one is the file being written.
std::vector<std::string> log_files_of(const std::string &path) {
  if (!is_directory(path)) {
    return {path};
  }
  const log::log_file_names names(path + "/" + log::kCaptureLogName + ".txt");
  return {names.numbered(3), names.numbered(2), names.numbered(1)};
}

class printer {
 public:
  printer(const logcat::logcat_options &options)
      : scrambler_(options.key),
        filter_(options.module, options.min_level),
        reader_(scrambler_, [this](std::string_view line) { print(line); }) {}

  // Prints a whole file. False when it cannot be opened (a missing rotation is normal).
  bool print_file(const std::string &name) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      return false;
    }
    start_file(name);
    const bool read = reader_.read_available(fd);
    reader_.finish();
    ::close(fd);
    if (!read) {
      std::fprintf(stderr, "vumo-logcat: cannot read %s\n", name.c_str());
    }
    std::fflush(stdout);
    return true;
  }

  // Prints the current file as it grows, moving on when the log rotates. Never returns.
  [[noreturn]] void follow(const std::vector<std::string> &files) {
    const std::string &current = files.back();
    int fd = -1;
    for (;;) {
      if (fd < 0) {
        fd = ::open(current.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
          start_file(current);
        }
      }
      if (fd >= 0) {
        reader_.read_available(fd);
        std::fflush(stdout);
        if (unreadable_) {
          std::exit(1);
        }
        struct stat by_name;
        struct stat open_file;
        ::fstat(fd, &open_file);
        if (::stat(current.c_str(), &by_name) != 0 || by_name.st_ino != open_file.st_ino) {
          // Rotated away: what was written before the rename is still readable through fd.
          reader_.read_available(fd);
          reader_.finish();
          ::close(fd);
          fd = -1;
          print_rotated_past(files, open_file.st_ino);
          continue;
        }
        if (by_name.st_size < ::lseek(fd, 0, SEEK_CUR)) {
          // Emptied in place after a failed rotation.
          reader_.finish();
          ::lseek(fd, 0, SEEK_SET);
          start_file(current);
        }
      }
      std::this_thread::sleep_for(kFollowPollInterval);
    }
  }

  // True when some file did not read as a log under the key: it was not printed.
  bool found_unreadable() const { return unreadable_; }

 private:
  // Files that were started and rotated again between two looks are newer than the one that was
  // being followed (now at index 2 or 3, or gone) and must not be skipped.
  void print_rotated_past(const std::vector<std::string> &files, ino_t followed) {
    std::size_t newer_from = 0;
    for (std::size_t i = 0; i + 1 < files.size(); ++i) {
      struct stat info;
      if (::stat(files[i].c_str(), &info) == 0 && info.st_ino == followed) {
        newer_from = i + 1;
      }
    }
    for (std::size_t i = newer_from; i + 1 < files.size(); ++i) {
      print_file(files[i]);
    }
    std::fflush(stdout);
  }

  void start_file(const std::string &name) {
    file_name_ = name;
    first_line_ = true;
    skipping_file_ = false;
  }

  void print(std::string_view line) {
    if (skipping_file_) {
      return;
    }
    const std::optional<std::string_view> message = logcat::message_of_line(line);
    if (first_line_) {
      first_line_ = false;
      // A file begins with a record; under a wrong key its first bytes are noise, and so is the rest.
      if (!message) {
        std::fprintf(stderr, "vumo-logcat: %s does not read as a log under this key (--key names another)\n",
                     file_name_.c_str());
        skipping_file_ = unreadable_ = true;
        return;
      }
    }
    if (message && is_header(*message)) {
      if (*message == last_header_) {
        return;
      }
      last_header_ = std::string(*message);
    }
    if (filter_.accepts(line)) {
      // The library writes control characters escaped; older files may hold them raw, and a raw one
      // would reach the reader's terminal.
      shown_.clear();
      log::append_escaped(shown_, line);
      shown_.push_back('\n');
      std::fwrite(shown_.data(), 1, shown_.size(), stdout);
    }
  }

  log::scrambler scrambler_;
  spdlog::memory_buf_t shown_;
  std::string file_name_;
  std::string last_header_;
  bool first_line_ = true;
  bool skipping_file_ = false;
  bool unreadable_ = false;
  logcat::log_line_filter filter_;
  logcat::scrambled_log_reader reader_;
};

}  // namespace

int main(int argc, char **argv) {
  logcat::logcat_options options;
  std::string error;
  switch (logcat::parse_options(argc, argv, options, error)) {
    case logcat::parse_result::help:
      std::fputs(logcat::usage_text(), stdout);
      return 0;
    case logcat::parse_result::usage_error:
      std::fprintf(stderr, "vumo-logcat: %s\ntry 'vumo-logcat --help'\n", error.c_str());
      return 2;
    case logcat::parse_result::run:
      break;
  }

  const std::vector<std::string> files = log_files_of(options.path);
  printer out(options);
  bool found = false;
  for (std::size_t i = 0; i + 1 < files.size(); ++i) {
    found = out.print_file(files[i]) || found;
  }
  if (options.follow) {
    out.follow(files);
  }
  found = out.print_file(files.back()) || found;
  if (!found) {
    std::fprintf(stderr, "vumo-logcat: no log files at %s\n", options.path.c_str());
    return 1;
  }
  if (out.found_unreadable()) {
    return 1;
  }
  return 0;
}
