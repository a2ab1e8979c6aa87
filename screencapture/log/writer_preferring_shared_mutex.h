#pragma once

#include <pthread.h>

namespace vumo::log {

// A shared mutex on which a waiting exclusive owner blocks new shared owners. std::shared_mutex
// prefers readers on glibc, so a busy logging process could hold a re-initialisation off forever.
// Not recursive: a shared owner must not lock it again.
class writer_preferring_shared_mutex {
 public:
  writer_preferring_shared_mutex();
  ~writer_preferring_shared_mutex();
  writer_preferring_shared_mutex(const writer_preferring_shared_mutex &) = delete;
  writer_preferring_shared_mutex &operator=(const writer_preferring_shared_mutex &) = delete;

  void lock() { pthread_rwlock_wrlock(&lock_); }
  void unlock() { pthread_rwlock_unlock(&lock_); }
  void lock_shared() { pthread_rwlock_rdlock(&lock_); }
  void unlock_shared() { pthread_rwlock_unlock(&lock_); }

 private:
  pthread_rwlock_t lock_;
};

}  // namespace vumo::log
