#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vumo::appdc {

// A small INI reader: "[section]" headers, "key = value" lines, ';' or '#' comment lines,
// optional double quotes around a value. Keys before any header belong to section "".
// Later duplicates win; malformed lines are skipped.
class IniFile {
 public:
  static IniFile parse(std::string_view text);

  std::optional<std::string> value(const std::string &section, const std::string &key) const;

 private:
  std::map<std::string, std::map<std::string, std::string>> sections_;
};

}  // namespace vumo::appdc
