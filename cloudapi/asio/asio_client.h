// The asio message client.
//
// asioBaseClient: wait contexts, so that any thread can send a request whose
// body ends with a notify id and sleep until the reply with that id arrives,
// and a heartbeat that also notices a lost connection and wakes every waiter.
// hlvAsioClient: the dispatcher thread, the client id the server assigns,
// the server-text hook, the requests, approvals, listings and the per-file
// transfers over this connection. hlvAsioAbstractClient: the handle the
// transfer control holds.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "cloudapi/asio/client_interface.h"
#include "halvex/util/paths/local_target.h"
#include "halvex/util/sync/safe_queue.h"
#include "halvex/util/sync/semaphore.h"

using asioMessage = zqv::net::message<unsigned int>;
struct hlvAsioUploadContext;

class asioWaitContext : public hlvWaitContext {
 public:
  explicit asioWaitContext(uint64_t notifyId) { setValue(notifyId); }
  uint64_t notifyId() { return value(); }

  // Stored by the dispatcher before it signals; read by the waiter after.
  std::shared_ptr<asioMessage> reply;
};

class asioBaseClient : public zqv::net::client_interface<unsigned int> {
 public:
  asioBaseClient();
  ~asioBaseClient() override;

  // The first context made has notify id 0; released contexts are reused,
  // with their ids, before any new one is made.
  asioWaitContext* acquireWaitContext();
  void returnWaitContext(asioWaitContext* context);
  void releaseWaitContext(asioWaitContext* context);
  void wakeAllWaiters();

  // Dispatcher side: hands the reply to its waiter; false when nobody waits
  // under that notify id.
  bool deliverReply(uint64_t notifyId, std::shared_ptr<asioMessage> reply);
  size_t contextCount();

 protected:
  // The reply stored for the context (empty when none), taken out of it.
  std::shared_ptr<asioMessage> takeReply(asioWaitContext* context);
  void startHeartbeat();
  void onHeartbeat(const asio::error_code& ec);
  void stopHeartbeat();

 private:
  std::vector<std::unique_ptr<asioWaitContext>> allContexts_;  // owns every context made
  std::deque<asioWaitContext*> freeContexts;
  std::mutex mutex_;
  std::unordered_map<uint64_t, asioWaitContext*> notifyMap;
  std::atomic<uint64_t> nextNotifyId{0};
  asio::steady_timer heartbeat_;
};

class hlvAsioClient : public asioBaseClient {
 public:
  hlvAsioClient() = default;
  ~hlvAsioClient() override;

  // Blocking: resolve, connect, TLS handshake; true when TLS is up.
  bool connect(const std::string& host, uint16_t port);
  // Connected, the client id has arrived and the socket is open.
  bool isReady();
  // Starts the dispatcher and waits until the client id has arrived, the
  // connection has gone or the client-id limit has passed.
  void startDispatcher();

  bool post(uint32_t code, const std::string& text);
  std::string request(uint32_t code, const std::string& text);
  void report(const std::string& transferId, uint32_t code, const std::string& text, uint64_t value2,
              uint64_t value3);
  // Asks with 5013 or 5018 until approved or the client stops being ready;
  // each delay the server asks for counts one in `delays`, and its pause is
  // cut to the setting asio.approval_delay_max_seconds.
  bool requestApproval(uint32_t messageId, const std::string& payload, uint64_t& delays);
  // Pushes every name of the server folder into `names` and closes it when
  // the listing ends.
  bool serverFileList(const std::string& transferId, const std::u16string& serverFolder, hlvFileQueue& names);

  // One file over this connection; the report is the per-file JSON.
  bool downloadFile(const std::u16string& serverFile, const hlvLocalTargetW& clientFile, uint32_t checkFlags,
                    const std::string& transferJson, const std::string& transferId, std::string& reportText,
                    uint64_t chunkSize);
  bool uploadFile(const std::u16string& clientFile, const std::u16string& serverFile, uint32_t checkFlags,
                  const std::string& transferJson, const std::string& transferId, std::string& reportText,
                  uint64_t chunkSize);

  uint32_t clientId() const { return clientId_; }
  // Replies that named no waiting request and were dropped.
  uint64_t unroutedReplies() const { return unroutedReplies_; }
  void setRunning(bool running) { running_ = running; }
  void setServerTextHandler(std::function<void(uint32_t, const std::string&)> handler);

  virtual void onClientId(uint32_t clientId) {}
  virtual void onServerText(uint32_t code, const std::string& text);

 private:
  void messageDispatcher();
  void dispatch(const std::shared_ptr<asioMessage>& msg);
  // Sends and waits for the reply to the context's notify id; empty when the
  // wait ended without one.
  std::shared_ptr<asioMessage> exchange(asioWaitContext* context, asioMessage msg);

  std::atomic<bool> running_{false};
  std::atomic<bool> clientIdAssigned{false};
  std::atomic<uint32_t> clientId_{0};
  std::atomic<uint64_t> unroutedReplies_{0};
  std::thread dispatcher_;
  std::mutex readyMutex_;
  std::condition_variable readyCv_;
  std::mutex handlerMutex_;
  std::function<void(uint32_t, const std::string&)> serverTextHandler;
};

class hlvAsioAbstractClient {
 public:
  hlvAsioAbstractClient(const std::string& host, uint16_t port);
  ~hlvAsioAbstractClient();
  hlvAsioAbstractClient(const hlvAsioAbstractClient&) = delete;
  hlvAsioAbstractClient& operator=(const hlvAsioAbstractClient&) = delete;

  void setMessageHandler(std::function<void(uint32_t, const std::string&)> handler);
  uint32_t clientId() const;
  bool isConnected();
  void disconnect();
  bool post(uint32_t code, std::string text);
  std::string request(uint32_t code, std::string text);
  void report(std::string transferId, uint32_t code, std::string text, uint64_t value2, uint64_t value3);
  bool serverFileList(std::string transferId, std::u16string serverFolder, hlvFileQueue& names);
  // Whole-folder transfers of the transfer engine (hlvAsioDownloadDir and
  // hlvAsioUploadDir, cloudapi/asio_control/transfer_engine.h) over the
  // inner client; defined there, so callers link cloudapi_asio_control.
  bool downloadDir(std::string transferId, std::u16string serverFolder, hlvFileQueue& names,
                   std::u16string clientFolder, uint32_t checkFlags, std::string transferJson,
                   std::string& reportText);
  bool uploadDir(std::string transferId, std::u16string clientFolder,
                 hlvSafeVector<std::shared_ptr<hlvAsioUploadContext>>& uploads, std::u16string serverFolder,
                 uint32_t checkFlags, std::string transferJson, std::string& reportText);

  // The inner client, for the transfer engine's per-file calls.
  hlvAsioClient& client() { return *client_; }

 private:
  std::mutex handlerMutex_;
  std::function<void(uint32_t, const std::string&)> messageHandler;
  std::unique_ptr<hlvAsioClient> client_;
};
