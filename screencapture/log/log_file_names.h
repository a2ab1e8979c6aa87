#pragma once

#include <cstddef>
#include <string>

namespace vumo::log {

// The capture library's log files are kCaptureLogName + "1.txt" .. "3.txt" in the log folder.
inline constexpr char kCaptureLogName[] = "vumoscreencaplog";

// The numbered files of a rotating log: "dir/name.txt" is kept as dir/name1.txt (current),
// dir/name2.txt and dir/name3.txt (oldest).
class log_file_names {
 public:
  // Splits at the last "." of the file-name part; a name without one has no extension.
  explicit log_file_names(const std::string &base_name);

  std::string numbered(std::size_t index) const;

 private:
  std::string stem_;
  std::string extension_;
};

}  // namespace vumo::log
