// The client side of one render-farm server's asio transfer service.
//
// The control connection (host:port) carries the connect handshake (556),
// the file-server choice (560), posts and the server's own messages (566
// server-requested downloads). Transfers use transfer channels: channel c is
// a pool of connections to the channel base port + c. A project sync is
// hashed against the local hash table, the server is asked which files it
// lacks (561), and the entry is queued; the worker runs queued entries, at
// most one per hardware thread at once.
//
// Every result handed out is released exactly once, also when the entry
// cannot run: then with success false and a JSON of {"result": "error",
// "error": why}.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cloudapi/asio/asio_client.h"
#include "cloudapi/asio_control/client_factory.h"
#include "cloudapi/asio_control/upload_context.h"
#include "halvex/util/json/json.h"
#include "halvex/util/sync/safe_queue.h"
#include "halvex/util/sync/semaphore.h"
#include "halvex/util/sync/sharded_map.h"
#include "halvex/util/text/keyed_log.h"

struct hlvSqliteCtx;
struct hlvSqliteTable;

enum asioControlMessage : uint32_t {
  TARVELON_MSG_TYPE_ASIO_CONNECT = 556,
  TARVELON_MSG_TYPE_ASIO_CLIENT_TRANSFER_REQUEST = 560,
  TARVELON_MSG_TYPE_ASIO_SYNC_CHECK = 561,
  TARVELON_MSG_TYPE_ASIO_SYNC_SET_STATE = 563,
  TARVELON_MSG_TYPE_ASIO_CLOUD_JOB_ACTION = 564,
  TARVELON_MSG_TYPE_ASIO_SERVER_DOWNLOAD_DIRECTORY = 566,
};

enum asioEntryKind : int32_t { ASIO_ENTRY_PROJECT_SYNC = 4, ASIO_ENTRY_SERVER_DOWNLOAD = 5 };

// State reports of an entry (the transfer engine adds its per-file ones).
enum asioEntryState : uint32_t {
  ASIO_STATE_SYNC_STARTED = 0,
  ASIO_STATE_DOWNLOAD_ACCEPTED = 1,
  ASIO_STATE_FILE_CHECK = 2,
  ASIO_STATE_LISTING = 3,
  ASIO_STATE_QUEUED = 4,
  ASIO_STATE_SYNC_TOTALS = 6,
  ASIO_STATE_DOWNLOAD_STARTED = 7,
  ASIO_STATE_FINISHED = 11,
};

using asioChannel = hlvAsioClientFactory<hlvAsioAbstractClient>;

class cloudAsioControl {
 public:
  struct XferResult {
    std::atomic<bool> success{false};
    std::string json;  // written before done is released, read after
    hlvSemaphore done{0};
    std::atomic<bool> released{false};
  };

  struct QueueEntry {
    int32_t kind = ASIO_ENTRY_PROJECT_SYNC;
    std::u16string clientPath;
    std::u16string serverPath;
    int32_t fileCheckBits = 0;
    std::string json;
    std::string id;
    uint64_t channelIndex = 0;
    // The connection that carries the entry's state reports and its
    // transfer. The server reads the reports as one entry's advancing state,
    // so they must reach it in the order sent, which only one connection
    // keeps. Not owned: a connection lost while the entry waits in the queue
    // is still replaced by its keeper.
    std::weak_ptr<hlvAsioAbstractClient> connection;
    uint64_t numSynced = 0;
    uint64_t totalSize = 0;
    std::atomic<uint64_t> checkedBytes{0};  // sizes of the files the sync check looked at
    std::atomic<uint64_t> hashCreates{0};
    std::atomic<uint64_t> hashUpdates{0};
    uint64_t uploadChecks = 0;
    uint64_t uploadAttempts = 0;
    hlvKeyedLog log;
    hlvFileQueue files;
    hlvAsioUploadQueue uploads;
    std::shared_ptr<XferResult> result;
    hlvSafeMap<std::u16string, std::shared_ptr<hlvAsioUploadContext>> contexts;
  };

  struct hashData {
    std::u16string path;
    std::string sha1File;
    uint64_t size = 0;
  };
  using hashMap = hlvShardedMap<std::string, std::vector<std::shared_ptr<hashData>>>;

  // Connects, runs the connect handshake and opens every channel, waiting at
  // most the start limit; a start that fails or outlasts it leaves the
  // control not ready (no worker, every entry released as failed).
  cloudAsioControl(int32_t clientType, std::string host, uint16_t port, std::string cid, std::string lid,
                   std::string kxd);
  // The process keeps its controls; tests end them: stops the channels and
  // waits for every thread of the control.
  ~cloudAsioControl();
  cloudAsioControl(const cloudAsioControl&) = delete;
  cloudAsioControl& operator=(const cloudAsioControl&) = delete;

  bool downloadSupport() const { return downloadSupport_; }
  bool isRunning() const { return running_; }
  // The connect handshake was accepted and every channel came up in time.
  bool isStarted() const { return started_; }
  void startWorker();
  bool post(uint32_t code, const std::string& text);
  uint64_t selectFileServer(QueueEntry& entry);

