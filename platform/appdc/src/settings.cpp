#include "settings.h"

#include "file_system.h"
#include "ini_file.h"
#include "logger.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vumo::appdc {
namespace {

struct Key {
  const char *name;
  std::string Settings::*text;
  long Settings::*milliseconds;
};

const Key kKeys[] = {
    {"update_url", &Settings::updateUrl, nullptr},
    {"local_version", &Settings::localVersion, nullptr},
    {"timeout_ms", nullptr, &Settings::timeoutMs},
    {"connect_timeout_ms", nullptr, &Settings::connectTimeoutMs},
    {"stall_timeout_ms", nullptr, &Settings::stallTimeoutMs},
    {"ca_file", &Settings::caFile, nullptr},
};

constexpr long kMaxMilliseconds = 24L * 3600 * 1000;

std::string environmentName(const char *key) {
  std::string name = "VUMO_APPDC_";
  for (const char *c = key; *c; ++c) name += static_cast<char>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c);
  return name;
}

// Zero would mean "no limit" to the transfer, which a stalled server must never get.
void apply(const Key &key, const std::string &value, const char *origin, Settings &settings) {
  if (key.text) {
    settings.*key.text = value;
    return;
  }
  errno = 0;
  char *end = nullptr;
  const long number = std::strtol(value.c_str(), &end, 10);
  if (errno != 0 || end == value.c_str() || *end != '\0' || number <= 0 || number > kMaxMilliseconds) {
    logLine(LogLevel::Warn, "%s: %s \"%s\" is not a time-out in milliseconds (1..%ld); keeping %ld", origin,
            key.name, value.c_str(), kMaxMilliseconds, settings.*key.milliseconds);
    return;
  }
  settings.*key.milliseconds = number;
}

}  // namespace

EnvironmentOverrides captureEnvironmentOverrides() {
  EnvironmentOverrides overrides;
  for (const Key &key : kKeys) {
    if (const char *value = std::getenv(environmentName(key.name).c_str())) overrides[key.name] = value;
  }
  return overrides;
}

int loadSettings(const std::string &iniPath, const EnvironmentOverrides &overrides, Settings &settings) {
  settings = Settings{};
  std::string text;
  int error = readFile(iniPath, text);
  if (error == ENOENT) {
    error = 0;
  } else if (error != 0) {
    logLine(LogLevel::Warn, "settings file \"%s\" cannot be read: %s", iniPath.c_str(), std::strerror(error));
  } else {
    const IniFile ini = IniFile::parse(text);
    for (const Key &key : kKeys) {
      auto value = ini.value("appdc", key.name);
      if (!value) value = ini.value("", key.name);
      if (value) apply(key, *value, iniPath.c_str(), settings);
    }
  }
  for (const Key &key : kKeys) {
    const auto found = overrides.find(key.name);
    if (found != overrides.end()) apply(key, found->second, environmentName(key.name).c_str(), settings);
  }
  return error;
}

}  // namespace vumo::appdc
