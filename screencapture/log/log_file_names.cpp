#include "screencapture/log/log_file_names.h"

namespace vumo::log {

log_file_names::log_file_names(const std::string &base_name) {
  const std::string::size_type slash = base_name.rfind('/');
  const std::string::size_type dot = base_name.rfind('.');
  const bool has_extension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash);
  stem_ = has_extension ? base_name.substr(0, dot) : base_name;
  extension_ = has_extension ? base_name.substr(dot) : std::string();
}

std::string log_file_names::numbered(std::size_t index) const {
  return stem_ + std::to_string(index) + extension_;
}

}  // namespace vumo::log
