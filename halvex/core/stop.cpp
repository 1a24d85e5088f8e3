#include "halvex/core/stop.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "halvex/core/settings.h"

namespace {

struct Census {
  std::mutex mutex;
  std::condition_variable changed;  // a thread left, or the stop request came
  std::map<std::string, size_t> running;
  size_t total = 0;
};

// Never destroyed: detached threads may leave while exit() runs.
Census& census() {
  static Census* c = new Census;
  return *c;
}

std::atomic<bool> g_stopRequested{false};

}  // namespace

void hlvStopRequest() {
  {
    std::lock_guard<std::mutex> lock(census().mutex);
    g_stopRequested = true;
  }
  census().changed.notify_all();
}

bool hlvStopRequested() { return g_stopRequested.load(); }

bool hlvSleepUnlessStopped(uint64_t ms) {
  ms = hlvScaleMs(ms);
  if (ms == 0) return !g_stopRequested;
  std::unique_lock<std::mutex> lock(census().mutex);
  return !census().changed.wait_for(lock, std::chrono::milliseconds(ms), [] { return g_stopRequested.load(); });
}

size_t hlvThreadsRunning(const char* name) {
  std::lock_guard<std::mutex> lock(census().mutex);
  if (!name) return census().total;
  auto found = census().running.find(name);
  return found == census().running.end() ? 0 : found->second;
}

bool hlvThreadsWaitEnded(const char* name, uint64_t timeoutMs) {
  const std::string wanted = name ? name : "";
  auto none = [&] {
    if (!name) return census().total == 0;
    auto found = census().running.find(wanted);
    return found == census().running.end() || found->second == 0;
  };
  std::unique_lock<std::mutex> lock(census().mutex);
  return census().changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), none);
}

void _hlvThreadCensusEnter(const char* name) {
  std::lock_guard<std::mutex> lock(census().mutex);
  ++census().running[name ? name : ""];
  ++census().total;
}

void _hlvThreadCensusLeave(const char* name) {
  {
    std::lock_guard<std::mutex> lock(census().mutex);
    --census().running[name ? name : ""];
    --census().total;
  }
  census().changed.notify_all();
}
