#include "support/log_capture.h"

#include <fstream>

#include "screencapture/log/LogFacility.h"
#include "screencapture/log/LogPrint.h"
#include "screencapture/log/scrambler.h"
#include "vumo_test/wait_until.h"

namespace vumo::capture::test_log {
namespace {

bool matches(const std::string& line, const std::string& module, const std::string& message) {
  const std::string tail = ":" + message;
  return line.find("[" + module + ":") != std::string::npos && line.size() >= tail.size() &&
         line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

LogCapture::LogCapture() {
  auto& log = vumo::log::LogFacility::shared();
  log.SetLogFolder(folder_.path().c_str());
  log.SetLevel(vumo::kLogNotice);
}

LogCapture::~LogCapture() {
  auto& log = vumo::log::LogFacility::shared();
  log.SetLevel(0);
  log.Shutdown();
}

std::vector<std::string> LogCapture::lines() const {
  const vumo::log::scrambler unscramble{std::string(vumo::log::default_scramble_key())};
  std::vector<std::string> out;
  std::ifstream in(folder_.file("vumoscreencaplog1.txt"));
  std::string line;
  while (std::getline(in, line)) {
    unscramble.apply_to_line(line.data(), line.size());
    out.push_back(line);
  }
  return out;
}

int LogCapture::count(const std::string& module, const std::string& message) const {
  int n = 0;
  for (const auto& line : lines()) n += matches(line, module, message);
  return n;
}

bool LogCapture::waitForLine(const std::string& module, const std::string& message) const {
  return vumo::test::waitUntil([&] { return count(module, message) > 0; });
}

}  // namespace vumo::capture::test_log
