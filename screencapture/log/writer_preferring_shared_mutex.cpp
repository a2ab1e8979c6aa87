#include "screencapture/log/writer_preferring_shared_mutex.h"

namespace vumo::log {

writer_preferring_shared_mutex::writer_preferring_shared_mutex() {
  pthread_rwlockattr_t attributes;
  pthread_rwlockattr_init(&attributes);
  pthread_rwlockattr_setkind_np(&attributes, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
  pthread_rwlock_init(&lock_, &attributes);
  pthread_rwlockattr_destroy(&attributes);
}

writer_preferring_shared_mutex::~writer_preferring_shared_mutex() { pthread_rwlock_destroy(&lock_); }

}  // namespace vumo::log
