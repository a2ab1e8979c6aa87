#pragma once

#include <string>

#include "options.h"

namespace vumo_capture {

// The capture and shot commands, from the library's start to its end; the exit status.
int runCapture(const Options &options);
int runShot(const Options &options);

// A folder for output files, made when missing; false with the reason said.
bool outputFolder(const std::string &folder);

// Starts the library; false with "cannot open display" said when X11 has no screen at all.
bool startLibrary();

}  // namespace vumo_capture
