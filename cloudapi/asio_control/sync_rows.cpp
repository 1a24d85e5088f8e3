#include "cloudapi/asio_control/sync_rows.h"

#include <algorithm>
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

asioSyncRows::asioSyncRows(hlvSqliteTable* table) : table_(table) {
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
  std::lock_guard<std::mutex> lock(asioSyncTableMutex());
  hlvSqliteTableCommit(table_);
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

asioSyncRows::shard& asioSyncRows::shardOf(const std::string& folded) {
  return written_[std::hash<std::string>{}(folded) % kShards];
}

void asioSyncRows::load() {
  std::string statement = "SELECT " + columnName(UDM_SYNC_CLIENT_FILE_KEY) + ", " +
                          columnName(UDM_SYNC_CLIENT_FILE_SHA1_FILE) + ", " +
                          columnName(UDM_SYNC_CLIENT_FILE_MOD_TIME) + ", " + columnName(UDM_SYNC_CLIENT_FILE_SIZE) +
                          " FROM " + hlvSqliteTableName(table_) + ";";
  hlvSqliteTableQuery(table_, statement.c_str(), {}, [this](const hlvSqliteResultRow* row) {
    addReadRow(hlvSqliteResultText(row, 0), hlvSqliteResultText(row, 1),
               static_cast<uint32_t>(hlvSqliteResultInt64(row, 2)), static_cast<uint64_t>(hlvSqliteResultInt64(row, 3)));
  });
  placeReadRows();
  {
    std::lock_guard<std::mutex> lock(loadMutex_);
    loaded_ = true;
  }
  loadedWake_.notify_all();
}

void asioSyncRows::addReadRow(const char* key, const char* sha1, uint32_t modTime, uint64_t size) {
  if (!key) return;
  size_t sha1Length = sha1 ? std::strlen(sha1) : 0;
  readRow row{};
  if (!parseKey(key, row.key) || sha1Length > sizeof row.sha1) {
    otherRows_[foldKey(key)] = asioKnownRow{modTime, size, sha1 ? sha1 : "", false};
    return;
  }
  row.modTime = modTime;
  row.size = size;
  row.sha1Length = static_cast<uint8_t>(sha1Length);
  if (sha1Length) std::memcpy(row.sha1, sha1, sha1Length);
  read_.push_back(row);
}

// Once, after the last row: at most half the slots are taken, so that a
// probe stays short.
void asioSyncRows::placeReadRows() {
  size_t size = 1024;
  while (size < read_.size() * 2) size *= 2;
  slots_.assign(size, 0);
  for (size_t i = 0; i < read_.size(); ++i) placeReadRow(i);
}

// A key is a digest already: its first bytes spread the rows evenly.
size_t asioSyncRows::firstSlot(const digestKey& key) const {
  uint64_t start = 0;
  std::memcpy(&start, key.bytes.data(), sizeof start);
  return start & (slots_.size() - 1);
}

void asioSyncRows::placeReadRow(size_t index) {
  size_t at = firstSlot(read_[index].key);
  while (slots_[at]) at = (at + 1) & (slots_.size() - 1);
  slots_[at] = static_cast<uint32_t>(index + 1);
}

const asioSyncRows::readRow* asioSyncRows::findReadRow(const digestKey& key) const {
  if (slots_.empty()) return nullptr;
  for (size_t at = firstSlot(key); slots_[at]; at = (at + 1) & (slots_.size() - 1)) {
    const readRow& row = read_[slots_[at] - 1];
    if (row.key == key) return &row;
  }
  return nullptr;
}

void asioSyncRows::awaitLoaded() {
  if (loaded_.load(std::memory_order_acquire)) return;
  std::unique_lock<std::mutex> lock(loadMutex_);
  loadedWake_.wait(lock, [this] { return loaded_.load(); });
}

bool asioSyncRows::find(const std::string& key, asioKnownRow& out) {
  awaitLoaded();
  if (writtenCount_.load() > 0) {
    std::string folded = foldKey(key);
    shard& part = shardOf(folded);
    std::lock_guard<std::mutex> lock(part.mutex);
    auto it = part.rows.find(folded);
    if (it != part.rows.end()) {
      out = it->second;
      return true;
    }
  }
  digestKey digest;
  if (parseKey(key.c_str(), digest)) {
    if (const readRow* row = findReadRow(digest)) {
      out = asioKnownRow{row->modTime, row->size, std::string(row->sha1, row->sha1Length), false};
      return true;
    }
  }
  if (otherRows_.empty()) return false;
  auto it = otherRows_.find(foldKey(key));
  if (it == otherRows_.end()) return false;
  out = it->second;
  return true;
}

void asioSyncRows::remember(const std::string& key, asioKnownRow row) {
  awaitLoaded();
  // The entry is made before the lock is taken, which is then held only to
  // link it in.
  std::unordered_map<std::string, asioKnownRow> made;
  made.emplace(foldKey(key), std::move(row));
  auto node = made.extract(made.begin());
  shard& part = shardOf(node.key());
  std::lock_guard<std::mutex> lock(part.mutex);
  auto it = part.rows.find(node.key());
  if (it != part.rows.end()) {
    it->second = std::move(node.mapped());
    return;
  }
  part.rows.insert(std::move(node));
  ++writtenCount_;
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
  std::vector<std::pair<const char*, HLV_CONTAINER*>> keyed;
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
    // In key order the inserts touch neighbouring pages of the table.
    keyed.clear();
    for (HLV_CONTAINER* row : batch) {
      const char* key = hlvContainerInternalGetStr(row, UDM_SYNC_CLIENT_FILE_KEY);
      keyed.emplace_back(key ? key : "", row);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) < 0; });
    for (size_t i = 0; i < keyed.size(); ++i) batch[i] = keyed[i].second;
    {
      std::lock_guard<std::mutex> lock(asioSyncTableMutex());
      hlvSqliteTableInsertBatch(table_, batch.data(), batch.size());
    }
    for (HLV_CONTAINER* row : batch) hlvContainerFree(row);
    batch.clear();
  }
}
