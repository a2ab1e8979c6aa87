#pragma once

#include <string>

namespace vumo::appdc {

// Creates the folder and its missing parents; returns 0 or the errno of the failing step.
int makeDirectories(const std::string &path);

std::string joinPath(const std::string &folder, const std::string &name);

// Reads a whole file; returns 0 or the errno of the failure (ENOENT for a missing file).
int readFile(const std::string &path, std::string &contents);

}  // namespace vumo::appdc
