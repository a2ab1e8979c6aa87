#pragma once

#include <optional>
#include <string>

namespace vumo::logcat {

struct logcat_options {
  std::string path;  // a log folder, or one log file
  std::string key;
  bool follow = false;
  std::optional<std::string> module;
  std::optional<char> min_level;  // one of "DIWEC"
};

enum class parse_result { run, help, usage_error };

// Fills options from the command line; on a usage error, error says what is wrong.
parse_result parse_options(int argc, char **argv, logcat_options &options, std::string &error);

const char *usage_text();

}  // namespace vumo::logcat
