// Internal: runs the stat calls of a large folder on a few threads at once.
// Listing a tree is bound by one stat per entry; spreading a folder's stats
// over the cores brings a listing near the speed of reading the names alone.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class _HlvStatPool {
 public:
  _HlvStatPool();
  ~_HlvStatPool();
  _HlvStatPool(const _HlvStatPool&) = delete;
  _HlvStatPool& operator=(const _HlvStatPool&) = delete;

  // Calls work(i) for every i below count, on the pool's threads and the
  // caller's; returns when all calls are done. Small counts run on the caller.
  void forEach(size_t count, const std::function<void(size_t)>& work);

 private:
  void _start();
  void _worker();
  void _drain();

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  const std::function<void(size_t)>* work_ = nullptr;
  size_t count_ = 0;
  std::atomic<size_t> next_{0};
  size_t finished_ = 0;
  unsigned long generation_ = 0;
  bool stopping_ = false;
};
