// vumo-capture: lists screens and windows and captures frames through the VumoScreenCapture C interface.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "capture_run.h"
#include "listing.h"
#include "options.h"
#include "thumbnail_sheet.h"
#include "vumo_screencapture.h"

using namespace vumo_capture;

int main(int argc, char **argv) {
  // A reader that goes away is a write error to report, not a silent death.
  signal(SIGPIPE, SIG_IGN);
  Options options;
  std::string error;
  if (!parseOptions(argc, argv, &options, &error)) {
    std::fprintf(stderr, "vumo-capture: %s\ntry 'vumo-capture --help'\n", error.c_str());
    return 2;
  }
  // Frames are binary: on a terminal they would only garble it.
  if ((options.rawPath == "-" || options.shotPath == "-") && isatty(STDOUT_FILENO)) {
    std::fputs("vumo-capture: standard output is a terminal: redirect it, or name a file\n", stderr);
    return 2;
  }
  if (!options.logFolder.empty()) vumo_screencapture_set_log_level(options.logLevel, options.logFolder.c_str());
  switch (options.command) {
    case Command::kNone:
      std::fputs(shortUsage(), stderr);
      return 2;
    case Command::kHelp:
      std::fputs(usage(), stdout);
      return 0;
    case Command::kVersion:
      std::printf("vumo-capture %s\n", VUMO_CAPTURE_VERSION);
      return 0;
    case Command::kList:
      if (!startLibrary()) return 1;
      printListing(stdout, options.json);
      vumo_screencapture_uninit();
      return 0;
    case Command::kCapture:
      return runCapture(options);
    case Command::kShot:
      return runShot(options);
    case Command::kThumbnails: {
      if (!outputFolder(options.pngFolder)) return 1;
      vumo_screencapture_init();
      const int status = writeThumbnails(options, stdout);
      vumo_screencapture_uninit();
      return status;
    }
  }
  return 2;
}
