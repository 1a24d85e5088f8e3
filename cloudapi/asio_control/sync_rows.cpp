#include "cloudapi/asio_control/sync_rows.h"

#include <cstring>

#include "halvex/util/sqlite/sqlite.h"
#include "tarvelon/layouts/udm_records.h"

namespace {

std::string columnName(HLV_CONTAINER_OID oid) {
  const char* name = hlvContainerLayoutOidName(oid, tarvelonContainerUdmSyncClientFile);
  return name ? name : "";
}

// Every key of a check is parsed twice (read and looked up): by table.
constexpr std::array<int8_t, 256> kHexValues = [] {
  std::array<int8_t, 256> values{};
  values.fill(-1);
  for (int i = 0; i < 10; ++i) values['0' + i] = static_cast<int8_t>(i);
  for (int i = 0; i < 6; ++i) values['a' + i] = values['A' + i] = static_cast<int8_t>(10 + i);
  return values;
}();

int hexValue(char c) { return kHexValues[static_cast<unsigned char>(c)]; }

}  // namespace

std::mutex& asioSyncTableMutex() {
  static std::mutex mutex;
  return mutex;
}

asioSyncRows::asioSyncRows(hlvSqliteTable* table)
    : table_(table), written_(new std::atomic<writtenNode*>[kBuckets]()) {
  loader_ = std::thread([this] { load(); });
  writer_ = std::thread([this] { writeLoop(); });
}

asioSyncRows::~asioSyncRows() {
  loader_.join();
  {
    std::lock_guard<std::mutex> lock(insertMutex_);
    closing_ = true;
  }
  insertWake_.notify_all();
  writer_.join();
  {
    std::lock_guard<std::mutex> lock(asioSyncTableMutex());
    hlvSqliteTableCommit(table_);
  }
  if (!anyWritten_) return;
  for (size_t i = 0; i < kBuckets; ++i) {
    for (writtenNode* node = written_[i].load(); node;) {
      writtenNode* next = node->next;
      delete node;
      node = next;
    }
  }
}

