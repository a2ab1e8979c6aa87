#include "support/x_tools.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace vumo::capture::test_x {

std::string run(const std::string& display, const std::string& command) {
  const std::string line = "DISPLAY='" + display + "' " + command + " 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(line.c_str(), "r"), pclose);
  if (!pipe) throw std::runtime_error("cannot run " + command);
  std::string output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, n);
  const int status = pclose(pipe.release());
  if (status != 0) throw std::runtime_error(command + " failed: " + output);
  return output;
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
