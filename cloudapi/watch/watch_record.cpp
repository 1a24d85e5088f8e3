/*
 * Keeps the three lists of a watch record consistent with their indexes. A job enters through
 * append, which fills the order, the QID index and the pointer set under one lock; take empties
 * the same three and hands the container to the caller, and the destructor frees what is left.
 * Slices enter through merge and leave a job at a time through removeJob. The display list only
 * borrows job pointers, so a job's entries there have to go before its container is freed.
 */
#include "cloudapi/watch/watch_record.h"

#include <algorithm>
#include <cctype>

#include "cloudapi/watch/job_queue_watch.h"
#include "halvex/container/container.h"
#include "tarvelon/layouts/cloud_job.h"

std::string zqvCloudWatchKey(const char* text) {
  std::string key = text ? text : "";
  // The parameter is unsigned char because tolower is undefined for negative values, which a plain
  // char above 127 can be.
  std::transform(key.begin(), key.end(), key.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return key;
}

namespace {

std::string jobKey(HLV_CONTAINER* job) {
  return zqvCloudWatchKey(hlvContainerInternalGetStr(job, CLOUD_JOB_QID));
}

// A slice without a key of its own is known by its job and number.
std::string sliceKey(HLV_CONTAINER* slice) {
  // The fallback for QID "Ab" and number 3 is "|ab|3".
  const char* key = hlvContainerInternalGetStr(slice, ZQV_SLICE_KEY);
  if (key && *key) return key;
  return "|" + zqvCloudWatchKey(hlvContainerInternalGetStr(slice, ZQV_SLICE_QID)) + "|" +
         std::to_string(hlvContainerInternalGetUint(slice, ZQV_SLICE_NUMBER));
}

}  // namespace

// ---------------------------------------------------------------------------
// Jobs

ZQV_WATCH_JOBS::~ZQV_WATCH_JOBS() {
  for (HLV_CONTAINER* job : order_) hlvContainerFree(job);
}

// The mutex covers only the lookup: the pointer returned stays valid only until someone takes the
// job and frees it.
HLV_CONTAINER* ZQV_WATCH_JOBS::find(const char* qid) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = byQid_.find(zqvCloudWatchKey(qid));
  return found == byQid_.end() ? nullptr : found->second;
}

bool ZQV_WATCH_JOBS::append(HLV_CONTAINER* job) {
  std::string key = jobKey(job);
  if (key.empty()) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  // The index is tried first, so a duplicate QID returns before the order or the pointer set has
  // changed.
  if (!byQid_.emplace(key, job).second) return false;
  order_.push_back(job);
  members_.insert(job);
  return true;
}

HLV_CONTAINER* ZQV_WATCH_JOBS::take(const char* qid) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = byQid_.find(zqvCloudWatchKey(qid));
  if (found == byQid_.end()) return nullptr;
  HLV_CONTAINER* job = found->second;
  byQid_.erase(found);
  members_.erase(job);
  order_.erase(std::find(order_.begin(), order_.end(), job));
  return job;
}

// Compares the pointer without reading through it, so it can be asked about a job that may already
// be gone.
bool ZQV_WATCH_JOBS::holds(HLV_CONTAINER* job) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return members_.count(job) != 0;
}

size_t ZQV_WATCH_JOBS::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return order_.size();
}

// The mutex is not recursive: fn must not call back into this list.
void ZQV_WATCH_JOBS::visit(const std::function<void(HLV_CONTAINER*)>& fn) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (HLV_CONTAINER* job : order_) fn(job);
}

bool ZQV_WATCH_JOBS::anyFlag(uint32_t mask) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::any_of(order_.begin(), order_.end(), [mask](HLV_CONTAINER* job) {
    return (hlvContainerInternalGetUint(job, CLOUD_JOB_FLAGS) & mask) != 0;
  });
}

// Jobs "A" and "B" with times 5 and 9 give "A,B" and 9; an empty list gives "" and 0.
void ZQV_WATCH_JOBS::changeMarks(std::string* qids, uint64_t* highest) const {
  std::lock_guard<std::mutex> lock(mutex_);
  qids->clear();
  *highest = 0;
  for (HLV_CONTAINER* job : order_) {
    if (!qids->empty()) qids->push_back(',');
    qids->append(hlvContainerInternalGetStr(job, CLOUD_JOB_QID));
    *highest = std::max(*highest, hlvContainerGetUint64(job, CLOUD_JOB_SQL_LAST_UPDATE_TIME));
  }
}

