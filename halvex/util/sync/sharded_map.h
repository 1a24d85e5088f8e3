// A map that many threads fill at once, split in shards that each have a
// lock of their own: a thread handing over thousands of entries meets the
// others only on the shard it is in, and each shard grows on its own, so
// that no one lock is held while a map of 100,000 entries rehashes.
//
// The calls are those of hlvSafeMap for map-of-vector values; keys() comes
// in no set order (as an unordered map's iteration has none either).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

template <typename K, typename V>
class hlvShardedMap {
 public:
  V get(const K& key) const {
    const shard& part = shardOf(key);
    std::lock_guard<std::mutex> lock(part.mutex);
    auto it = part.map.find(key);
    return it == part.map.end() ? V{} : it->second;
  }
  template <typename E>
  void append(const K& key, E element) {
    shard& part = shardOf(key);
    std::lock_guard<std::mutex> lock(part.mutex);
    part.map[key].push_back(std::move(element));
  }
  // Moves every entry of `elements` in, appending the elements of a key
  // present in both; `elements` is left empty. Its entries are sorted by
  // shard first, so each shard's lock is taken once and held only to link
  // them in.
  void mergeAll(std::unordered_map<K, V>& elements) {
    std::array<std::vector<node>, kShards> split;
    while (!elements.empty()) {
      node entry = elements.extract(elements.begin());
      split[indexOf(entry.key())].push_back(std::move(entry));
    }
    for (size_t i = 0; i < kShards; ++i) {
      if (split[i].empty()) continue;
      std::lock_guard<std::mutex> lock(shards_[i].mutex);
      for (node& entry : split[i]) {
        auto placed = shards_[i].map.insert(std::move(entry));
        if (placed.inserted) continue;
        auto& into = placed.position->second;
        for (auto& value : placed.node.mapped()) into.push_back(std::move(value));
      }
    }
  }
  // Removes every element equal to `element` (for shared pointers: the
  // same pointee), and the key once it has none; true when it was present.
  template <typename E>
  bool removeValue(const K& key, const E& element) {
    shard& part = shardOf(key);
    std::lock_guard<std::mutex> lock(part.mutex);
    auto it = part.map.find(key);
    if (it == part.map.end()) return false;
    auto& values = it->second;
    values.erase(std::remove(values.begin(), values.end(), element), values.end());
    if (values.empty()) part.map.erase(it);
    return true;
  }
  void erase(const K& key) {
    shard& part = shardOf(key);
    std::lock_guard<std::mutex> lock(part.mutex);
    part.map.erase(key);
  }
  std::vector<K> keys() const {
    std::vector<K> out;
    for (const shard& part : shards_) {
      std::lock_guard<std::mutex> lock(part.mutex);
      for (const auto& entry : part.map) out.push_back(entry.first);
    }
    return out;
  }
  size_t size() const {
    size_t count = 0;
    for (const shard& part : shards_) {
      std::lock_guard<std::mutex> lock(part.mutex);
      count += part.map.size();
    }
    return count;
  }
  void clear() {
    for (shard& part : shards_) {
      std::lock_guard<std::mutex> lock(part.mutex);
      part.map.clear();
    }
  }

 private:
  static constexpr unsigned kShardBits = 6;
  static constexpr size_t kShards = size_t{1} << kShardBits;
  using node = typename std::unordered_map<K, V>::node_type;
  struct shard {
    mutable std::mutex mutex;
    std::unordered_map<K, V> map;
  };

  // The top bits of a multiplied hash: a shard's keys still spread over
  // its own map's buckets, which the low bits choose.
  static size_t indexOf(const K& key) {
    uint64_t mixed = static_cast<uint64_t>(std::hash<K>{}(key)) * 0x9E3779B97F4A7C15ULL;
    return static_cast<size_t>(mixed >> (64 - kShardBits));
  }
  shard& shardOf(const K& key) { return shards_[indexOf(key)]; }
  const shard& shardOf(const K& key) const { return shards_[indexOf(key)]; }

  std::array<shard, kShards> shards_;
};
