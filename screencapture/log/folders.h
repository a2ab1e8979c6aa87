#pragma once

#include <string>

namespace vumo::log {

// Makes sure path is a directory, creating it and its missing parents (mode 0777 before the umask).
// Only "/" separates: on Linux "\" is an ordinary file-name character.
bool create_folders(const std::string &path);

// The folder part of a file path ("" when there is none).
std::string parent_folder(const std::string &path);

}  // namespace vumo::log
