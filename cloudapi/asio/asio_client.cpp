#include "cloudapi/asio/asio_client.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <limits>

#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "halvex/util/sync/machine.h"
#include "halvex/util/text/strings.h"

namespace {

std::chrono::milliseconds heartbeatInterval() {
  int64_t ms = hlvSettingInt(HLV_SETTING_ASIO_HEARTBEAT_MS);
  return std::chrono::milliseconds(hlvScaleMs(ms > 0 ? static_cast<uint64_t>(ms) : 1));
}

// The pause before an approval is asked again: what the server asked for,
// cut to the cap so that one reply cannot park a transfer for years.
uint32_t approvalPause(int64_t asked) {
  const int64_t cap = std::clamp<int64_t>(hlvSettingInt(HLV_SETTING_ASIO_APPROVAL_DELAY_MAX_SECONDS), 0,
                                          std::numeric_limits<uint32_t>::max());
  if (asked <= cap) return static_cast<uint32_t>(asked);
  std::cerr << "The server asked for an approval delay of " << asked << " s; waiting " << cap << " s\n";
  return static_cast<uint32_t>(cap);
}

}  // namespace

// --- wait contexts and heartbeat ---------------------------------------------------

asioBaseClient::asioBaseClient() : heartbeat_(Context()) {
  heartbeat_.expires_after(heartbeatInterval());
  startHeartbeat();
}

asioBaseClient::~asioBaseClient() {
  Disconnect();
  wakeAllWaiters();
  Incoming().wake();
  stopHeartbeat();
}

asioWaitContext* asioBaseClient::acquireWaitContext() {
  std::lock_guard<std::mutex> lock(mutex_);
  asioWaitContext* context = nullptr;
  if (freeContexts.empty()) {
    allContexts_.push_back(std::make_unique<asioWaitContext>(nextNotifyId++));
    context = allContexts_.back().get();
  } else {
    context = freeContexts.front();
    freeContexts.pop_front();
  }
  notifyMap[context->notifyId()] = context;
  return context;
}

void asioBaseClient::returnWaitContext(asioWaitContext* context) {
  if (!context) return;
  std::lock_guard<std::mutex> lock(mutex_);
  notifyMap.erase(context->notifyId());
  freeContexts.push_back(context);
}

void asioBaseClient::releaseWaitContext(asioWaitContext* context) {
  if (!context) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    context->reply.reset();
  }
  returnWaitContext(context);
}

void asioBaseClient::wakeAllWaiters() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& entry : notifyMap) entry.second->signal();
}

bool asioBaseClient::deliverReply(uint64_t notifyId, std::shared_ptr<asioMessage> reply) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = notifyMap.find(notifyId);
  if (found == notifyMap.end()) return false;
  found->second->reply = std::move(reply);
  found->second->signal();
  return true;
}

std::shared_ptr<asioMessage> asioBaseClient::takeReply(asioWaitContext* context) {
  std::lock_guard<std::mutex> lock(mutex_);
  return std::move(context->reply);
}

size_t asioBaseClient::contextCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return allContexts_.size();
}

void asioBaseClient::startHeartbeat() {
  heartbeat_.async_wait([this](const asio::error_code& ec) { onHeartbeat(ec); });
}

void asioBaseClient::onHeartbeat(const asio::error_code& ec) {
  if (ec) return;  // cancelled: the client is going away
  if (IsConnected()) {
    double uptime = hlvProcessUptimeSec();
    asioMessage beat(ASIO_MSG_HEARTBEAT);
    beat.push(static_cast<uint64_t>(uptime > 0 ? uptime : 0));
    Send(std::move(beat));
  } else {
    wakeAllWaiters();
    Incoming().wake();
  }
  heartbeat_.expires_after(heartbeatInterval());
  startHeartbeat();
}

void asioBaseClient::stopHeartbeat() {
  // The context thread has been joined by now, so the timer is ours alone.
  heartbeat_.cancel();
}

// --- connect and dispatcher ------------------------------------------------------------

hlvAsioClient::~hlvAsioClient() {
  running_ = false;
  Incoming().wake();
  if (dispatcher_.joinable()) dispatcher_.join();
  Disconnect();
}

bool hlvAsioClient::connect(const std::string& host, uint16_t port) { return ConnectSequence(host, port); }

bool hlvAsioClient::isReady() { return running_ && clientIdAssigned && IsConnected(); }

void hlvAsioClient::setServerTextHandler(std::function<void(uint32_t, const std::string&)> handler) {
  std::lock_guard<std::mutex> lock(handlerMutex_);
  serverTextHandler = std::move(handler);
}

