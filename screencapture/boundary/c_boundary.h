#pragma once

#include <exception>
#include <type_traits>

// No C++ exception may leave an exported C function or a callback trampoline: the host is C, and an
// exception unwinding into its frames ends the process. Each boundary runs its body through guarded(),
// which logs what escaped and answers as for bad input.
namespace vumo::boundary {

// Logs that `what` escaped `boundary`; never throws (a failing log is dropped).
void reportEscapedException(const char *boundary, const char *what) noexcept;

// Runs `body`; when it throws, logs and returns `fallback`.
template <typename Result, typename Body>
Result guarded(const char *boundary, Result fallback, Body &&body) noexcept {
  try {
    return body();
  } catch (const std::exception &e) {
    reportEscapedException(boundary, e.what());
  } catch (...) {
    reportEscapedException(boundary, "an exception of unknown type");
  }
  return fallback;
}

// The same for bodies without a result.
template <typename Body, typename = std::enable_if_t<std::is_invocable_v<Body>>>
void guarded(const char *boundary, Body &&body) noexcept {
  guarded(boundary, 0, [&] {
    body();
    return 0;
  });
}

}  // namespace vumo::boundary
