// The per-account record of the job-queue watch and its three lists.
//
// The job list and the slice list own their containers and keep indexes
// beside their order (jobs by QID, slices by slice key and by job), so that
// a pass over thousands of jobs finds each one without walking the list.
// Each list has its own mutex; the display list is guarded by the one
// process-wide display lock (zqvCloudWatchDisplayLock).
//
// Internal to the cloud API.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct HLV_CONTAINER;

// The key by which QIDs and slice keys are compared: letter case ignored.
std::string zqvCloudWatchKey(const char* text);

// Watched jobs in the order they joined, indexed by QID.
class ZQV_WATCH_JOBS {
 public:
  ~ZQV_WATCH_JOBS();
  // The watched job of the QID (the list's own container), or null.
  HLV_CONTAINER* find(const char* qid) const;
  // Appends a job the list then owns; false (nothing taken) when a job of
  // that QID is already watched or the job has no QID.
  bool append(HLV_CONTAINER* job);
  // Takes the job of the QID out of the list; the caller owns it. Null when none.
  HLV_CONTAINER* take(const char* qid);
  bool holds(HLV_CONTAINER* job) const;
  size_t count() const;
  // Calls fn for each job in order, holding the list's mutex.
  void visit(const std::function<void(HLV_CONTAINER*)>& fn) const;
  // True when any watched job's Flags share a bit with the mask.
  bool anyFlag(uint32_t mask) const;
  // The QIDs joined with "," and the highest SqlLastUpdateTime of the jobs.
  void changeMarks(std::string* qids, uint64_t* highest) const;

 private:
  mutable std::mutex mutex_;
  std::vector<HLV_CONTAINER*> order_;
  std::unordered_map<std::string, HLV_CONTAINER*> byQid_;
  std::unordered_set<HLV_CONTAINER*> members_;
};

// Slice records indexed by slice key and by the QID of their job.
class ZQV_WATCH_SLICES {
 public:
  ~ZQV_WATCH_SLICES();
  // Merges one slice record of the server: copied into the slice of the
  // same key (and freed), else appended (the list then owns it). True when
  // it was an update.
  bool merge(HLV_CONTAINER* slice);
  // Removes and frees every slice of the job; how many.
  size_t removeJob(const char* qid);
  size_t count() const;
  // Calls fn for each slice of the job / of every job, holding the mutex.
  void visitJob(const char* qid, const std::function<void(HLV_CONTAINER*)>& fn) const;
  void visit(const std::function<void(HLV_CONTAINER*)>& fn) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, HLV_CONTAINER*> byKey_;
  std::unordered_map<std::string, std::vector<HLV_CONTAINER*>> byJob_;
  size_t count_ = 0;
};

// The jobs the interface shows: containers of the job list (not owned), in
// the order shown, with a count per QID. Used under the display lock.
class ZQV_WATCH_DISPLAY {
 public:
  bool has(const char* qid) const;
  void append(HLV_CONTAINER* job);
  void remove(HLV_CONTAINER* job);
  // Drops the entries the predicate names.
  void removeIf(const std::function<bool(HLV_CONTAINER*)>& gone);
  size_t count() const { return items_.size(); }
  const std::vector<HLV_CONTAINER*>& items() const { return items_; }

 private:
  std::vector<HLV_CONTAINER*> items_;
  std::vector<std::string> keys_;  // each item's QID key
  std::unordered_map<std::string, size_t> perQid_;
};

// _CLOUD_DOWNLOAD_MANAGER_INFO: one per CID and KXD name while their
// session lasts, never freed.
struct _CLOUD_DOWNLOAD_MANAGER_INFO {
  std::string host;
  uint32_t port = 0;
  std::string cid;
  std::string kxd;
  std::string lid;
  ZQV_WATCH_JOBS jobs;
  ZQV_WATCH_SLICES slices;
  ZQV_WATCH_DISPLAY display;  // under the display lock
  // Whether any watched job takes part in automatic downloads (Flags 0x1):
  // worked out at the start of each merge and raised by every job merged
  // with the bit, so that the download decision need not walk the list.
  std::atomic<bool> autoDownloads{false};
  std::atomic<uint32_t> stagingCheckDone{0};
  // Submissions of this client that the server accepted for the CID.
  std::atomic<uint32_t> submissions{0};
  // Seconds since 1970 of the last 247 answer with a job table, and the
  // monotonic milliseconds of it (0: never) that the age test reads.
  std::atomic<uint32_t> lastListingTime{0};
  std::atomic<uint64_t> lastListingTick{0};
  // The session ended: the record left the manager list and asks nothing more.
  std::atomic<bool> ended{false};
};

// The display lock of every record's display list.
std::mutex& zqvCloudWatchDisplayLock();
// Removes the job's entries from the record's display list, taking the lock.
void zqvCloudWatchDisplayRemove(_CLOUD_DOWNLOAD_MANAGER_INFO& record, HLV_CONTAINER* job);
