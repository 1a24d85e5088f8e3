#include "halvex/files/stat_pool.h"

#include <algorithm>

namespace {

// Below this many entries a folder is cheaper to stat on one thread.
constexpr size_t kParallelFrom = 64;
constexpr size_t kChunk = 32;
constexpr unsigned kMaxThreads = 8;

}  // namespace

_HlvStatPool::_HlvStatPool() = default;

_HlvStatPool::~_HlvStatPool() {
  {
    std::lock_guard<std::mutex> guard(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void _HlvStatPool::_start() {
  unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  unsigned workers = std::min(cores, kMaxThreads) - 1;
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { _worker(); });
}

void _HlvStatPool::_drain() {
  for (;;) {
    size_t begin = next_.fetch_add(kChunk);
    if (begin >= count_) return;
    size_t end = std::min(begin + kChunk, count_);
    for (size_t i = begin; i < end; ++i) (*work_)(i);
  }
}

// Every worker takes part in every round and reports back, so a round ends
// only when no worker can still touch its work.
void _HlvStatPool::_worker() {
  unsigned long seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    _drain();
    {
      std::lock_guard<std::mutex> guard(mutex_);
      ++finished_;
    }
    done_.notify_one();
  }
}

void _HlvStatPool::forEach(size_t count, const std::function<void(size_t)>& work) {
  if (count < kParallelFrom) {
    for (size_t i = 0; i < count; ++i) work(i);
    return;
  }
  if (threads_.empty()) _start();
  {
    std::lock_guard<std::mutex> guard(mutex_);
    work_ = &work;
    count_ = count;
    next_.store(0);
    finished_ = 0;
    ++generation_;
  }
  wake_.notify_all();
  _drain();
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [&] { return finished_ == threads_.size(); });
  work_ = nullptr;
}
