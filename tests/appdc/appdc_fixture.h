#pragma once

#include "appdc_test_support.h"
#include "vumo_appdc.h"
#include "vumo_test/temp_dir.h"

#include <gtest/gtest.h>

namespace vumo::appdc::test {

// Every test gets its own log and data folders and a recorder registered for all three
// callbacks; the library is stopped after each test.
class AppDCTest : public ::testing::Test {
 protected:
  static constexpr int kFlags = 0x4000005A;

  void SetUp() override;
  void TearDown() override;

  // Starts the library on dataFolder() and waits for the init callback.
  void start(const std::string &app = "TamoVideoConference");
  std::string dataFolder() const { return temp.file("misc/"); }
  std::string logFile() const { return temp.file("logs/vumo_appdc.log"); }
  // The log lines written since the previous call.
  std::vector<std::string> newLogLines();

  vumo::test::TempDir temp{"vumo-appdc-test"};
  EnvironmentGuard environment;  // restored after TearDown, once the library's threads are gone
  CallbackRecorder recorder;

 private:
  size_t seenLogLines_ = 0;
};

}  // namespace vumo::appdc::test
