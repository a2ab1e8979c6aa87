/*
 * Drives writeAll and UniqueFd against real pipes and descriptors. makePipe hands out both ends
 * already wrapped in UniqueFd, so the write tests also lean on that class to close what they
 * opened. Those tests shrink a pipe until a write cannot finish in one call, while the ownership
 * test asks the kernel, through isOpen, what became of a descriptor number. Signal dispositions
 * belong to the whole process, so the first test puts the old SIGUSR1 action back.
 */
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "vumo_posix/unique_fd.h"
#include "vumo_posix/write_all.h"

namespace {

using vumo::posix::UniqueFd;
using vumo::posix::writeAll;
using vumo::posix::WriteResult;

struct Pipe {
  UniqueFd read, write;
};

Pipe makePipe(int flags = 0) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | flags) != 0) ADD_FAILURE() << "pipe2: " << errno;
  return {UniqueFd(fds[0]), UniqueFd(fds[1])};
}

// The answer is about the number, not the pipe: once a later open or dup reuses it, it counts as
// open again, so ask right after the close.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

// Empty but needed: an ignored signal would not interrupt a blocked write, and the default action
// of SIGUSR1 would end the process.
void onSignal(int) {}

// A blocked writer interrupted over and over by a signal without SA_RESTART, and a reader that takes a
// little at a time: every write comes back short or with EINTR, and still all of it arrives in order.
TEST(WriteAll, CarriesTheWholeBufferThroughShortWritesAndSignals) {
  struct sigaction interrupting {};
  interrupting.sa_handler = onSignal;
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &interrupting, &previous), 0);
  Pipe pipe = makePipe();
  ::fcntl(pipe.write.get(), F_SETPIPE_SZ, 4096);
  std::string sent(1 << 18, '\0');
  // The i / 251 term keeps the pattern from repeating every 256 bytes. Byte 0 is 0 and byte 4096
  // is 16, so two swapped pipe-sized blocks show up in the comparison.
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 251);

  std::atomic<bool> finished{false};
  // Needs no lock, because the writer sets it and the test reads it only after the join.
  WriteResult result;
  std::thread writer([&] {
    result = writeAll(pipe.write.get(), sent.data(), sent.size());
    finished = true;
    pipe.write.reset();  // so that a writer that gave up ends the reading too
  });
  std::string received;
  char chunk[1000];
  while (received.size() < sent.size()) {
    if (!finished) ::pthread_kill(writer.native_handle(), SIGUSR1);
    const ssize_t got = ::read(pipe.read.get(), chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    ASSERT_GT(got, 0) << "the pipe ended after " << received.size() << " bytes";
    received.append(chunk, static_cast<size_t>(got));
  }
  writer.join();
  ::sigaction(SIGUSR1, &previous, nullptr);

  EXPECT_TRUE(result.complete);
  EXPECT_EQ(result.written, sent.size());
  EXPECT_EQ(result.error, 0);
  // EXPECT_EQ would print both 262144-byte strings on a mismatch.
  EXPECT_TRUE(received == sent) << "the bytes arrived changed or out of order";
}

// What a caller learns when the write stops: how far it got (a log file cuts that much back) and why.
TEST(WriteAll, SaysHowFarItGotAndWhyItStopped) {
  ::signal(SIGPIPE, SIG_IGN);
  Pipe full = makePipe(O_NONBLOCK);
  // The kernel may round the size up and returns what it really set, so the expected count uses
  // that value. With 4096, 4196 bytes are offered, 4096 fit, and the last 100 meet EAGAIN.
  const int capacity = ::fcntl(full.write.get(), F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  Pipe unread = makePipe();
  // With no reader left a write raises SIGPIPE, which would end the process; ignoring it
  // beforehand turns that into EPIPE.
  unread.read.reset();
  const std::string bytes(static_cast<size_t>(capacity) + 100, 'x');

  struct Case {
    const char* name;
    int fd;
    size_t size;
    bool complete;
    size_t written;
    int error;
  };
  const Case cases[] = {
      {"nothing to write", unread.write.get(), 0, true, 0, 0},
      {"no reader", unread.write.get(), 10, false, 0, EPIPE},
      {"not a descriptor", -1, 10, false, 0, EBADF},
      {"more than a full pipe takes", full.write.get(), bytes.size(), false, static_cast<size_t>(capacity), EAGAIN},
  };
  for (const Case& c : cases) {
    const WriteResult result = writeAll(c.fd, bytes.data(), c.size);
    EXPECT_EQ(result.complete, c.complete) << c.name;
    EXPECT_EQ(result.written, c.written) << c.name;
    EXPECT_EQ(result.error, c.error) << c.name;
  }
}

TEST(UniqueFd, ClosesWhatItOwnsExactlyOnce) {
  Pipe pipe = makePipe();
  // The raw numbers are kept because the moved-from objects no longer give them.
  const int readEnd = pipe.read.get();
  const int writeEnd = pipe.write.get();

  UniqueFd moved(std::move(pipe.read));
  EXPECT_FALSE(pipe.read.valid());
  EXPECT_EQ(moved.get(), readEnd);
  {
    UniqueFd scoped(std::move(moved));
  }
  EXPECT_FALSE(isOpen(readEnd)) << "the scope's end closes it";

  UniqueFd holder;
  holder = std::move(pipe.write);
  EXPECT_TRUE(isOpen(writeEnd));
  // A duplicate is a valid descriptor that the holder can close without losing stderr itself.
  const int other = ::dup(STDERR_FILENO);
  holder.reset(other);
  EXPECT_FALSE(isOpen(writeEnd)) << "reset closes the one it held";
  EXPECT_TRUE(holder.close());
  EXPECT_FALSE(isOpen(other));
  EXPECT_FALSE(holder.valid());
  EXPECT_TRUE(holder.close()) << "closing nothing succeeds";
}

}  // namespace
