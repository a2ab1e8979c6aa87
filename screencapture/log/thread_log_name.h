#pragma once

#include <string>

namespace vumo::log {

// The name a thread registers for its log lines ("[name:id]"). Threads that register none log an
// empty name. The logger reads it once per thread, so register before the thread's first line.
void set_current_thread_log_name(std::string name);
std::string current_thread_log_name();

}  // namespace vumo::log
