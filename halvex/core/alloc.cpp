// Tracked allocation.
//
// Every live block is recorded in a sharded table keyed by its address, so a
// double free or a pointer that never came from here is recognised by looking
// it up, never by reading a header in front of it (that memory may already be
// gone). The table needs no allocation per block (open addressing), which
// keeps the untracked path close to a plain malloc/free. Turning the tracker
// on only marks the blocks made from then on for the leak report.
#include "halvex/core/alloc.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <openssl/crypto.h>

#include "halvex/core/log.h"

namespace {

struct BlockRecord {
  uintptr_t address = 0;  // 0 marks an empty slot
  const char* file = nullptr;
  int line = 0;
  bool watched = false;
  size_t size = 0;
};

// One shard: a linear-probing table with backward-shift deletion.
class BlockShard {
 public:
  void insert(const BlockRecord& record) {
    std::lock_guard<std::mutex> guard(mutex_);
    if ((count_ + 1) * 2 > slots_.size()) _grow();
    _place(record);
    ++count_;
  }

  // Removes the record of address; false when the address is not live.
  bool remove(uintptr_t address, BlockRecord* removed) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (slots_.empty()) return false;
    size_t mask = slots_.size() - 1;
    size_t index = _home(address, mask);
    while (slots_[index].address != 0) {
      if (slots_[index].address == address) {
        if (removed) *removed = slots_[index];
        _erase(index, mask);
        --count_;
        return true;
      }
      index = (index + 1) & mask;
    }
    return false;
  }

  void collectWatched(std::vector<BlockRecord>* out) {
    std::lock_guard<std::mutex> guard(mutex_);
    for (const BlockRecord& slot : slots_)
      if (slot.address != 0 && slot.watched) out->push_back(slot);
  }

 private:
  static size_t _home(uintptr_t address, size_t mask) {
    uint64_t mixed = static_cast<uint64_t>(address >> 4) * 0x9E3779B97F4A7C15ull;
    return static_cast<size_t>(mixed >> 32) & mask;
  }

  void _place(const BlockRecord& record) {
    size_t mask = slots_.size() - 1;
    size_t index = _home(record.address, mask);
    while (slots_[index].address != 0) index = (index + 1) & mask;
    slots_[index] = record;
  }

  void _grow() {
    std::vector<BlockRecord> old;
    old.swap(slots_);
    slots_.assign(old.empty() ? 64 : old.size() * 2, BlockRecord{});
    for (const BlockRecord& slot : old)
      if (slot.address != 0) _place(slot);
  }

  void _erase(size_t hole, size_t mask) {
    size_t next = (hole + 1) & mask;
    while (slots_[next].address != 0) {
      size_t home = _home(slots_[next].address, mask);
      // The entry at next may move into the hole when its home does not lie
      // cyclically in (hole, next].
      bool homeInRange = hole <= next ? (home > hole && home <= next)
                                      : (home > hole || home <= next);
      if (!homeInRange) {
        slots_[hole] = slots_[next];
        hole = next;
      }
      next = (next + 1) & mask;
    }
    slots_[hole] = BlockRecord{};
  }

  std::mutex mutex_;
  std::vector<BlockRecord> slots_;
  size_t count_ = 0;
};

constexpr size_t kShardCount = 64;

struct Watch {
  std::array<BlockShard, kShardCount> shards;
  std::atomic<bool> enabled{false};
  std::mutex sinkMutex;
  HLV_MEMORY_WATCH_SINK sink = nullptr;
  void* sinkUser = nullptr;
};

// Never destroyed: blocks may be freed by static destructors after main.
Watch& _watch() {
  static Watch* watch = new Watch;
  return *watch;
}

BlockShard& _shardOf(uintptr_t address) {
  return _watch().shards[(address >> 4) % kShardCount];
}

const char* _baseName(const char* file) {
  if (!file) return "?";
  const char* slash = std::strrchr(file, '/');
  return slash ? slash + 1 : file;
}

void _report(const char* format, ...) __attribute__((format(printf, 1, 2)));
void _report(const char* format, ...) {
  char message[512];
  int prefix = std::snprintf(message, sizeof message, "MEMORY_WATCH: Error: ");
  va_list args;
  va_start(args, format);
  std::vsnprintf(message + prefix, sizeof message - prefix, format, args);
  va_end(args);

  Watch& watch = _watch();
  HLV_MEMORY_WATCH_SINK sink;
  void* user;
  {
    std::lock_guard<std::mutex> guard(watch.sinkMutex);
    sink = watch.sink;
    user = watch.sinkUser;
  }
  if (sink)
    sink(message, user);
  else
    hlvLogPrint(nullptr, 0, HLV_LOG_ERROR, "%s", message);
}

