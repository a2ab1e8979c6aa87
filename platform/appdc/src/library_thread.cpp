#include "library_thread.h"

namespace vumo::appdc {
namespace {
thread_local bool onLibraryThread = false;
}

LibraryThreadScope::LibraryThreadScope() { onLibraryThread = true; }
LibraryThreadScope::~LibraryThreadScope() { onLibraryThread = false; }

bool isLibraryThread() { return onLibraryThread; }

}  // namespace vumo::appdc
