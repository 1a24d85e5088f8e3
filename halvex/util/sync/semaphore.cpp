#include "halvex/util/sync/semaphore.h"

#include <cerrno>
#include <stdexcept>

hlvSemaphore::hlvSemaphore(unsigned initialCount) {
  if (initialCount > 0x7fffffffu || sem_init(&sem_, 0, initialCount) != 0)
    throw std::runtime_error("Failed to create semaphore");
}

hlvSemaphore::~hlvSemaphore() { sem_destroy(&sem_); }

void hlvSemaphore::signal() {
  if (sem_post(&sem_) != 0) throw std::runtime_error("Failed to signal semaphore");
}

void hlvSemaphore::wait() {
  while (sem_wait(&sem_) != 0 && errno == EINTR) {
  }
}

void hlvWaitContext::signal() { sem_.signal(); }

void hlvWaitContext::wait() { sem_.wait(); }

void hlvWaitContext::setValue(uint64_t value) {
  std::lock_guard<std::mutex> lock(valueMutex_);
  value_ = value;
}

uint64_t hlvWaitContext::value() {
  std::lock_guard<std::mutex> lock(valueMutex_);
  return value_;
}

hlvCountGate::hlvCountGate(unsigned limit) : limit_(limit) {}

void hlvCountGate::acquire() {
  std::unique_lock<std::mutex> lock(mutex_);
  cv_.wait(lock, [this] { return count_ < limit_; });
  ++count_;
  if (count_ > highest_) highest_ = count_;
}

void hlvCountGate::release() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (count_ > 0) --count_;
  }
  cv_.notify_one();
}

bool hlvCountGate::isFull() {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_ == limit_;
}

unsigned hlvCountGate::count() {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

unsigned hlvCountGate::highest() {
  std::lock_guard<std::mutex> lock(mutex_);
  return highest_;
}
