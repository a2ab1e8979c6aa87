#include "support/x_tools.h"

#include <cstdlib>
#include <stdexcept>

#include "vumo_test/child_process.h"

namespace vumo::capture::test_x {

std::string run(const std::string& display, const std::string& command) {
  const vumo::test::ChildResult result =
      vumo::test::runChild({"sh", {"-c", command + " 2>&1"}, {{"DISPLAY", display}}});
  if (result.status != 0) throw std::runtime_error(command + " failed: " + result.out);
  return result.out;
}

Rect xwininfoRect(const std::string& display, uint32_t window) {
  const std::string out = run(display, "xwininfo -id " + std::to_string(window));
  const auto number = [&out](const std::string& label) {
    const size_t at = out.find(label + ":");
    if (at == std::string::npos) throw std::runtime_error("xwininfo says no " + label + ": " + out);
    return std::strtod(out.c_str() + at + label.size() + 1, nullptr);
  };
  // xwininfo gives the inside corner and the inside size; the border lies around them.
  const double border = number("Border width");
  return Rect(number("Absolute upper-left X") - border, number("Absolute upper-left Y") - border,
              number("Width") + 2 * border, number("Height") + 2 * border);
}

}  // namespace vumo::capture::test_x
