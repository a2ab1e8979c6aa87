#pragma once

#include <memory>

#include "capture/accessibility_service.h"
#include "capture/cursor_service.h"
#include "capture/display_service.h"
#include "capture/window_image_service.h"
#include "capture/window_list_service.h"
#include "capture/workspace_service.h"

namespace vumo::capture {

// The operating system as the capture library uses it: one service per concern. Every service may be
// called from any thread. The screen input pipeline (capture/pipeline) is built on top of these.
class Platform {
 public:
  virtual ~Platform() = default;

  virtual DisplayService& displays() = 0;
  virtual WindowListService& windowList() = 0;
  virtual WindowImageService& windowImages() = 0;
  virtual CursorService& cursor() = 0;
  virtual AccessibilityService& accessibility() = 0;
  virtual WorkspaceService& workspace() = 0;

  // Until the returned object goes, the window list, accessibility and workspace queries of this thread
  // may answer from one reading of the window system, because a round of status checks asks the same
  // things many times. Batches nest; requests that change windows end the reading. May be empty.
  virtual std::shared_ptr<void> beginQueryBatch() { return nullptr; }

  // The platform in use: the installed one; else, on first use, X11 when $DISPLAY can be opened, and
  // otherwise a platform without displays, windows or pictures, on which every capture fails.
  // Both are defined by the backends target (capture/backends), which knows the real backends.
  static std::shared_ptr<Platform> current();
  // Makes `platform` the one in use for every later current() (tests install the simulated one first).
  static void install(std::shared_ptr<Platform> platform);
};

}  // namespace vumo::capture
