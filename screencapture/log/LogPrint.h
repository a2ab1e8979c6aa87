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

// printf-style. Writes nothing until the host has set a level and a folder; never fails, never
// blocks longer than it takes the log worker to make room in its queue.
void LogPrint(int level, const char *module, int line, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
