#include "script.h"

#include "logger.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#ifndef VUMO_APPDC_SCRIPTED
#define VUMO_APPDC_SCRIPTED 0
#endif

namespace vumo::appdc::script {
namespace {

std::optional<long> parseNumber(const std::string &text) {
  errno = 0;
  char *end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || end == text.c_str() || *end != '\0') return std::nullopt;
  return value;
}

std::optional<std::string> variable(const char *name) {
  if (!VUMO_APPDC_SCRIPTED) return std::nullopt;
  const char *value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::optional<long> number(const char *name) {
  const auto text = variable(name);
  if (!text) return std::nullopt;
  const auto value = parseNumber(*text);
  if (!value) logLine(LogLevel::Warn, "%s=\"%s\" is not a number; ignored", name, text->c_str());
  return value;
}

std::optional<std::vector<int>> numberList(const char *name) {
  const auto text = variable(name);
  if (!text) return std::nullopt;
  std::vector<int> values;
  size_t start = 0;
  for (;;) {
    const size_t comma = text->find(',', start);
    const auto value = parseNumber(text->substr(start, comma - start));
    if (!value) {
      logLine(LogLevel::Warn, "%s=\"%s\" is not a comma list of numbers; ignored", name, text->c_str());
      return std::nullopt;
    }
    values.push_back(static_cast<int>(*value));
    if (comma == std::string::npos) return values;
    start = comma + 1;
  }
}

}  // namespace

std::optional<bool> initResult() {
  const auto value = number("VUMO_APPDC_SCRIPT_INIT_RESULT");
  if (!value) return std::nullopt;
  return *value != 0;
}

std::optional<std::vector<int>> initCodes() { return numberList("VUMO_APPDC_SCRIPT_INIT_CODES"); }

std::optional<unsigned> preferenceSeq() {
  const auto value = number("VUMO_APPDC_SCRIPT_PREFERENCE_SEQ");
  if (!value) return std::nullopt;
  return static_cast<unsigned>(*value);
}

std::optional<std::vector<int>> preferenceErrors() { return numberList("VUMO_APPDC_SCRIPT_PREFERENCE_ERRORS"); }

std::optional<int> checkResult() {
  const auto value = number("VUMO_APPDC_SCRIPT_CHECK_RESULT");
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

}  // namespace vumo::appdc::script
