#pragma once

#include <string>
#include <vector>

#include "vumo_test/temp_dir.h"

namespace vumo::capture::test_log {

// Turns the capture log on into a fresh folder for the life of the object and reads it back unscrambled.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // Waits (generously) until a line of the module ends with ":" + message; false when none came.
  bool waitForLine(const std::string& module, const std::string& message) const;
  // How many such lines the log holds now.
  int count(const std::string& module, const std::string& message) const;

 private:
  std::vector<std::string> lines() const;
  vumo::test::TempDir folder_{"vumo-capture-log"};
};

}  // namespace vumo::capture::test_log
