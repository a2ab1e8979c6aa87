#pragma once

#include <spdlog/common.h>
#include <string>
#include <string_view>

namespace vumo::log {

// Appends text with every control character (below 0x20, and 0x7f) written as an escape: "\n", "\r",
// "\t", or "\xHH". Whatever a logged value holds, one record stays one line and a reader's terminal
// sees no control sequence. Other bytes, backslashes and UTF-8 included, are written as they are.
void append_escaped(spdlog::memory_buf_t &dest, std::string_view text);

// The same as a string, for text printed elsewhere (a tool's listing of window titles).
std::string escaped(std::string_view text);

}  // namespace vumo::log
