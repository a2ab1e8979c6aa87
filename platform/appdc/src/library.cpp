#include "library.h"

#include "file_system.h"
#include "library_thread.h"
#include "logger.h"
#include "script.h"

#include <climits>
#include <cstring>

namespace vumo::appdc {
namespace {

// Never 0 (that means "no request") and within int, the update check's return type.
unsigned nextSeq(std::atomic<unsigned> &last) {
  unsigned current = last.load();
  unsigned next;
  do {
    next = current >= INT_MAX ? 1 : current + 1;
  } while (!last.compare_exchange_weak(current, next));
  return next;
}

bool missing(const char *text) { return !text || !*text; }

}  // namespace

Library &Library::instance() {
  // Never destroyed: a host thread may call in while statics are torn down.
  static Library *library = new Library;
  return *library;
}

bool Library::init(const char *appName, int flags, const char *dataFolder) {
  const auto scripted = script::initResult();
  if (scripted && !*scripted) {
    logLine(LogLevel::Notice, "vumo_appdc_init: refused by VUMO_APPDC_SCRIPT_INIT_RESULT");
    return false;
  }
  const bool started = startSession(appName, flags, dataFolder);
  return scripted.value_or(started);
}

bool Library::startSession(const char *appName, int flags, const char *dataFolder) {
  if (missing(appName) || missing(dataFolder)) {
    logLine(LogLevel::Error, "vumo_appdc_init: %s is missing", missing(appName) ? "app name" : "data folder");
    return false;
  }
  if (isLibraryThread()) {
    logLine(LogLevel::Error, "vumo_appdc_init: not allowed inside a library callback");
    return false;
  }
  std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
  {
    std::lock_guard<std::mutex> lock(sessionMutex_);
    if (session_) {
      logLine(LogLevel::Warn, "vumo_appdc_init: already initialised");
      return false;
    }
  }
  logLine(LogLevel::Notice, "vumo_appdc_init app:%s flags:0x%x folder:%s", appName, static_cast<unsigned>(flags),
          dataFolder);
  if (const int error = makeDirectories(dataFolder)) {
    logLine(LogLevel::Error, "vumo_appdc_init: data folder \"%s\" cannot be created: %s", dataFolder,
            std::strerror(error));
    return false;
  }
  const std::string iniPath = joinPath(dataFolder, "appdc.ini");
  EnvironmentOverrides overrides = captureEnvironmentOverrides();
  Settings settings;
  loadSettings(iniPath, overrides, settings);
  auto session = std::make_unique<Session>(appName, iniPath, std::move(overrides), std::move(settings), callbacks_);
  Session *started = session.get();
  {
    // Published before the first callback, which may call straight back in.
    std::lock_guard<std::mutex> lock(sessionMutex_);
    session_ = std::move(session);
  }
  started->reportInit(script::initCodes().value_or(std::vector<int>{0}));
  return true;
}

void Library::uninit() {
  if (isLibraryThread()) {
    logLine(LogLevel::Error, "vumo_appdc_uninit: not allowed inside a library callback");
    return;
  }
  std::lock_guard<std::mutex> lifecycle(lifecycleMutex_);
  std::unique_ptr<Session> session;
  {
    std::lock_guard<std::mutex> lock(sessionMutex_);
    session = std::move(session_);
  }
  if (!session) {
    logLine(LogLevel::Warn, "vumo_appdc_uninit: not initialised");
    return;
  }
  session->stop();
  session.reset();
  logLine(LogLevel::Notice, "vumo_appdc_uninit: done");
}

unsigned Library::preferenceUpdate() {
  const auto scripted = script::preferenceSeq();
  if (scripted && *scripted == 0) {
    logLine(LogLevel::Notice, "vumo_appdc_preference_update: no request, by VUMO_APPDC_SCRIPT_PREFERENCE_SEQ");
    return 0;
  }
  const unsigned seq = requestPreferences(scripted.value_or(nextSeq(lastPreferenceSeq_)));
  return scripted.value_or(seq);
}

unsigned Library::requestPreferences(unsigned seq) {
  std::lock_guard<std::mutex> lock(sessionMutex_);
  if (!session_) {
    logLine(LogLevel::Warn, "vumo_appdc_preference_update: not initialised");
    return 0;
  }
  session_->refreshPreferences(seq, script::preferenceErrors());
  return seq;
}

int Library::startUpdateCheck(int kind) {
  const auto scripted = script::checkResult();
  if (scripted && *scripted == 0) {
    logLine(LogLevel::Notice, "update check: not started, by VUMO_APPDC_SCRIPT_CHECK_RESULT");
    return 0;
  }
  const unsigned seq = requestUpdateCheck(kind, scripted ? static_cast<unsigned>(*scripted) : nextSeq(lastCheckSeq_));
  return scripted.value_or(static_cast<int>(seq));
}

unsigned Library::requestUpdateCheck(int kind, unsigned seq) {
  if (kind != 1) {
    logLine(LogLevel::Error, "update check: unknown kind %d", kind);
    return 0;
  }
  std::lock_guard<std::mutex> lock(sessionMutex_);
  if (!session_) {
    logLine(LogLevel::Warn, "update check: not initialised");
    return 0;
  }
  return session_->startUpdateCheck(seq) ? seq : 0;
}

}  // namespace vumo::appdc
