// Time keeping of the transfer loops: interval stamps ("has N ms passed since
// I last did this?") and a stopwatch on the steady clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>

// A time stamp shared by several threads; it starts at its creation time.
struct hlvIntervalStamp {
  std::mutex mutex;
  std::chrono::steady_clock::time_point stamp = std::chrono::steady_clock::now();
};

// True when more than `ms` milliseconds passed since the last reset (or the
// stamp's creation). False for a null stamp.
bool hlvIntervalExpired(hlvIntervalStamp* stamp, uint64_t ms);
// Sets the stamp to now.
void hlvIntervalReset(hlvIntervalStamp* stamp);

class hlvStopwatch {
 public:
  void start();
  void stop();
  // Whole microseconds between start and stop (or now while running); 0
  // before the first start.
  uint64_t elapsedUs() const;
  double elapsedSec() const;
  // "H:MM:SS.mmm".
  std::string text() const;

 private:
  bool running_ = false;
  bool started_ = false;
  int64_t startNs_ = 0;
  int64_t endNs_ = 0;
};

// The stopwatch's text form of a duration in microseconds (negative counts
// as 0).
std::string _hlvElapsedText(int64_t microseconds);
