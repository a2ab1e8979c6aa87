// The platform's own records reach the sink its user installs, and nowhere without one.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "capture/platform_log.h"
#include "vumo_pixel_buffer.h"

using namespace vumo::capture;

namespace {

struct Record {
  int level;
  std::string module;
  std::string text;
};

std::vector<Record> recorded;

void recordInto(int level, const char* module, int, const char* format, va_list args) {
  char text[256];
  vsnprintf(text, sizeof text, format, args);
  recorded.push_back({level, module, text});
}

TEST(PlatformLog, AnInstalledSinkGetsEveryRecordAndWithoutOneNothingIsWritten) {
  recorded.clear();
  testing::internal::CaptureStderr();
  vumo_pixel_buffer_get_width(nullptr);
  setPlatformLogSink(&recordInto);
  vumo_pixel_buffer_get_height(nullptr);
  platformLog(kPlatformLogNotice, "Platform", __LINE__, "chatter %d", 2);
  setPlatformLogSink(nullptr);
  vumo_pixel_buffer_get_height(nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].level, kPlatformLogWarning);
  EXPECT_EQ(recorded[0].module, "PixelBuffer");
  EXPECT_EQ(recorded[0].text, "vumo_pixel_buffer_get_height: (nil) is not a pixel buffer");
  EXPECT_EQ(recorded[1].level, kPlatformLogNotice);
  EXPECT_EQ(recorded[1].module, "Platform");
  EXPECT_EQ(recorded[1].text, "chatter 2");
}

}  // namespace
