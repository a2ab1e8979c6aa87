#include "support/log_capture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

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
  char pattern[] = "/tmp/vumo-capture-log-XXXXXX";
  if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  auto& log = vumo::log::LogFacility::shared();
  log.SetLogFolder(folder_.c_str());
  log.SetLevel(vumo::kLogNotice);
}

LogCapture::~LogCapture() {
  auto& log = vumo::log::LogFacility::shared();
  log.SetLevel(0);
  log.Shutdown();
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
}

std::vector<std::string> LogCapture::lines() const {
  const vumo::log::scrambler unscramble{std::string(vumo::log::default_scramble_key())};
  std::vector<std::string> out;
  std::ifstream in(folder_ + "/vumoscreencaplog1.txt");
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