void hlvAsioClient::onServerText(uint32_t code, const std::string& text) {
  std::function<void(uint32_t, const std::string&)> handler;
  {
    std::lock_guard<std::mutex> lock(handlerMutex_);
    handler = serverTextHandler;
  }
  if (handler) handler(code, text);
}

void hlvAsioClient::startDispatcher() {
  if (!running_ || dispatcher_.joinable()) return;
  dispatcher_ = std::thread([this] { messageDispatcher(); });
  uint64_t limit = hlvTickMs64() + static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_ASIO_CLIENT_ID_TIMEOUT_MS));
  std::unique_lock<std::mutex> lock(readyMutex_);
  while (!clientIdAssigned && IsConnected() && hlvTickMs64() < limit)
    readyCv_.wait_for(lock, std::chrono::milliseconds(hlvScaleMs(1000)));
}

void hlvAsioClient::messageDispatcher() {
  if (!IsConnected()) return;
  auto& incoming = Incoming();
  while (running_) {
    while (incoming.empty() && running_ && IsConnected()) incoming.wait();
    if (!running_) break;
    if (!incoming.empty()) {
      auto owned = incoming.pop_front();
      if (owned && owned->msg) dispatch(owned->msg);
    }
    // Messages that arrived before the connection went are still handed on.
    if (!IsConnected() && incoming.empty()) break;
  }
  // Wake the connect wait at once rather than at its next check.
  readyCv_.notify_all();
}

void hlvAsioClient::dispatch(const std::shared_ptr<asioMessage>& msg) {
  switch (msg->header.id) {
    case ASIO_MSG_PROBE:
      if (IsConnected()) Send(asioMessage(ASIO_MSG_PROBE_ANSWER));
      return;
    case ASIO_MSG_CLIENT_ID: {
      uint32_t id = clientId_;
      msg->pop(id);
      clientId_ = id;
      {
        std::lock_guard<std::mutex> lock(readyMutex_);
        clientIdAssigned = true;
      }
      readyCv_.notify_all();
      onClientId(id);
      return;
    }
    case ASIO_MSG_ECHO: {
      uint32_t b = 0;
      uint64_t a = 0;
      msg->pop(b);
      msg->pop(a);
      asioMessage echo(ASIO_MSG_ECHO);
      echo.push(a);
      echo.push(b);
      if (IsConnected()) Send(std::move(echo));
      return;
    }
    case ASIO_MSG_SERVER_TEXT: {
      uint32_t code = 0;
      std::string text;
      msg->pop(code);
      msg->popString(text);
      onServerText(code, text);
      return;
    }
    default:
      break;
  }
  uint64_t notifyId = 0;
  // A reply too short to hold a notify id cannot be routed; taking 0 for it
  // would hand it to whoever holds the first context.
  bool routable = msg->pop(notifyId);
  if (routable && deliverReply(notifyId, msg)) return;
  ++unroutedReplies_;
  std::cerr << "notifyId lookup failed (nobody waiting for message). ClientID: " << clientId_
            << "  NotifyId: " << notifyId << "  HeaderId: " << msg->header.id << "\n";
}

// --- requests ---------------------------------------------------------------------------

std::shared_ptr<asioMessage> hlvAsioClient::exchange(asioWaitContext* context, asioMessage msg) {
  Send(std::move(msg));
  context->wait();
  return takeReply(context);
}

bool hlvAsioClient::post(uint32_t code, const std::string& text) {
  if (!isReady()) return false;
  asioMessage msg(ASIO_MSG_POST);
  msg.push(code);
  msg.pushString(text);
  Send(std::move(msg));
  return true;
}

std::string hlvAsioClient::request(uint32_t code, const std::string& text) {
  if (!isReady()) return {};
  asioWaitContext* context = acquireWaitContext();
  asioMessage msg(ASIO_MSG_REQUEST);
  msg.push(context->notifyId());
  msg.push(code);
  msg.pushString(text);
  auto reply = exchange(context, std::move(msg));
  std::string answer;
  if (reply) reply->popString(answer);
  releaseWaitContext(context);
  return answer;
}

void hlvAsioClient::report(const std::string& transferId, uint32_t code, const std::string& text, uint64_t value2,
                           uint64_t value3) {
  if (!IsConnected()) return;
  asioMessage msg(ASIO_MSG_STATE_REPORT);
  msg.push(value3);
  msg.push(value2);
  msg.pushString(text);
  msg.push(code);
  msg.pushString(transferId);
  Send(std::move(msg));
}

