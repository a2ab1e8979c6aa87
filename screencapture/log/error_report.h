#pragma once

#include <string>

namespace vumo::log {

// Reports a failure of the log itself (a file that cannot be opened or written) on stderr, at most
// once a second so that a full disk does not flood the host's stderr. An empty description is
// reported as "Unknown exception in logger".
void report_log_error(const std::string &description);

}  // namespace vumo::log
