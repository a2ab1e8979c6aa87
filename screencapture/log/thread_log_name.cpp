#include "screencapture/log/thread_log_name.h"

#include <utility>

namespace vumo::log {
namespace {
thread_local std::string registered_name;
}

void set_current_thread_log_name(std::string name) { registered_name = std::move(name); }

std::string current_thread_log_name() { return registered_name; }

}  // namespace vumo::log