bool hlvAsioClient::requestApproval(uint32_t messageId, const std::string& payload, uint64_t& delays) {
  bool approved = false;
  while (isReady() && !approved) {
    asioWaitContext* context = acquireWaitContext();
    asioMessage msg(messageId);
    msg.pushString(payload);
    msg.push(context->notifyId());
    auto reply = exchange(context, std::move(msg));
    releaseWaitContext(context);
    if (!reply) continue;  // the wait was ended for a lost connection
    uint64_t delay = 0;
    if (reply->body.empty() || !reply->pop(delay) || delay == 0) {
      approved = true;
      continue;
    }
    ++delays;
    int64_t seconds = static_cast<int64_t>(delay);
    if (seconds > 0) hlvSleepSeconds(approvalPause(seconds));
  }
  return approved;
}

bool hlvAsioClient::serverFileList(const std::string& transferId, const std::u16string& serverFolder,
                                   hlvFileQueue& names) {
  if (!isReady()) return false;
  asioWaitContext* context = nullptr;
  try {
    context = acquireWaitContext();
    std::string requestUid = hlvUniqueId();
    asioMessage first(ASIO_MSG_LIST_FOLDER);
    first.pushString(transferId);
    first.push(uint32_t{0});
    first.pushString(hlvWideToUtf8(serverFolder));
    first.pushString("");
    first.pushString(requestUid);
    first.push(context->notifyId());
    auto reply = exchange(context, std::move(first));
    if (!reply) {
      releaseWaitContext(context);
      return false;
    }
    for (;;) {
      if (reply->header.id == ASIO_MSG_LIST_CHUNK) {
        std::vector<std::u16string> page;
        uint8_t last = 0;
        reply->popWideStrings(page);
        reply->pop(last);
        for (auto& name : page) names.push(std::move(name), 0);
        if (last != 0) {
          names.close();
          releaseWaitContext(context);
          return true;
        }
      } else if (reply->header.id == ASIO_MSG_LIST_FAILED) {
        names.close();
        releaseWaitContext(context);
        return false;
      }
      asioMessage next(ASIO_MSG_LIST_FOLDER);
      next.pushString(requestUid);
      next.push(context->notifyId());
      reply = exchange(context, std::move(next));
      if (!reply) {
        names.close();
        releaseWaitContext(context);
        return false;
      }
    }
  } catch (...) {
    std::cerr << "An unknown error occurred!\n";
    releaseWaitContext(context);
    return false;
  }
}

// --- the handle of the transfer control ----------------------------------------------------

hlvAsioAbstractClient::hlvAsioAbstractClient(const std::string& host, uint16_t port)
    : client_(std::make_unique<hlvAsioClient>()) {
  client_->setRunning(client_->connect(host, port));
  client_->setServerTextHandler([this](uint32_t code, const std::string& text) {
    std::function<void(uint32_t, const std::string&)> handler;
    {
      std::lock_guard<std::mutex> lock(handlerMutex_);
      handler = messageHandler;
    }
    if (handler) handler(code, text);
  });
  client_->startDispatcher();
}

hlvAsioAbstractClient::~hlvAsioAbstractClient() {
  {
    std::lock_guard<std::mutex> lock(handlerMutex_);
    messageHandler = nullptr;
  }
  client_.reset();
}

void hlvAsioAbstractClient::setMessageHandler(std::function<void(uint32_t, const std::string&)> handler) {
  std::lock_guard<std::mutex> lock(handlerMutex_);
  messageHandler = std::move(handler);
}

uint32_t hlvAsioAbstractClient::clientId() const { return client_->clientId(); }
bool hlvAsioAbstractClient::isConnected() { return client_->isReady(); }
void hlvAsioAbstractClient::disconnect() {
  client_->SendDisconnect();
  // The heartbeat stopped with the I/O context: nobody else would wake them.
  client_->wakeAllWaiters();
  client_->Incoming().wake();
}
bool hlvAsioAbstractClient::post(uint32_t code, std::string text) { return client_->post(code, text); }
std::string hlvAsioAbstractClient::request(uint32_t code, std::string text) { return client_->request(code, text); }
void hlvAsioAbstractClient::report(std::string transferId, uint32_t code, std::string text, uint64_t value2,
                                   uint64_t value3) {
  client_->report(transferId, code, text, value2, value3);
}
bool hlvAsioAbstractClient::serverFileList(std::string transferId, std::u16string serverFolder,
                                           hlvFileQueue& names) {
  return client_->serverFileList(transferId, serverFolder, names);
}
