#include "screencapture/log/folders.h"

#include <cerrno>
#include <sys/stat.h>

namespace vumo::log {
namespace {

bool is_directory(const std::string &path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Another process may create the same folder at the same moment: EEXIST of a directory is success.
bool make_one(const std::string &path) {
  return ::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && is_directory(path));
}

}  // namespace

bool create_folders(const std::string &path) {
  if (path.empty()) {
    return false;
  }
  if (is_directory(path)) {
    return true;
  }
  for (std::string::size_type slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    if (path[slash - 1] == '/') {
      continue;
    }
    const std::string prefix = path.substr(0, slash);
    if (!is_directory(prefix) && !make_one(prefix)) {
      return false;
    }
  }
  return path.back() == '/' ? is_directory(path) : make_one(path);
}

std::string parent_folder(const std::string &path) {
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) {
    return {};
  }
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

}  // namespace vumo::log
