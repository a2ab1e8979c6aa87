#include "vumo_crash/alternate_stack.h"

#include <csignal>
#include <cstddef>
#include <sys/mman.h>
#include <unistd.h>

namespace vumo::crash {
namespace {

// The thread's own alternate stack, switched off and unmapped when the thread ends.
struct ThreadStack {
  void *memory = nullptr;
  size_t size = 0;
  bool tried = false;

  ~ThreadStack() {
    if (memory == nullptr) return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(memory, size);
  }
};

thread_local ThreadStack t_stack;

}  // namespace

void ensureAlternateSignalStack() {
  if (t_stack.tried) return;
  t_stack.tried = true;
  // Room for the dump writer, which walks the stack and formats its lines.
  const size_t wanted = 64 * 1024 + static_cast<size_t>(sysconf(_SC_SIGSTKSZ));
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= wanted) return;
  void *memory = mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = wanted;
  if (sigaltstack(&stack, nullptr) != 0) {
    munmap(memory, wanted);
    return;
  }
  t_stack.memory = memory;
  t_stack.size = wanted;
}

}  // namespace vumo::crash
