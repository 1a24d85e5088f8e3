// The project sync's hash table as one check sees it.
//
// The four columns that tell whether a file changed (Key, Sha1File, ModTime,
// Size) are read by threads of the cache's own, each a share of the table,
// while the folder is scanned; the hashing threads then look rows up
// without a lock, so an unchanged file costs its stat and a lookup, not
// several serialised table calls. New rows go to one writer thread that stores them in one
// transaction while the hashing goes on; into an empty table, with only the
// key's index kept up to date until the commit builds the others. A row
// this check wrote or rewrote is remembered, also without a lock, so seeing
// its file again reads the row as it now stands.
//
// Threads: every call may come from any thread. Ownership: the cache does
// not own the table; it must outlive the cache.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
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
  // A row without a heap block of its own: a table of 100,000 rows is read
  // in the time SQLite takes to step through it, and a first check keeps as
  // many without an allocation each.
  struct flatRow {
    static constexpr uint8_t kHashElsewhere = 0xFF;  // too long: kept by its text key

    digestKey key;
    uint32_t modTime;
    uint64_t size;
    bool createdHere;
    uint8_t sha1Length;
    char sha1[40];
  };
  // Rows by digest key, open addressing with at most half the slots taken,
  // so that a probe stays short. A slot keeps its row's spread beside the
  // index: a probe and a growth read only the slots, and a row, far away
  // in a table of 100,000, is touched once its spread matches.
  class digestRows {
   public:
    // Replaces the row of the same key.
    void put(const flatRow& row);
    const flatRow* find(const digestKey& key) const;
    bool empty() const { return rows_.empty(); }

   private:
    struct slot {
      uint32_t spread;
      uint32_t row;  // index into rows_ + 1; 0 = free
    };
    size_t slotOf(const digestKey& key, uint32_t spread) const;  // its slot, or the free one where it belongs
    void grow();

    std::vector<flatRow> rows_;
    std::vector<slot> slots_;
  };
  // A row this check wrote. Each bucket is a list that only grows, newest
  // first, linked in without a lock: on a busy machine a thread that holds
  // a lock can lose its processor for a long time, and every hashing thread
  // looks up every file.
  struct writtenNode {
    flatRow row;
    writtenNode* next;
  };
  static constexpr size_t kBuckets = size_t{1} << 15;

  static bool parseKey(const char* text, digestKey& out);
  static size_t spread(const digestKey& key);
  static std::string foldKey(std::string key);
  static bool makeFlat(const digestKey& key, const asioKnownRow& row, flatRow& out);
  static asioKnownRow knownOf(const flatRow& row);
  // Rows whose key or hash is of another form.
  bool findByText(const std::string& key, asioKnownRow& out);
  void load();
  void addReadRow(digestRows& into, const char* key, const char* sha1, uint32_t modTime, uint64_t size);
  void writeLoop();
  std::atomic<writtenNode*>& bucketOf(const digestKey& key);

  hlvSqliteTable* table_;

  // Written by the loader only, read by every thread once loaded_ is set:
  // one set of rows per share of the table read at once.
  static constexpr unsigned kReadShares = 4;
  std::array<digestRows, kReadShares> read_;
  std::mutex otherRowsMutex_;  // while the shares are read
  std::unordered_map<std::string, asioKnownRow> otherRows_;  // keys or hashes of another form
  std::mutex loadMutex_;
  std::condition_variable loadedWake_;
  std::atomic<bool> loaded_{false};
  std::thread loader_;

  // Rows this check wrote: looked up before the rows read.
  std::unique_ptr<std::atomic<writtenNode*>[]> written_;
  std::atomic<bool> anyWritten_{false};
  std::mutex otherWrittenMutex_;
  std::atomic<bool> anyOtherWritten_{false};
  std::unordered_map<std::string, asioKnownRow> otherWritten_;  // by folded key

  std::mutex insertMutex_;
  std::condition_variable insertWake_;
  std::condition_variable drained_;
  std::vector<HLV_CONTAINER*> inserts_;
  bool writing_ = false;
  bool closing_ = false;
  std::thread writer_;
};
