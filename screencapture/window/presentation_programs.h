#pragma once

#include <string>

namespace vumo::window {

// Whether windows of this owner may give way to a full-screen slide show of the same process. The owner
// names of the other platform's programs are tested first, then the WM_CLASS classes and program names
// the presentation programs of a Linux desktop give their windows.
bool isPresentationProgram(const std::string& appName);

}  // namespace vumo::window
