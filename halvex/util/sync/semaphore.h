// Hand-over objects between threads: a counting semaphore, the wait context a
// requester blocks on until its answer arrives, and a counting gate that caps
// how many holders run at once.
#pragma once

#include <semaphore.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>

// Counting semaphore (maximum count 0x7fffffff). Creation and signalling
// failures raise std::runtime_error; waiting has no time limit.
class hlvSemaphore {
 public:
  explicit hlvSemaphore(unsigned initialCount = 0);
  ~hlvSemaphore();
  hlvSemaphore(const hlvSemaphore&) = delete;
  hlvSemaphore& operator=(const hlvSemaphore&) = delete;

  void signal();
  void wait();

 private:
  sem_t sem_;
};

// A requester creates one, hands it to whoever will answer and waits; the
// answering side stores a value and signals. Subclasses add their payload.
class hlvWaitContext {
 public:
  hlvWaitContext() = default;
  virtual ~hlvWaitContext() = default;
  hlvWaitContext(const hlvWaitContext&) = delete;
  hlvWaitContext& operator=(const hlvWaitContext&) = delete;

  virtual void signal();
  virtual void wait();
  virtual void setValue(uint64_t value);
  virtual uint64_t value();

 private:
  hlvSemaphore sem_{0};
  std::mutex valueMutex_;
  uint64_t value_ = 0;
};

// Caps the number of concurrent holders at `limit`; remembers the highest
// count it ever reached.
class hlvCountGate {
 public:
  explicit hlvCountGate(unsigned limit);
  hlvCountGate(const hlvCountGate&) = delete;
  hlvCountGate& operator=(const hlvCountGate&) = delete;

  void acquire();
  void release();
  bool isFull();
  unsigned count();
  unsigned highest();
  unsigned limit() const { return limit_; }

 private:
  const unsigned limit_;
  unsigned highest_ = 0;
  unsigned count_ = 0;
  std::mutex mutex_;
  std::condition_variable cv_;
};
