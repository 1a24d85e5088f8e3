// Thread-safe work queues of the transfer code.
//
// hlvSafeVector: a FIFO that producers push into and consumers take from the
// front; it also counts every push and the bytes pushed with them, which
// taking items never lowers. The producer closes it after its last push; a
// consumer stops when it finds the queue closed and then empty (in that
// order, so no item pushed before the close is lost).
//
// hlvSafeMap: an unordered map behind one mutex.
#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// One generator for every shuffle of the process, seeded once.
inline std::mt19937_64& _hlvShuffleEngine() {
  static std::mt19937_64 engine{std::random_device{}()};
  return engine;
}
inline std::mutex& _hlvShuffleEngineMutex() {
  static std::mutex mutex;
  return mutex;
}

template <typename T>
class hlvSafeVector {
 public:
  void push(T item, uint64_t size = 0) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      items_.push_back(std::move(item));
      ++pushed_;
      bytes_ += size;
    }
    cv_.notify_all();
  }

  // Pushes every (item, size) pair in order under one hold of the lock;
  // `items` is left empty.
  void pushAll(std::vector<std::pair<T, uint64_t>>& items) {
    if (items.empty()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& [item, size] : items) {
        items_.push_back(std::move(item));
        bytes_ += size;
      }
      pushed_ += items.size();
    }
    items.clear();
    cv_.notify_all();
  }

  T pop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty())
      throw std::out_of_range("hlvSafeVector::exception. Cannot remove from an empty vector.");
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }

  bool tryPop(T& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty()) return false;
    out = std::move(items_.front());
    items_.pop_front();
    return true;
  }

  // Moves a fair share of the front items (the queue's length split over
  // `consumers`, at least one, at most `most`) into `out`, which is cleared
  // first, under one hold of the lock. False when it was empty; `closed`
  // then tells, read under the same lock, whether nothing more will come.
  bool tryPopShare(std::vector<T>& out, size_t consumers, size_t most, bool& closed) {
    out.clear();
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty()) {
      closed = closed_.load();
      return false;
    }
    closed = false;
    size_t share = (items_.size() + std::max<size_t>(consumers, 1) - 1) / std::max<size_t>(consumers, 1);
    share = std::min(share, std::max<size_t>(most, 1));
    out.reserve(share);
    for (size_t i = 0; i < share; ++i) {
      out.push_back(std::move(items_.front()));
      items_.pop_front();
    }
    return true;
  }

  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
  }
  uint64_t pushedCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pushed_;
  }
  uint64_t totalBytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }

  void close() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_.store(true);
    }
    cv_.notify_all();
  }
  bool isClosed() const { return closed_.load(); }

  // The caller holds `lock` (taken on mutex()); returns with an item present.
  void waitNotEmpty(std::unique_lock<std::mutex>& lock) {
    cv_.wait(lock, [this] { return !items_.empty(); });
  }
  // For consumers that take the front item under one hold of the lock.
  std::mutex& mutex() const { return mutex_; }
  std::deque<T>& itemsLocked() { return items_; }

  void shuffle() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::lock_guard<std::mutex> engineLock(_hlvShuffleEngineMutex());
    std::shuffle(items_.begin(), items_.end(), _hlvShuffleEngine());
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<T> items_;
  std::atomic<bool> closed_{false};
  uint64_t pushed_ = 0;
  uint64_t bytes_ = 0;
};

// Wide (UTF-16) file paths or list lines, each pushed with a size or 0.
using hlvFileQueue = hlvSafeVector<std::u16string>;

template <typename K, typename V>
class hlvSafeMap {
 public:
  bool contains(const K& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return map_.count(key) != 0;
  }
  std::optional<V> find(const K& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end()) return std::nullopt;
    return it->second;
  }
  V get(const K& key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(key);
    return it == map_.end() ? V{} : it->second;
  }
  void set(const K& key, V value) {
    std::lock_guard<std::mutex> lock(mutex_);
    map_[key] = std::move(value);
  }
  template <typename E>
  void append(const K& key, E element) {
    std::lock_guard<std::mutex> lock(mutex_);
    map_[key].push_back(std::move(element));
  }
  // Appends each (key, element) pair in order under one hold of the lock;
  // `elements` is left empty.
  template <typename E>
  void appendAll(std::vector<std::pair<K, E>>& elements) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto& [key, element] : elements) map_[key].push_back(std::move(element));
    }
    elements.clear();
  }
  // Moves every entry of `elements` in, appending the elements of a key
  // present in both; `elements` is left empty. Its entries are made by the
  // caller beforehand, so the lock is held only to link them in.
  void mergeAll(std::unordered_map<K, V>& elements) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      map_.merge(elements);
      for (auto& [key, values] : elements) {
        auto& into = map_[key];
        for (auto& value : values) into.push_back(std::move(value));
      }
    }
    elements.clear();
  }
  // Removes every element that is the same object as `element` (for vectors
  // of shared pointers: the same pointee); true when the key was present.
  template <typename E>
  bool removeValue(const K& key, const E& element) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(key);
    if (it == map_.end()) return false;
    auto& elements = it->second;
    elements.erase(std::remove(elements.begin(), elements.end(), element), elements.end());
    if (elements.empty()) map_.erase(it);
    return true;
  }
  void erase(const K& key) {
    std::lock_guard<std::mutex> lock(mutex_);
    map_.erase(key);
  }
  std::vector<K> keys() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<K> out;
    out.reserve(map_.size());
    for (const auto& entry : map_) out.push_back(entry.first);
    return out;
  }
  size_t size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return map_.size();
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    map_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<K, V> map_;
};
