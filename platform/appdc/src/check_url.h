#pragma once

#include <optional>
#include <string>

namespace vumo::appdc {

// <base>?app=<app>&version=<version>, both escaped, appended to a query the base may
// already have. nullopt when the base is not a URL.
std::optional<std::string> buildCheckUrl(const std::string &base, const std::string &app,
                                         const std::string &version);

// The URL without user info and query, for log lines.
std::string urlForLog(const std::string &url);

}  // namespace vumo::appdc