// ---------------------------------------------------------------------------
// Slices

ZQV_WATCH_SLICES::~ZQV_WATCH_SLICES() {
  for (auto& [key, slice] : byKey_) hlvContainerFree(slice);
}

bool ZQV_WATCH_SLICES::merge(HLV_CONTAINER* slice) {
  std::string key = sliceKey(slice);
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = byKey_.find(key);
  if (found != byKey_.end()) {
    // Copying into the held container keeps the pointers in both indexes valid.
    hlvContainerCopy(found->second, slice);
    hlvContainerFree(slice);
    return true;
  }
  byKey_.emplace(key, slice);
  byJob_[zqvCloudWatchKey(hlvContainerInternalGetStr(slice, ZQV_SLICE_QID))].push_back(slice);
  ++count_;
  return false;
}

size_t ZQV_WATCH_SLICES::removeJob(const char* qid) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = byJob_.find(zqvCloudWatchKey(qid));
  if (found == byJob_.end()) return 0;
  size_t removed = found->second.size();
  for (HLV_CONTAINER* slice : found->second) {
    // The key is read from the slice itself, so the index entry has to go before the container is
    // freed.
    byKey_.erase(sliceKey(slice));
    hlvContainerFree(slice);
  }
  byJob_.erase(found);
  count_ -= removed;
  return removed;
}

size_t ZQV_WATCH_SLICES::count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

void ZQV_WATCH_SLICES::visitJob(const char* qid, const std::function<void(HLV_CONTAINER*)>& fn) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = byJob_.find(zqvCloudWatchKey(qid));
  if (found == byJob_.end()) return;
  for (HLV_CONTAINER* slice : found->second) fn(slice);
}

// Jobs come in no fixed order, but the slices of one job come in the order they joined.
void ZQV_WATCH_SLICES::visit(const std::function<void(HLV_CONTAINER*)>& fn) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [qid, slices] : byJob_)
    for (HLV_CONTAINER* slice : slices) fn(slice);
}

// ---------------------------------------------------------------------------
// Display lists

std::mutex& zqvCloudWatchDisplayLock() {
  // Allocated once and never destroyed, so threads still running at process exit can lock it.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

bool ZQV_WATCH_DISPLAY::has(const char* qid) const { return perQid_.count(zqvCloudWatchKey(qid)) != 0; }

// Does not look for duplicates; a second entry of a QID raises its count to 2.
void ZQV_WATCH_DISPLAY::append(HLV_CONTAINER* job) {
  items_.push_back(job);
  keys_.push_back(jobKey(job));
  ++perQid_[keys_.back()];
}

void ZQV_WATCH_DISPLAY::remove(HLV_CONTAINER* job) {
  removeIf([job](HLV_CONTAINER* entry) { return entry == job; });
}

// Entries are judged by pointer and counted by the key kept beside them:
// an entry may outlive its job's place in the job list.
void ZQV_WATCH_DISPLAY::removeIf(const std::function<bool(HLV_CONTAINER*)>& gone) {
  size_t kept = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (gone(items_[i])) {
      // The QID's entry goes only when its count reaches 0, since has tests for presence: of two
      // entries, dropping one leaves 1 and the QID still shown.
      auto count = perQid_.find(keys_[i]);
      if (count != perQid_.end() && --count->second == 0) perQid_.erase(count);
      continue;
    }
    // Kept entries close the gaps in order: of A, B and C with B gone, C moves to index 1 and the
    // size becomes 2.
    items_[kept] = items_[i];
    keys_[kept] = std::move(keys_[i]);
    ++kept;
  }
  items_.resize(kept);
  keys_.resize(kept);
}

// Must not be called with the display lock held, nor from a visit of the job or slice list, whose
// mutexes come after it in the lock order.
void zqvCloudWatchDisplayRemove(_CLOUD_DOWNLOAD_MANAGER_INFO& record, HLV_CONTAINER* job) {
  std::lock_guard<std::mutex> lock(zqvCloudWatchDisplayLock());
  record.display.remove(job);
}
