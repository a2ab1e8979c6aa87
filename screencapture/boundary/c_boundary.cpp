#include "screencapture/boundary/c_boundary.h"

#include "screencapture/log/LogPrint.h"

namespace vumo::boundary {

void reportEscapedException(const char *boundary, const char *what) noexcept {
  try {
    LogPrint(vumo::kLogError, vumo::log_module::kScreenCapture, __LINE__, "%s: stopped %s at the C interface",
             boundary, what ? what : "");
  } catch (...) {
  }
}

}  // namespace vumo::boundary
