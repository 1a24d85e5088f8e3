/*
 * Gathers blocking waits from many threads into one background poll. A caller puts a Waiter from
 * its own stack on the shared list, writes a byte to the pipe and sleeps on the condition
 * variable; the thread polls a snapshot of the list, marks entries ready or timed out, unlinks
 * them and wakes the callers. One mutex guards the list and the done flags, but it is not held
 * during the poll, so new waiters can join meanwhile.
 */
#include "tarvelon/net/select_thread.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "halvex/core/clock.h"
#include "halvex/core/log.h"
#include "halvex/core/thread.h"

namespace {

struct Waiter {
  int fd;
  uint64_t deadline;  // hlvTickMs64
  bool done = false;
  bool ready = false;
};

struct SelectState {
  std::mutex mutex;
  std::condition_variable wake;  // waiters wait on it for done
  std::vector<Waiter*> waiters;
  int pipe[2] = {-1, -1};        // wakes the poll when a waiter arrives
  bool started = false;
};

SelectState& state() {
  static SelectState* s = new SelectState;  // lives as long as the thread
  return *s;
}

void drain(int fd) {
  // The read end is non-blocking, so the loop ends once the pipe is empty.
  char buffer[64];
  while (read(fd, buffer, sizeof buffer) > 0) {
  }
}

void* selectThread(void*) {
  SelectState& s = state();
  std::vector<Waiter*> snapshot;
  std::vector<pollfd> fds;
  for (;;) {
    int timeout = -1;
    {
      std::lock_guard<std::mutex> lock(s.mutex);
      snapshot = s.waiters;
      uint64_t now = hlvTickMs64();
      for (Waiter* w : snapshot) {
        int left = w->deadline > now ? static_cast<int>(w->deadline - now) : 0;
        // The nearest deadline bounds the poll: waits with 200 ms and 50 ms left give 50, and an
        // empty list leaves -1, so only the pipe wakes the thread.
        timeout = timeout < 0 ? left : std::min(timeout, left);
      }
    }
    fds.assign(1, pollfd{s.pipe[0], POLLIN, 0});
    for (Waiter* w : snapshot) fds.push_back(pollfd{w->fd, POLLIN, 0});
    int rc = poll(fds.data(), fds.size(), timeout);
    if (rc < 0 && errno != EINTR) hlvSleepMs(1);
    if (fds[0].revents) drain(s.pipe[0]);

    std::lock_guard<std::mutex> lock(s.mutex);
    uint64_t now = hlvTickMs64();
    bool any = false;
    // Only this thread removes waiters, so every snapshot entry is still live.
    for (size_t i = 0; i < snapshot.size(); ++i) {
      Waiter* w = snapshot[i];
      // Hang-ups and errors count as events too, and events are tested before the deadline, so
      // data seen just as time runs out still makes the wait succeed.
      if (rc > 0 && fds[i + 1].revents) {
        w->ready = true;
        w->done = true;
      } else if (now >= w->deadline) {
        w->done = true;
      }
      any = any || w->done;
    }
    if (any) {
      // Unlink before the mutex is released: a Waiter lives in its caller's stack frame and is
      // gone once that caller returns.
      std::erase_if(s.waiters, [](Waiter* w) { return w->done; });
      s.wake.notify_all();
    }
  }
  return nullptr;
}

}  // namespace

void _tarvelonNetSelectStart() {
  SelectState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.started) return;
  if (pipe2(s.pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    hlvLogError("NETWORK_SELECT: cannot make its wake-up pipe\n");
    return;
  }
  if (hlvThreadStart("NETWORK_SELECT", selectThread, nullptr) != 0) {
    hlvLogError("NETWORK_SELECT: cannot start the thread\n");
    close(s.pipe[0]);
    close(s.pipe[1]);
    s.pipe[0] = s.pipe[1] = -1;
    return;
  }
  s.started = true;
}

bool _tarvelonNetWaitReadable(int fd, uint32_t timeoutMs) {
  _tarvelonNetSelectStart();
  SelectState& s = state();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.started) {
    // No thread: wait here on our own rather than not at all.
    lock.unlock();
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, static_cast<int>(timeoutMs)) > 0;
  }
  Waiter waiter{fd, hlvTickMs64() + timeoutMs};
  s.waiters.push_back(&waiter);
  // A full pipe loses nothing, since its unread bytes already wake the poll.
  char one = 1;
  (void)!write(s.pipe[1], &one, 1);
  s.wake.wait(lock, [&] { return waiter.done; });
  return waiter.ready;
}
