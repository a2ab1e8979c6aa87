#include "appdc_fixture.h"

namespace vumo::appdc::test {

void AppDCTest::SetUp() {
  vumo_appdc_logger_set_folder(temp.file("logs").c_str(), 0);
  vumo_appdc_reg_init_callback(&CallbackRecorder::onInit, &recorder);
  vumo_appdc_preference_reg_update_callback(&CallbackRecorder::onPreference, &recorder);
  c213cd7635c563b2(&CallbackRecorder::onUpdateCheck, &recorder);
}

void AppDCTest::TearDown() {
  vumo_appdc_uninit();
  vumo_appdc_reg_init_callback(nullptr, nullptr);
  vumo_appdc_preference_reg_update_callback(nullptr, nullptr);
  c213cd7635c563b2(nullptr, nullptr);
}

void AppDCTest::start(const std::string &app) {
  const size_t before = recorder.eventsOf(CallbackEvent::Init).size();
  ASSERT_TRUE(vumo_appdc_init(app.c_str(), kFlags, dataFolder().c_str()));
  ASSERT_TRUE(recorder.waitFor(CallbackEvent::Init, before + 1));
  EXPECT_EQ(recorder.eventsOf(CallbackEvent::Init).back().code, 0);
}

std::vector<std::string> AppDCTest::newLogLines() {
  std::vector<std::string> lines = readLines(logFile());
  const size_t from = std::min(seenLogLines_, lines.size());
  seenLogLines_ = lines.size();
  return {lines.begin() + static_cast<long>(from), lines.end()};
}

}  // namespace vumo::appdc::test
