#pragma once

namespace vumo::appdc {

// Marks the threads the library runs, so calls that would wait for those threads
// (init, uninit) can refuse to run on them instead of deadlocking.
class LibraryThreadScope {
 public:
  LibraryThreadScope();
  ~LibraryThreadScope();
  LibraryThreadScope(const LibraryThreadScope &) = delete;
  LibraryThreadScope &operator=(const LibraryThreadScope &) = delete;
};

bool isLibraryThread();

}  // namespace vumo::appdc
