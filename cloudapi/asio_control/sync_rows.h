// The project sync's hash table as one check sees it.
//
// The four columns that tell whether a file changed (Key, Sha1File, ModTime,
// Size) are read in one statement on a thread of the cache's own, while the
// folder is scanned; the hashing threads then look rows up without a lock,
// so an unchanged file costs its stat and a lookup, not several serialised
// table calls. New rows go to one writer thread that stores them in one
// transaction while the hashing goes on. A row this check wrote or rewrote
// is remembered, so seeing its file again reads the row as it now stands.
//
// Threads: every call may come from any thread. Ownership: the cache does
// not own the table; it must outlive the cache.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "halvex/container/container.h"

struct hlvSqliteTable;

// Held around every insert into the table and every change of a row
// object, in all controls and entries.
std::mutex& asioSyncTableMutex();

// What a file's row holds: enough to tell whether the file changed.
struct asioKnownRow {
  uint32_t modTime = 0;
  uint64_t size = 0;
  std::string sha1;
  bool createdHere = false;  // its row may still wait in the insert queue
};

class asioSyncRows {
 public:
  // Starts reading the table's rows and the writer.
  explicit asioSyncRows(hlvSqliteTable* table);
  // Stores and commits every queued row: a check reports only what is stored.
  ~asioSyncRows();
  asioSyncRows(const asioSyncRows&) = delete;
  asioSyncRows& operator=(const asioSyncRows&) = delete;

  hlvSqliteTable* table() const { return table_; }

  // Whether the rows are read; the wait for it.
  bool isLoaded() const { return loaded_.load(std::memory_order_acquire); }
  void awaitLoaded();

  // The row of the key (compared as the table does: ASCII letters folded);
  // waits until the rows are read.
  bool find(const std::string& key, asioKnownRow& out);
  // What the row of the key holds from now on.
  void remember(const std::string& key, asioKnownRow row);

  // Takes the containers (`rows` is left empty); rows are stored in the
  // order queued.
  void queueInserts(std::vector<HLV_CONTAINER*>& rows);
  // Returns once every queued row is stored.
  void drainInserts();

 private:
  // A key of 40 hexadecimal digits, the form every key of this table has,
  // kept as its 20 bytes.
  struct digestKey {
    std::array<uint8_t, 20> bytes;
    bool operator==(const digestKey&) const = default;
  };
  // A row as read, without a heap block of its own: a table of 100,000 rows
  // is read in the time SQLite takes to step through it.
  struct readRow {
    digestKey key;
    uint32_t modTime;
    uint64_t size;
    uint8_t sha1Length;
    char sha1[40];
  };
  struct shard {
    std::mutex mutex;
    std::unordered_map<std::string, asioKnownRow> rows;  // by folded key
  };
  static constexpr size_t kShards = 256;

  static bool parseKey(const char* text, digestKey& out);
  static std::string foldKey(std::string key);
  void load();
  void addReadRow(const char* key, const char* sha1, uint32_t modTime, uint64_t size);
  size_t firstSlot(const digestKey& key) const;
  void placeReadRow(size_t index);
  void placeReadRows();
  const readRow* findReadRow(const digestKey& key) const;
  void writeLoop();
  shard& shardOf(const std::string& folded);

  hlvSqliteTable* table_;

  // Written by the loader only, read by every thread once loaded_ is set.
  std::vector<readRow> read_;
  std::vector<uint32_t> slots_;  // open addressing into read_, index + 1; 0 = free
  std::unordered_map<std::string, asioKnownRow> otherRows_;  // keys or hashes of another form
  std::mutex loadMutex_;
  std::condition_variable loadedWake_;
  std::atomic<bool> loaded_{false};
  std::thread loader_;

  // Rows this check wrote: looked up before the rows read.
  std::array<shard, kShards> written_;
  std::atomic<uint64_t> writtenCount_{0};

  std::mutex insertMutex_;
  std::condition_variable insertWake_;
  std::condition_variable drained_;
  std::vector<HLV_CONTAINER*> inserts_;
  bool writing_ = false;
  bool closing_ = false;
  std::thread writer_;
};
