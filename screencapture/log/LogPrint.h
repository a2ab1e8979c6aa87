#pragma once

// The capture library's one log call, its levels and the module names its components log under.

namespace vumo {

// The level the host sets is a ceiling: a message is written when its level is at most that.
enum LogPrintLevel : int {
  kLogError = 1,
  kLogWarning = 2,
  kLogNotice = 3,
  kLogDebug = 4,
};

namespace log_module {
inline constexpr char kScreenCapture[] = "ScreenCapture";
inline constexpr char kScreenCaptureImpl[] = "ScreenCaptureImpl";
inline constexpr char kCaptureSession[] = "CaptureSession";
inline constexpr char kWindowCaptureSession[] = "WindowCaptureSession";
inline constexpr char kWindowManager[] = "WindowManager";
inline constexpr char kWindowProxy[] = "WindowProxy";
inline constexpr char kThumbnail[] = "Thumbnail";
}  // namespace log_module

}  // namespace vumo

// printf-style. Writes nothing until the host has set a level and a folder. Never fails; waits only
// while the log's queue is full or the log is being re-initialised.
void LogPrint(int level, const char *module, int line, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
