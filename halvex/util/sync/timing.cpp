#include "halvex/util/sync/timing.h"

#include <cstdio>

namespace {

int64_t steadyNowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

bool hlvIntervalExpired(hlvIntervalStamp* stamp, uint64_t ms) {
  if (!stamp) return false;
  std::lock_guard<std::mutex> lock(stamp->mutex);
  auto passed = std::chrono::steady_clock::now() - stamp->stamp;
  return passed > std::chrono::milliseconds(ms);
}

void hlvIntervalReset(hlvIntervalStamp* stamp) {
  if (!stamp) return;
  std::lock_guard<std::mutex> lock(stamp->mutex);
  stamp->stamp = std::chrono::steady_clock::now();
}

void hlvStopwatch::start() {
  running_ = true;
  started_ = true;
  startNs_ = steadyNowNs();
  endNs_ = startNs_;
}

void hlvStopwatch::stop() {
  if (!running_) return;
  endNs_ = steadyNowNs();
  running_ = false;
}

uint64_t hlvStopwatch::elapsedUs() const {
  if (!started_) return 0;
  int64_t end = running_ ? steadyNowNs() : endNs_;
  return static_cast<uint64_t>((end - startNs_) / 1000);
}

double hlvStopwatch::elapsedSec() const {
  if (!started_) return 0.0;
  int64_t end = running_ ? steadyNowNs() : endNs_;
  return static_cast<double>(end - startNs_) / 1e9;
}

std::string hlvStopwatch::text() const {
  return _hlvElapsedText(static_cast<int64_t>(elapsedUs()));
}

std::string _hlvElapsedText(int64_t microseconds) {
  if (microseconds < 0) microseconds = 0;
  int64_t ms = microseconds / 1000;
  long long hours = ms / 3600000;
  int minutes = static_cast<int>(ms / 60000 % 60);
  int seconds = static_cast<int>(ms / 1000 % 60);
  int millis = static_cast<int>(ms % 1000);
  char text[64];
  std::snprintf(text, sizeof text, "%lld:%02d:%02d.%03d", hours, minutes, seconds, millis);
  return text;
}
