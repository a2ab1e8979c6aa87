#include "support/temp_folder.h"

#include <cstdlib>
#include <ftw.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace vumo::log_test {
namespace {

int remove_entry(const char *path, const struct stat *, int, struct FTW *) {
  ::remove(path);
  return 0;
}

}  // namespace

temp_folder::temp_folder() {
  const char *base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/vumo-capture-log-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed for " + pattern);
  }
  path_ = buffer.data();
}

temp_folder::~temp_folder() { ::nftw(path_.c_str(), remove_entry, 16, FTW_DEPTH | FTW_PHYS); }

}  // namespace vumo::log_test
