/*
 * Brings up, serves and tears down the connections of one transfer control. The constructor runs
 * the start on a thread of its own (handshake, then channels, then the local sync database) and
 * waits for it only up to a limit. Threads begun through spawn() are detached but counted, and the
 * destructor lets that count reach zero before it frees the connections and the database they use.
 * In between, selectFileServer() gives an entry its channel index and entryClient() keeps the
 * entry on one connection of that channel. Separate mutexes guard the control pointer, the channel
 * list and the download roots, while the start and stop flags are atomics.
 */
#include "cloudapi/asio_control/control.h"

#include <chrono>
#include <cstdlib>
#include <iostream>

#include "halvex/core/clock.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/utf.h"
#include "halvex/files/below_roots.h"
#include "halvex/files/files.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/sqlite/sqlite.h"
#include "halvex/util/text/strings.h"
#include "tarvelon/layouts/udm_records.h"

namespace {

constexpr const char* kSyncDbName = "tarvelon_asio_sync_client.db";
constexpr const char* kSyncDbHandle = "SQLITE_ASIO_SYNC_CLIENT";
constexpr const char* kSyncTableName = "ASIO_SYNC_CLIENT_TABLE";

uint64_t startLimitMs() {
  // A zero or negative setting means the default of 120000, and either value then goes through
  // hlvScaleMs.
  int64_t ms = hlvSettingInt(HLV_SETTING_ASIO_CONTROL_START_TIMEOUT_MS);
  return hlvScaleMs(ms > 0 ? static_cast<uint64_t>(ms) : 120000);
}

// Members of a reply that may be absent or of the wrong kind keep the default.
template <typename T>
T member(const hlvJson& object, const char* key, T fallback) {
  if (!object.is_object()) return fallback;
  auto it = object.find(key);
  if (it == object.end()) return fallback;
  try {
    // The kinds are matched strictly, without conversion: a status sent as the string "1" or as
    // 1.0 gives the fallback, and a number is not taken for a bool.
    if constexpr (std::is_same_v<T, bool>) {
      if (it->is_boolean()) return it->get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
      if (it->is_string()) return it->get<std::string>();
    } else {
      if (it->is_number_integer() || it->is_number_unsigned()) return it->get<T>();
    }
  } catch (const std::exception&) {
  }
  return fallback;
}

std::vector<std::u16string> rootsFromSetting() {
  std::vector<std::u16string> roots;
  for (const std::string& root : hlvRootsFromList(hlvSettingText(HLV_SETTING_ASIO_CONTROL_DOWNLOAD_ROOTS))) {
    try {
      roots.push_back(hlvUtf8ToWide(root));
    } catch (const std::exception&) {
      // A root that cannot be converted is logged and skipped, so the remaining roots of the list
      // still count.
      hlvLogError("asio control: download root is not UTF-8: %s", root.c_str());
    }
  }
  return roots;
}

}  // namespace

// Counts a thread of the control for the length of its body, so that the
// destructor can wait for all of them.
struct cloudAsioControl::threadCount {
  explicit threadCount(std::atomic<uint64_t>& count) : count_(count) {}
  // Only the decrement is done here; the matching increment belongs to spawn().
  ~threadCount() { --count_; }
  std::atomic<uint64_t>& count_;
};

void cloudAsioControl::spawn(std::function<void()> body) {
  // Counted before the thread exists. If the new thread counted itself, the destructor could read
  // zero in the gap before its first instruction and free members the body is about to use.
  ++liveThreads_;
  std::thread([this, body = std::move(body)]() mutable {
    threadCount counted(liveThreads_);
    body();
  }).detach();
}

cloudAsioControl::cloudAsioControl(int32_t clientType, std::string host, uint16_t port, std::string cid,
                                   std::string lid, std::string kxd)
    : host_(std::move(host)),
      port_(port),
      clientType_(clientType),
      cid_(std::move(cid)),
      lid_(std::move(lid)),
      kxd_(std::move(kxd)),
      downloadRoots_(rootsFromSetting()) {
  // Started last, when every member is initialised, because the thread uses this object at once.
  spawn([this] { startSequence(); });
  uint64_t deadline = hlvTickMs64() + startLimitMs();
  while (!startDone_ && hlvTickMs64() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!startDone_) {
    // The start thread is not killed: it sees this flag between its steps and gives up there. It
    // may still be running when the constructor returns, which is why the destructor waits for
    // startDone_ again.
    startAbandoned_ = true;
    hlvLogError("asio control %s:%u: start did not finish within its limit; not ready", host_.c_str(),
                static_cast<unsigned>(port_));
  }
}

