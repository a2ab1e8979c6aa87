// The C interface: thin wrappers that keep exceptions from crossing into the host.
#include "vumo_appdc.h"

#include "library.h"
#include "logger.h"

#include <exception>

using vumo::appdc::Library;
using vumo::appdc::LogLevel;
using vumo::appdc::Logger;
using vumo::appdc::logLine;

namespace {

template <typename Result, typename Body>
Result guarded(const char *function, Result failure, Body body) noexcept {
  try {
    return body();
  } catch (const std::exception &error) {
    logLine(LogLevel::Error, "%s: %s", function, error.what());
  } catch (...) {
    logLine(LogLevel::Error, "%s: unknown failure", function);
  }
  return failure;
}

int writeLine(LogLevel level, const char *function, const char *line) {
  return guarded(function, -1, [&] {
    if (!line) {
      logLine(LogLevel::Warn, "%s: line is null", function);
      return -1;
    }
    return Logger::instance().write(level, line) ? 0 : -1;
  });
}

}  // namespace

extern "C" {

void vumo_appdc_logger_set_folder(const char *folder_utf8, unsigned int) {
  guarded(__func__, false, [&] {
    if (!folder_utf8 || !*folder_utf8) {
      logLine(LogLevel::Error, "vumo_appdc_logger_set_folder: folder is missing");
      return false;
    }
    return Logger::instance().setFolder(folder_utf8);
  });
}

int vumo_appdc_logger_notice(const char *line) { return writeLine(LogLevel::Notice, __func__, line); }
int vumo_appdc_logger_warn(const char *line) { return writeLine(LogLevel::Warn, __func__, line); }
int vumo_appdc_logger_error(const char *line) { return writeLine(LogLevel::Error, __func__, line); }

void vumo_appdc_reg_init_callback(vumo_appdc_init_cb cb, void *user) {
  guarded(__func__, false, [&] {
    Library::instance().callbacks().init.set(cb, user);
    return true;
  });
}

void vumo_appdc_preference_reg_update_callback(vumo_appdc_preference_cb cb, void *user) {
  guarded(__func__, false, [&] {
    Library::instance().callbacks().preference.set(cb, user);
    return true;
  });
}

bool vumo_appdc_init(const char *app_name_utf8, int flags, const char *data_folder_utf8) {
  return guarded(__func__, false, [&] { return Library::instance().init(app_name_utf8, flags, data_folder_utf8); });
}

unsigned int vumo_appdc_preference_update(void) {
  return guarded(__func__, 0u, [] { return Library::instance().preferenceUpdate(); });
}

void c213cd7635c563b2(vumo_appdc_update_check_cb cb, void *user) {
  guarded("vumo_appdc_update_reg_check_callback", false, [&] {
    Library::instance().callbacks().updateCheck.set(cb, user);
    return true;
  });
}

int c213cd7635c563b1(int kind) {
  return guarded("vumo_appdc_update_check", 0, [&] { return Library::instance().startUpdateCheck(kind); });
}

void vumo_appdc_uninit(void) {
  guarded(__func__, false, [] {
    Library::instance().uninit();
    return true;
  });
}

}  // extern "C"
