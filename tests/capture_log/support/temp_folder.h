#pragma once

#include <string>

namespace vumo::log_test {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it at the end of the scope.
class temp_folder {
 public:
  temp_folder();
  ~temp_folder();
  temp_folder(const temp_folder &) = delete;
  temp_folder &operator=(const temp_folder &) = delete;

  const std::string &path() const { return path_; }
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace vumo::log_test
