// Runs the library's shared log in a process of its own:
//   capture_log_child lines FOLDER COUNT   logs COUNT lines through LogPrint and returns from main
//   capture_log_child folder FOLDER        only sets the folder (and level 3)

#include <cstdlib>
#include <cstring>

#include "screencapture/log/LogFacility.h"
#include "screencapture/log/LogPrint.h"

int main(int argc, char **argv) {
  if (argc < 3) {
    return 2;
  }
  auto &facility = vumo::log::LogFacility::shared();
  facility.SetLogFolder(argv[2]);
  facility.SetLevel(vumo::kLogNotice);
  if (std::strcmp(argv[1], "lines") == 0 && argc == 4) {
    const int count = std::atoi(argv[3]);
    for (int i = 0; i < count; ++i) {
      LogPrint(vumo::kLogNotice, vumo::log_module::kScreenCapture, __LINE__, "line %d", i);
    }
  }
  return 0;
}