cloudAsioControl::~cloudAsioControl() {
  // Set before anything is woken or closed, so that the worker leaves its loops and entryClient()
  // hands out no more connections.
  stopping_ = true;
  startAbandoned_ = true;
  // The worker sleeps until the work queue holds something.
  work_.push(nullptr, 0);
  // The worker goes first because it spawns the runEntry threads; once it is joined, no further
  // queued entry can be started.
  if (worker_.joinable()) worker_.join();
  while (!startDone_) {
    {
      // Repeated on every pass, since the start thread may create control_ only after an earlier
      // pass found none.
      std::lock_guard<std::mutex> lock(controlMutex_);
      if (control_) control_->disconnect();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::vector<std::shared_ptr<asioChannel>> channels;
  {
    // The list is copied so that the shutdowns run without the mutex, which other threads still
    // take in channel().
    std::lock_guard<std::mutex> lock(channelsMutex_);
    channels = channels_;
  }
  for (auto& channel : channels) channel->shutdown();
  {
    // The loop above does nothing when the start had already finished, so the connection is closed
    // here in that case.
    std::lock_guard<std::mutex> lock(controlMutex_);
    if (control_) control_->disconnect();
  }
  while (liveThreads_ > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::shared_ptr<QueueEntry> left;
  // Drained only after all counted threads have ended, because processEntry() can push an entry
  // until then. Anyone waiting on a leftover entry is released as failed; the null pushed to wake
  // the worker is skipped.
  while (work_.tryPop(left))
    if (left) finishEntry(*left, false, "the transfer control is stopping");
  {
    std::lock_guard<std::mutex> lock(controlMutex_);
    control_.reset();
  }
  {
    std::lock_guard<std::mutex> lock(channelsMutex_);
    channels_.clear();
  }
  hlvSqliteCtxClose(syncDb_);
}

void cloudAsioControl::startSequence() {
  // The steps stop at the first failure, and the abandon flag is read after each of them. The sync
  // database is not part of the condition: without it the control still starts, with a null
  // syncTable().
  bool ok = connectHandshake() && !startAbandoned_ && openChannels() && !startAbandoned_;
  if (ok) {
    openSyncDatabase();
    hlvSqliteTable* table = syncTable_;
    // Pruning gets its own thread so that a large table does not use up the start limit.
    if (table) spawn([table] { syncPruneDb(table); });
    started_ = true;
  }
  // Must follow started_: onServerMessage() takes "done but not started" as a control that will
  // never run and would drop a request that arrived between the two.
  startDone_ = true;
}

bool cloudAsioControl::connectHandshake() {
  {
    // Built outside the mutex, which is then held only for the pointer swap.
    auto control = std::make_unique<hlvAsioAbstractClient>(host_, port_);
    std::lock_guard<std::mutex> lock(controlMutex_);
    control_ = std::move(control);
  }
  // Installed before the handshake is sent, so that a message the server sends right after
  // accepting it finds its handler.
  control_->setMessageHandler([this](uint32_t code, const std::string& text) { onServerMessage(code, text); });
  hlvJson hello = {{"cid", cid_},
                   {"lid", lid_},
                   {"kxd", kxd_},
                   {"clientId", control_->clientId()},
                   {"clientType", clientType_},
                   {"hostname", hlvSystemGetComputerName()}};
  hlvJson reply = hlvJsonParse(control_->request(TARVELON_MSG_TYPE_ASIO_CONNECT, hlvJsonDump(hello, 4)));
  // A reply that is not an object, or has no integer status, reads as 0 and so counts as a
  // refusal.
  if (member<int64_t>(reply, "status", 0) != 1) {
    hlvLogError("asio control %s:%u: connect handshake refused", host_.c_str(), static_cast<unsigned>(port_));
    // A destructor that gave up waiting disconnects too: two at once would
    // both join the connection's thread.
    std::lock_guard<std::mutex> lock(controlMutex_);
    control_->disconnect();
    return false;
  }
  uint64_t channels = member<uint64_t>(reply, "numTransferChannels", 2);
  // At least two channels are used: a reply of 0 or 1 becomes 2, while 8 stays 8.
  numTransferChannels_ = channels < 2 ? 2 : channels;
  downloadSupport_ = member<bool>(reply, "downloadSupport", false);
  fileCheckBits_ = member<uint32_t>(reply, "fileCheckBits", 3);
  return true;
}

bool cloudAsioControl::openChannels() {
  uint16_t base = hlvSettingPort(HLV_SETTING_PORT_ASIO_CHANNEL_BASE);
  uint64_t count = numTransferChannels_;
  for (uint64_t c = 0; c < count; ++c) {
    // Ports are consecutive: with a base of 7000 and three channels, for example, they are 7000,
    // 7001 and 7002.
    auto channel = std::make_shared<asioChannel>(count, host_, static_cast<uint16_t>(base + c));
    {
      std::lock_guard<std::mutex> lock(channelsMutex_);
      // Listed before it is started, so that a channel whose start fails is still shut down by the
      // destructor.
      channels_.push_back(channel);
    }
    // One channel that does not come up fails the whole start, and the ones after it are not
    // tried.
    if (!channel->start(startAbandoned_)) return false;
  }
  return true;
}

void cloudAsioControl::openSyncDatabase() {
  std::string folder = std::string(hlvSettingsHome()) + "/" + hlvSettingText(HLV_SETTING_ASIO_CONTROL_SQLDB_FOLDER);
  std::string path = folder + "/" + kSyncDbName;
  hlvPathCreateFor(path.c_str());
  if (!hlvIsDirectory(folder.c_str())) return;
  hlvSqliteCtx* db = hlvSqliteCtxOpen(kSyncDbHandle, path.c_str(), 3);
  if (!db) return;
  hlvSqliteTable* table = hlvSqliteTableOpen(db, kSyncTableName, tarvelonContainerUdmSyncClientFile, 0);
  if (!table) {
    hlvSqliteCtxClose(db);
    return;
  }
  hlvSqliteTableTriggerDrop(table, "delete");
  // Both members are set only once database and table are open, so they are either both valid or
  // both null.
  syncDb_ = db;
  syncTable_ = table;
}

size_t cloudAsioControl::syncPruneDb(hlvSqliteTable* table) {
  if (!table) return 0;
  int64_t age = hlvSettingInt(HLV_SETTING_ASIO_CONTROL_PRUNE_AGE_SECONDS);
  // Without a positive setting, rows older than 2592000 seconds (30 days) go: at time 1700000000
  // the cutoff is 1697408000, and a row with exactly that time stays.
  int64_t cutoff = static_cast<int64_t>(hlvTimeSeconds()) - (age > 0 ? age : 2592000);
  // A clock that reads less than the age would give a cutoff at or below zero; nothing is pruned
  // then.
  if (cutoff <= 0) return 0;
  const char* column = hlvContainerLayoutOidName(UDM_SYNC_CLIENT_FILE_LAST_ACCESS_TIME,
                                                 tarvelonContainerUdmSyncClientFile);
  std::string statement = std::string("select ") + hlvSqliteTableKeyName(table) + " from " +
                          hlvSqliteTableName(table) + " where " + (column ? column : "LastAccessTime") + " < ?;";
  // The keys are collected first and the rows then deleted one by one, so the result counts only
  // deletions that reported success.
  auto keys = hlvSqliteTableKeyList(table, statement.c_str(), 0, {cutoff});
  size_t removed = 0;
  std::string key;
  while (keys && keys->tryPop(key)) removed += hlvSqliteTableDelete(table, key.c_str()) ? 1 : 0;
  return removed;
}

bool cloudAsioControl::post(uint32_t code, const std::string& text) {
  // Held through the post, so that the destructor cannot reset control_ in the middle of it.
  // Before the connection exists the answer is false.
  std::lock_guard<std::mutex> lock(controlMutex_);
  return control_ && control_->post(code, text);
}

std::shared_ptr<asioChannel> cloudAsioControl::channel(uint64_t index) const {
  std::lock_guard<std::mutex> lock(channelsMutex_);
  // The returned pointer shares ownership, so the channel outlives the lock and even the clearing
  // of the list.
  return index < channels_.size() ? channels_[index] : nullptr;
}

std::shared_ptr<hlvAsioAbstractClient> cloudAsioControl::pickChannelClient(uint64_t index) {
  auto pool = channel(index);
  if (!pool || stopping_) return nullptr;
  return pool->pickClient();
}

std::shared_ptr<hlvAsioAbstractClient> cloudAsioControl::entryClient(QueueEntry& entry) {
  if (stopping_) return nullptr;
  if (auto held = entry.connection.lock())
    if (held->isConnected()) return held;
  auto picked = pickChannelClient(entry.channelIndex);
  // A failed pick is stored too; it leaves the entry without a connection, and the next call tries
  // again.
  entry.connection = picked;
  return picked;
}

uint64_t cloudAsioControl::selectFileServer(QueueEntry& entry) {
  hlvJson question = {{"transferType", entry.kind}};
  std::string answer;
  {
    hlvAsioAbstractClient* control = nullptr;
    {
      // Only the pointer is read under the mutex, as the request waits for its answer and would
      // otherwise block post() and disconnect(). The pointer stays valid on counted threads, since
      // control_ is reset only after they end.
      std::lock_guard<std::mutex> lock(controlMutex_);
      control = control_.get();
    }
    if (control) answer = control->request(TARVELON_MSG_TYPE_ASIO_CLIENT_TRANSFER_REQUEST, hlvJsonDump(question, 4));
  }
  hlvJson reply = hlvJsonParse(answer);
  // A refusal selects the first channel and leaves the entry's JSON as it was.
  if (member<int64_t>(reply, "status", 0) != 1) return 0;
  hlvJson transfer = hlvJsonParse(entry.json);
  if (!transfer.is_object()) transfer = hlvJson::object();
  transfer["fileServerHost"] = "CONTROLLER";
  uint64_t index = 0;
  if (member<bool>(reply, "usePrimaryServer", false)) index = member<uint64_t>(reply, "serverIndex", 0);
  // The channel table has no slot past its end; such a choice falls back to
  // the first channel.
  if (index >= numTransferChannels_) index = 0;
  if (reply.contains("fileServer") && reply["fileServer"].is_string()) {
    std::string fileServer = reply["fileServer"].get<std::string>();
    transfer["directoryUid"] = entry.id;
    transfer["fileServer"] = fileServer;
    hlvKeyedLogPrintf(&entry.log, "FileServer", "Using: '%s'\n", fileServer.c_str());
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
      size_t bar = fileServer.find('|', start);
      parts.push_back(fileServer.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
      if (bar == std::string::npos) break;
      start = bar + 1;
    }
    // Only a three-part value names a host: "alpha|x|y" gives "ALPHA", while "alpha|x" keeps
    // "CONTROLLER".
    if (parts.size() == 3) transfer["fileServerHost"] = hlvToUpper(parts[0]);
  }
  std::string host = transfer["fileServerHost"].is_string() ? transfer["fileServerHost"].get<std::string>() : "";
  hlvKeyedLogPrintf(&entry.log, "FileServer", "File Server host: '%s'\n", host.c_str());
  // Written back because the entry's later steps send or pass on this JSON, now with the chosen
  // file server in it.
  entry.json = hlvJsonDump(transfer, 0);
  return index;
}

void cloudAsioControl::addDownloadRoot(const std::u16string& folder) {
  if (folder.empty()) return;
  std::lock_guard<std::mutex> lock(rootsMutex_);
  downloadRoots_.push_back(folder);
}

std::u16string cloudAsioControl::createDownloadFolder(const std::u16string& clientPath) const {
  std::string path;
  if (!hlvUtf16ToUtf8(clientPath.data(), clientPath.size(), &path)) return {};
  std::vector<std::string> roots;
  {
    // The roots are copied under the lock, so that the disk work below does not hold up
    // addDownloadRoot(). A root that does not convert to UTF-8 is left out.
    std::lock_guard<std::mutex> lock(rootsMutex_);
    for (const auto& root : downloadRoots_) {
      std::string text;
      if (hlvUtf16ToUtf8(root.data(), root.size(), &text)) roots.push_back(std::move(text));
    }
  }
  std::string folder = hlvMakeFolderBelowRoots(path, roots);
  std::u16string local;
  if (folder.empty() || !hlvUtf8ToUtf16(folder.data(), folder.size(), &local)) return {};
  return local;
}
