#pragma once

#include <string>

namespace vumo_capture {

// text as a JSON string literal, quotes included.
std::string jsonString(const std::string &text);

}  // namespace vumo_capture
