#pragma once

#include <map>
#include <string>

namespace vumo::appdc {

struct Settings {
  std::string updateUrl;
  std::string localVersion = "0";
  long timeoutMs = 30000;         // whole transfer
  long connectTimeoutMs = 10000;
  long stallTimeoutMs = 15000;    // no body byte for this long ends the transfer
  std::string caFile;             // extra trust anchors; empty: the system's
};

// Values of VUMO_APPDC_<KEY> by key, taken once at init: the host may change its
// environment while the library's threads run, and getenv is not safe against that.
using EnvironmentOverrides = std::map<std::string, std::string>;
EnvironmentOverrides captureEnvironmentOverrides();

// Defaults, then the [appdc] section (or keys outside any section) of the file, then the
// overrides. Returns 0, or the errno of reading an existing file (the rest still applies).
int loadSettings(const std::string &iniPath, const EnvironmentOverrides &overrides, Settings &settings);

}  // namespace vumo::appdc
