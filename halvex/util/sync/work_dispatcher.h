// A bounded worker pool over a task type: tasks are posted with a handler
// key, and a monitor thread starts one detached worker thread per task while
// fewer than the limit of handlers run.
//
// Threads: the monitor is started by the constructor and joined by the
// destructor; each handler runs on a detached thread of its own and may block
// for as long as it needs (the dispatcher's mutex is not held meanwhile).
// Handlers of one key run concurrently, so a handler must be safe to run in
// parallel with itself. post and registerHandler may be called from any
// thread, handlers included.
//
// Ownership: a posted item belongs to the queue until a worker takes it, then
// to that worker, which releases it after its handler returned.
//
// Shutdown: the destructor lets the monitor dispatch every queued task whose
// key has a handler, then waits for every handler to return: posted work is
// never dropped by a shutdown. Tasks of keys that still have no handler are
// discarded then. Errors escaping the monitor or a handler go to standard
// error (a handler's error does not stop the dispatcher).
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>

#include "halvex/util/sync/machine.h"

template <typename T>
class hlvWorkDispatcher {
 public:
  using Handler = std::function<void(T&)>;

  struct Task {
    uint64_t key = 0;
    T item;
  };

  // A limit of 0 means one handler per hardware thread (at least one, so a
  // machine that tells no count still runs its tasks).
  explicit hlvWorkDispatcher(uint64_t limit) : limit_(limit ? limit : std::max(1u, hlvHardwareThreads())) {
    monitor_ = std::thread([this] { monitorLoop_(); });
  }
  ~hlvWorkDispatcher() {
    {
      // Set under the lock, so the monitor cannot miss it between its test
      // and its wait.
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    cv_.notify_all();
    if (monitor_.joinable()) monitor_.join();
    // Also after the monitor stopped on an error: a running handler's
    // worker still uses this object when it ends.
    std::unique_lock<std::mutex> lock(mutex_);
    cv_.wait(lock, [this] { return active_.load() == 0; });
    handlers_.clear();
    queue_.clear();
  }
  hlvWorkDispatcher(const hlvWorkDispatcher&) = delete;
  hlvWorkDispatcher& operator=(const hlvWorkDispatcher&) = delete;

  // Stores the handler of the key, replacing an earlier one; false (nothing
  // changes) for an empty handler. Tasks of the key waiting in the queue run
  // from now on.
  bool registerHandler(uint64_t key, Handler handler) {
    if (!handler) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      handlers_[key] = std::move(handler);
    }
    cv_.notify_all();
    return true;
  }

  void post(uint64_t key, T item) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(Task{key, std::move(item)});
    }
    cv_.notify_one();
  }

  // As post, unless `queueLimit` tasks wait already: then false, and the
  // item is dropped (the caller answers busy or logs it).
  bool tryPost(uint64_t key, T item, size_t queueLimit) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (queue_.size() >= queueLimit) return false;
      queue_.push_back(Task{key, std::move(item)});
    }
    cv_.notify_one();
    return true;
  }

  uint64_t limit() const { return limit_; }
  uint64_t active() const { return active_.load(); }
  size_t queued() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
  }

 private:
  // A queued task whose key has a handler. Called with the mutex held.
  bool hasRunnableTask() const {
    for (const Task& task : queue_)
      if (handlers_.find(task.key) != handlers_.end()) return true;
    return false;
  }
  bool mayDispatch() const { return active_.load() < limit_ && hasRunnableTask(); }

  // Starts the tasks present now, front first, while the limit allows; a
  // task whose key has no handler goes to the back to wait for one. Called
  // with the mutex held.
  void dispatchLocked() {
    for (size_t present = queue_.size(); present > 0 && active_.load() < limit_; --present) {
      Task task = std::move(queue_.front());
      queue_.pop_front();
      if (handlers_.find(task.key) == handlers_.end()) {
        queue_.push_back(std::move(task));
        continue;
      }
      active_ += 1;
      std::thread([this, task = std::move(task)]() mutable { worker_(std::move(task)); }).detach();
    }
  }

  // Waits for work it may start (a task without a handler does not wake it,
  // so a task waiting for its registration costs no processor time).
  void monitorLoop_() {
    std::unique_lock<std::mutex> lock(mutex_);
    try {
      for (;;) {
        cv_.wait(lock, [this] { return stop_.load() || mayDispatch(); });
        if (stop_.load() && !mayDispatch()) {
          // Stopping: leave once nothing queued can still run and no
          // handler is active; else wait for a handler to end.
          if (active_.load() == 0 && !hasRunnableTask()) break;
          cv_.wait(lock, [this] { return active_.load() == 0 || mayDispatch(); });
          continue;
        }
        dispatchLocked();
      }
    } catch (const std::exception& error) {
      std::cerr << "[hlvWorkDispatcher] monitorLoop_ exception: " << error.what() << "\n";
    } catch (...) {
      std::cerr << "[hlvWorkDispatcher] monitorLoop_ unknown exception\n";
    }
    stop_ = true;
    lock.unlock();
    cv_.notify_all();
  }

  void worker_(Task task) {
    Handler handler;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      auto found = handlers_.find(task.key);
      if (found != handlers_.end()) handler = found->second;
    }
    if (handler) {
      try {
        handler(task.item);
      } catch (const std::exception& error) {
        std::cerr << "[hlvWorkDispatcher] worker_ exception (handler " << task.key << "): " << error.what() << "\n";
      } catch (...) {
        std::cerr << "[hlvWorkDispatcher] worker_ unknown exception (handler " << task.key << ")\n";
      }
    }
    {
      T released = std::move(task.item);
      (void)released;
    }
    // Notified under the lock: once the count reaches 0 the destructor may
    // end the dispatcher as soon as the lock is free.
    std::lock_guard<std::mutex> lock(mutex_);
    active_ -= 1;
    cv_.notify_all();
  }

  const uint64_t limit_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> active_{0};
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Task> queue_;
  std::unordered_map<uint64_t, Handler> handlers_;
  std::thread monitor_;
};