  std::shared_ptr<XferResult> startSync(const std::u16string& clientPath, const std::u16string& serverPath,
                                        int32_t fileCheckBits, const std::string& json);
  void onServerMessage(uint32_t code, const std::string& text);
  std::shared_ptr<XferResult> queueServerDownload(const std::string& text);
  std::shared_ptr<XferResult> addDownloadEntry(const std::u16string& serverPath, const std::u16string& clientPath,
                                               int32_t fileCheckBits, const std::string& json);

  // Folders below which a server-requested download may create and fill
  // its folder (besides those of the download-roots setting).
  void addDownloadRoot(const std::u16string& folder);
  // Makes the folder a server names, below the download root that its path
  // starts with, one component at a time without following a link or "..";
  // its local path, or "" (logged) when it lies below no root.
  std::u16string createDownloadFolder(const std::u16string& clientPath) const;

  uint64_t numTransferChannels() const { return numTransferChannels_; }
  uint32_t fileCheckBits() const { return fileCheckBits_; }
  std::shared_ptr<asioChannel> channel(uint64_t index) const;
  hlvSqliteTable* syncTable() const { return syncTable_; }
  uint64_t activeEntries() const { return active_; }
  uint64_t peakActiveEntries() const { return peakActive_; }

  // Building blocks of a project sync, public for the hash-table tools.
  // Takes files from `queue` until it is closed and empty, on every hardware
  // thread: each file's hash comes from the table when its size and
  // modification time match its row, else the file is read and its row
  // created or rewritten. One record per file goes into `pending`; `taken`
  // counts every file taken, with or without a record.
  static void hashFiles(hlvSqliteTable* table, QueueEntry& entry, hlvFileQueue& queue, hashMap& pending,
                        std::atomic<uint64_t>& taken);
  // Removes the rows not rewritten within the prune age.
  static size_t syncPruneDb(hlvSqliteTable* table);

 private:
  struct threadCount;
  void startSequence();
  bool connectHandshake();
  bool openChannels();
  void openSyncDatabase();
  void spawn(std::function<void()> body);

  // A new entry of the kind, prepared by `prepare` on a thread of its own;
  // released at once as failed when the control is not ready.
  std::shared_ptr<XferResult> startEntry(int32_t kind, const std::u16string& clientPath,
                                         const std::u16string& serverPath, int32_t fileCheckBits,
                                         const std::string& json,
                                         void (cloudAsioControl::*prepare)(std::shared_ptr<QueueEntry>));
  void syncRun(std::shared_ptr<QueueEntry> entry);
  bool buildSyncList(QueueEntry& entry, hlvJson& profile, hlvFileQueue& queue);
  bool uploadFileCheck(QueueEntry& entry, const std::u16string& path, std::vector<std::u16string>& seen,
                       uint64_t& size);
  void uploadCheck(QueueEntry& entry, hlvFileQueue& queue);
  std::shared_ptr<hlvAsioUploadContext> makeUploadContext(QueueEntry& entry, const std::u16string& path,
                                                          const std::string& sha1Hash, uint64_t size);
  static void sortUploadQueue(QueueEntry& entry);
  void processEntry(std::shared_ptr<QueueEntry> entry);
  void workerThread();
  void runEntry(std::shared_ptr<QueueEntry> entry);
  void finishEntry(QueueEntry& entry, bool success, const std::string& error);
  std::shared_ptr<hlvAsioAbstractClient> pickChannelClient(uint64_t channel);
  // The entry's connection while it is up, else a newly picked one of its
  // channel, which then becomes the entry's.
  std::shared_ptr<hlvAsioAbstractClient> entryClient(QueueEntry& entry);

  std::unique_ptr<hlvAsioAbstractClient> control_;
  hlvSafeVector<std::shared_ptr<QueueEntry>> work_;
  std::string host_;
  uint16_t port_;
  std::thread worker_;
  std::atomic<bool> running_{false};
  std::atomic<bool> downloadSupport_{false};
  std::atomic<uint32_t> fileCheckBits_{3};
  int32_t clientType_;
  std::string cid_, lid_, kxd_;
  std::atomic<uint64_t> numTransferChannels_{2};
  std::atomic<uint64_t> active_{0};
  std::atomic<uint64_t> peakActive_{0};
  mutable std::mutex channelsMutex_;
  std::vector<std::shared_ptr<asioChannel>> channels_;
  std::mutex controlMutex_;
  hlvSqliteCtx* syncDb_ = nullptr;
  hlvSqliteTable* syncTable_ = nullptr;

  std::atomic<bool> started_{false};
  std::atomic<bool> startDone_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> startAbandoned_{false};
  std::atomic<uint64_t> liveThreads_{0};
  mutable std::mutex rootsMutex_;
  std::vector<std::u16string> downloadRoots_;
};