void* _record(void* block, size_t size, const char* file, int line) {
  if (!block) {
    _report("Out of memory allocating %zu bytes at %s:%d", size, _baseName(file), line);
    return nullptr;
  }
  BlockRecord record;
  record.address = reinterpret_cast<uintptr_t>(block);
  record.file = file;
  record.line = line;
  record.size = size;
  record.watched = _watch().enabled.load(std::memory_order_relaxed);
  _shardOf(record.address).insert(record);
  return block;
}

bool _forget(void* block, BlockRecord* removed) {
  uintptr_t address = reinterpret_cast<uintptr_t>(block);
  return _shardOf(address).remove(address, removed);
}

}  // namespace

void* _hlvMalloc(size_t size, const char* file, int line) {
  // A zero-byte request still yields a distinct block, so it can be freed.
  return _record(std::malloc(size ? size : 1), size, file, line);
}

void* _hlvCalloc(size_t count, size_t size, const char* file, int line) {
  if (size && count > SIZE_MAX / size) {
    _report("Allocation of %zu x %zu bytes overflows at %s:%d", count, size, _baseName(file), line);
    return nullptr;
  }
  size_t total = count * size;
  return _record(std::calloc(total ? total : 1, 1), total, file, line);
}

void* _hlvRealloc(void* block, size_t size, const char* file, int line) {
  if (!block) return _hlvMalloc(size, file, line);
  BlockRecord old;
  if (!_forget(block, &old)) {
    _report("Attempt to REALLOC unknown or freed buffer %p at %s:%d", block, _baseName(file), line);
    return nullptr;
  }
  void* grown = std::realloc(block, size ? size : 1);
  if (!grown) {
    // The old block is still valid and still the caller's.
    _shardOf(old.address).insert(old);
    _report("Out of memory reallocating %zu bytes at %s:%d", size, _baseName(file), line);
    return nullptr;
  }
  return _record(grown, size, file, line);
}

void* _hlvMemdup(const void* bytes, size_t size, const char* file, int line) {
  if (!bytes) return nullptr;
  void* copy = _hlvMalloc(size, file, line);
  if (copy && size) std::memcpy(copy, bytes, size);
  return copy;
}

char* _hlvStrdup(const char* text, const char* file, int line) {
  if (!text) return nullptr;
  return static_cast<char*>(_hlvMemdup(text, std::strlen(text) + 1, file, line));
}

char* _hlvStrndup(const char* text, size_t length, const char* file, int line) {
  if (!text) return nullptr;
  size_t used = strnlen(text, length);
  char* copy = static_cast<char*>(_hlvMalloc(used + 1, file, line));
  if (!copy) return nullptr;
  std::memcpy(copy, text, used);
  copy[used] = '\0';
  return copy;
}

char16_t* _hlvWcsdup(const char16_t* text, const char* file, int line) {
  if (!text) return nullptr;
  size_t length = std::char_traits<char16_t>::length(text);
  return static_cast<char16_t*>(_hlvMemdup(text, (length + 1) * sizeof(char16_t), file, line));
}

void _hlvFree(void* block, const char* file, int line) {
  if (!block) {
    _report("Attempt to FREE NULL buffer at %s:%d", _baseName(file), line);
    return;
  }
  if (!_forget(block, nullptr)) {
    // Either freed before or never ours: releasing it would corrupt the heap.
    _report("Attempt to FREE unknown or already freed buffer %p at %s:%d", block,
            _baseName(file), line);
    return;
  }
  std::free(block);
}

void hlvMemoryWatchEnable(int enable) {
  _watch().enabled.store(enable != 0, std::memory_order_relaxed);
}

size_t hlvMemoryWatchReport() {
  std::vector<BlockRecord> live;
  for (BlockShard& shard : _watch().shards) shard.collectWatched(&live);
  for (const BlockRecord& record : live)
    _report("Leaked buffer %p of %zu bytes allocated at %s:%d",
            reinterpret_cast<void*>(record.address), record.size, _baseName(record.file),
            record.line);
  return live.size();
}

void hlvMemoryWatchSetSink(HLV_MEMORY_WATCH_SINK sink, void* user) {
  Watch& watch = _watch();
  std::lock_guard<std::mutex> guard(watch.sinkMutex);
  watch.sink = sink;
  watch.sinkUser = user;
}

void hlvMemWipe(void* bytes, size_t size) {
  if (bytes && size) OPENSSL_cleanse(bytes, size);
}
