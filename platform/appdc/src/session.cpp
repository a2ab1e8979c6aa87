#include "session.h"

#include "check_url.h"
#include "logger.h"

namespace vumo::appdc {

Session::Session(std::string appName, std::string iniPath, EnvironmentOverrides overrides, Settings settings,
                 HostCallbacks &callbacks)
    : appName_(std::move(appName)),
      iniPath_(std::move(iniPath)),
      overrides_(std::move(overrides)),
      callbacks_(callbacks),
      settings_(std::move(settings)),
      checker_([this](CheckResult result) {
        events_.post([this, result = std::move(result)] {
          callbacks_.updateCheck.call(result.seq, result.code, result.body ? result.body->c_str() : nullptr);
        });
      }) {}

Session::~Session() { stop(); }

void Session::reportInit(std::vector<int> codes) {
  events_.post([this, codes = std::move(codes)] {
    for (const int code : codes) {
      logLine(LogLevel::Notice, "init finished, code:%d", code);
      callbacks_.init.call(code);
    }
  });
}

void Session::refreshPreferences(unsigned seq, std::optional<std::vector<int>> scriptedErrors) {
  events_.post([this, seq, scriptedErrors = std::move(scriptedErrors)] {
    Settings fresh;
    const int error = loadSettings(iniPath_, overrides_, fresh);
    {
      std::lock_guard<std::mutex> lock(settingsMutex_);
      settings_ = std::move(fresh);
    }
    for (const int reported : scriptedErrors.value_or(std::vector<int>{error})) {
      logLine(LogLevel::Notice, "preference update seq:%u finished, error:%d", seq, reported);
      callbacks_.preference.call(seq, reported);
    }
  });
}

bool Session::startUpdateCheck(unsigned seq) {
  const Settings current = settings();
  if (current.updateUrl.empty()) {
    logLine(LogLevel::Error, "update check: no update_url in %s or VUMO_APPDC_UPDATE_URL", iniPath_.c_str());
    return false;
  }
  auto url = buildCheckUrl(current.updateUrl, appName_, current.localVersion);
  if (!url) {
    logLine(LogLevel::Error, "update check: update_url is not a URL");
    return false;
  }
  return checker_.submit({seq, std::move(*url), current});
}

void Session::stop() {
  checker_.stop();
  events_.stop();
}

Settings Session::settings() const {
  std::lock_guard<std::mutex> lock(settingsMutex_);
  return settings_;
}

}  // namespace vumo::appdc