bool asioSyncRows::parseKey(const char* text, digestKey& out) {
  for (size_t i = 0; i < out.bytes.size(); ++i) {
    int high = hexValue(text[2 * i]);
    int low = high < 0 ? -1 : hexValue(text[2 * i + 1]);
    if (low < 0) return false;
    out.bytes[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return text[2 * out.bytes.size()] == '\0';
}

// NOCASE, as the table compares its keys.
std::string asioSyncRows::foldKey(std::string key) {
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}

// False when the hash does not fit: the row is then kept by its text key.
bool asioSyncRows::makeFlat(const digestKey& key, const asioKnownRow& row, flatRow& out) {
  out = flatRow{key, row.modTime, row.size, row.createdHere, 0, {}};
  if (row.sha1.size() > sizeof out.sha1) {
    out.sha1Length = flatRow::kHashElsewhere;
    return false;
  }
  out.sha1Length = static_cast<uint8_t>(row.sha1.size());
  std::memcpy(out.sha1, row.sha1.data(), row.sha1.size());
  return true;
}

asioKnownRow asioSyncRows::knownOf(const flatRow& row) {
  return asioKnownRow{row.modTime, row.size, std::string(row.sha1, row.sha1Length), row.createdHere};
}

// Every byte counts: keys made elsewhere than from a path need not be
// evenly spread in any one part.
size_t asioSyncRows::spread(const digestKey& key) {
  uint64_t head = 0, middle = 0;
  uint32_t tail = 0;
  std::memcpy(&head, key.bytes.data(), sizeof head);
  std::memcpy(&middle, key.bytes.data() + 8, sizeof middle);
  std::memcpy(&tail, key.bytes.data() + 16, sizeof tail);
  uint64_t mixed = head ^ (middle * 0x9E3779B97F4A7C15ULL) ^ (tail * 0xC2B2AE3D27D4EB4FULL);
  return static_cast<size_t>(mixed ^ (mixed >> 29));
}

size_t asioSyncRows::digestRows::slotOf(const digestKey& key, uint32_t spread) const {
  const size_t mask = slots_.size() - 1;
  size_t at = spread & mask;
  while (slots_[at].row && !(slots_[at].spread == spread && rows_[slots_[at].row - 1].key == key))
    at = (at + 1) & mask;
  return at;
}

// Every key is in once: a slot moves to the first free one from its start.
void asioSyncRows::digestRows::grow() {
  std::vector<slot> old(slots_.empty() ? 16 : slots_.size() * 2, slot{0, 0});
  old.swap(slots_);
  const size_t mask = slots_.size() - 1;
  for (const slot& moved : old) {
    if (!moved.row) continue;
    size_t at = moved.spread & mask;
    while (slots_[at].row) at = (at + 1) & mask;
    slots_[at] = moved;
  }
}

void asioSyncRows::digestRows::put(const flatRow& row) {
  if ((rows_.size() + 1) * 2 > slots_.size()) grow();
  const auto spread32 = static_cast<uint32_t>(spread(row.key));
  size_t at = slotOf(row.key, spread32);
  if (slots_[at].row) {
    rows_[slots_[at].row - 1] = row;
    return;
  }
  rows_.push_back(row);
  slots_[at] = slot{spread32, static_cast<uint32_t>(rows_.size())};
}

const asioSyncRows::flatRow* asioSyncRows::digestRows::find(const digestKey& key) const {
  if (slots_.empty()) return nullptr;
  size_t at = slotOf(key, static_cast<uint32_t>(spread(key)));
  return slots_[at].row ? &rows_[slots_[at].row - 1] : nullptr;
}

std::atomic<asioSyncRows::writtenNode*>& asioSyncRows::bucketOf(const digestKey& key) {
  return written_[spread(key) & (kBuckets - 1)];
}

void asioSyncRows::load() {
  const std::vector<std::string> columns = {
      columnName(UDM_SYNC_CLIENT_FILE_KEY), columnName(UDM_SYNC_CLIENT_FILE_SHA1_FILE),
      columnName(UDM_SYNC_CLIENT_FILE_MOD_TIME), columnName(UDM_SYNC_CLIENT_FILE_SIZE)};
  hlvSqliteTableQueryParts(table_, columns, kReadShares, [this](unsigned share, const hlvSqliteResultRow* row) {
    addReadRow(read_[share % kReadShares], hlvSqliteResultText(row, 0), hlvSqliteResultText(row, 1),
               static_cast<uint32_t>(hlvSqliteResultInt64(row, 2)), static_cast<uint64_t>(hlvSqliteResultInt64(row, 3)));
  });
  // A first check stores a row for every file: into an empty table that
  // costs far less while only the key's index is kept up to date.
  bool none = otherRows_.empty();
  for (const digestRows& share : read_) none = none && share.empty();
  if (none) hlvSqliteTableFillEmpty(table_);
  {
    std::lock_guard<std::mutex> lock(loadMutex_);
    loaded_ = true;
  }
  loadedWake_.notify_all();
}

// Straight from the statement's texts: a table of 100,000 rows is read
// without a heap block per row.
void asioSyncRows::addReadRow(digestRows& into, const char* key, const char* sha1, uint32_t modTime, uint64_t size) {
  if (!key) return;
  if (!sha1) sha1 = "";
  const size_t hashLength = std::strlen(sha1);
  digestKey digest;
  flatRow row{};
  if (hashLength <= sizeof row.sha1 && parseKey(key, digest)) {
    row = flatRow{digest, modTime, size, false, static_cast<uint8_t>(hashLength), {}};
    std::memcpy(row.sha1, sha1, hashLength);
    into.put(row);
    return;
  }
  std::lock_guard<std::mutex> lock(otherRowsMutex_);
  otherRows_[foldKey(key)] = asioKnownRow{modTime, size, sha1, false};
}

void asioSyncRows::awaitLoaded() {
  if (loaded_.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> lock(loadMutex_);
  loadedWake_.wait(lock, [this] { return loaded_.load(); });
}

bool asioSyncRows::findByText(const std::string& key, asioKnownRow& out) {
  if (otherRows_.empty() && !anyOtherWritten_.load()) return false;
  std::string folded = foldKey(key);
  if (anyOtherWritten_.load()) {
    std::lock_guard<std::mutex> lock(otherWrittenMutex_);
    auto it = otherWritten_.find(folded);
    if (it != otherWritten_.end()) {
      out = it->second;
      return true;
    }
  }
  auto it = otherRows_.find(folded);
  if (it == otherRows_.end()) return false;
  out = it->second;
  return true;
}

bool asioSyncRows::find(const std::string& key, asioKnownRow& out) {
  awaitLoaded();
  digestKey digest;
  if (!parseKey(key.c_str(), digest)) return findByText(key, out);
  if (anyWritten_.load()) {
    for (const writtenNode* node = bucketOf(digest).load(std::memory_order_acquire); node; node = node->next) {
      if (!(node->row.key == digest)) continue;
      if (node->row.sha1Length == flatRow::kHashElsewhere) return findByText(key, out);
      out = knownOf(node->row);
      return true;
    }
  }
  // A key is in one share at most: the table's keys are unique.
  for (const digestRows& share : read_) {
    if (const flatRow* row = share.find(digest)) {
      out = knownOf(*row);
      return true;
    }
  }
  return findByText(key, out);
}

void asioSyncRows::remember(const std::string& key, asioKnownRow row) {
  awaitLoaded();
  digestKey digest;
  flatRow flat;
  bool isDigest = parseKey(key.c_str(), digest);
  if (!isDigest || !makeFlat(digest, row, flat)) {
    std::lock_guard<std::mutex> lock(otherWrittenMutex_);
    otherWritten_[foldKey(key)] = std::move(row);
    anyOtherWritten_ = true;
  }
  if (!isDigest) return;
  auto* node = new writtenNode{flat, nullptr};
  std::atomic<writtenNode*>& bucket = bucketOf(digest);
  node->next = bucket.load(std::memory_order_relaxed);
  while (!bucket.compare_exchange_weak(node->next, node, std::memory_order_release, std::memory_order_relaxed)) {
  }
  anyWritten_ = true;
}

void asioSyncRows::queueInserts(std::vector<HLV_CONTAINER*>& rows) {
  if (rows.empty()) return;
  {
    std::lock_guard<std::mutex> lock(insertMutex_);
    inserts_.insert(inserts_.end(), rows.begin(), rows.end());
  }
  rows.clear();
  insertWake_.notify_one();
}

void asioSyncRows::drainInserts() {
  std::unique_lock<std::mutex> lock(insertMutex_);
  drained_.wait(lock, [this] { return inserts_.empty() && !writing_; });
}

void asioSyncRows::writeLoop() {
  std::vector<HLV_CONTAINER*> batch;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(insertMutex_);
      writing_ = false;
      if (inserts_.empty()) drained_.notify_all();
      insertWake_.wait(lock, [this] { return closing_ || !inserts_.empty(); });
      if (inserts_.empty()) return;
      batch.swap(inserts_);
      writing_ = true;
    }
    {
      std::lock_guard<std::mutex> lock(asioSyncTableMutex());
      hlvSqliteTableInsertBatch(table_, batch.data(), batch.size());
    }
    // One hand-off to the release thread for the batch, not one per row:
    // this thread is what a first check waits for.
    hlvContainerFreeAll(batch.data(), batch.size());
    batch.clear();
  }
}
