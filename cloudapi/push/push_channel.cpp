/*
 * Keeps one background session per KXD name, over which the server sends requests to the client.
 * The session's thread connects, registers, then reads pushes and answers them on the same
 * connection until a read or write fails, and after a pause connects again. Container pushes go to
 * the caller's callback, JSON pushes to the analysis handler, with a second callback for those
 * left without an answer. The table finds a running session by name; each channel's own mutex
 * guards its connection, so that ending a session can abort a read in progress.
 */
#include "cloudapi/push/push_channel.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/push/analysis_transfer.h"
#include "cloudapi/push/push_log.h"
#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "halvex/core/stop.h"
#include "halvex/core/strings.h"
#include "halvex/util/text/strings.h"
#include "halvex/core/thread.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/header.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/protocol/status.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"
#include "tarvelon/transfer/transfer.h"

namespace {

constexpr char kSseThreadName[] = "CLOUD_SSE_THREAD";

// Held by the table and the thread through shared pointers, so it lives on while the thread winds
// down after the table has dropped it. The constructor's fields do not change afterwards, so the
// thread reads them without a lock.
struct SseChannel {
  SseChannel(uint32_t type, std::string name, std::string server, uint32_t serverPort,
             ZQV_CLOUD_SSE_CALLBACK onContainer, ZQV_CLOUD_SSE_CALLBACK onJson, void* argument)
      : clientType(type), kxd(std::move(name)), host(std::move(server)), port(serverPort),
        containerCallback(onContainer), jsonFallback(onJson), data(argument) {}
  uint32_t clientType;
  std::string kxd;
  std::string host;
  uint32_t port;
  ZQV_CLOUD_SSE_CALLBACK containerCallback;
  ZQV_CLOUD_SSE_CALLBACK jsonFallback;
  void* data;
  // Set once the session ends; the connection in use, which the end aborts.
  std::atomic<bool> ended{false};
  std::mutex connectionMutex;
  HLV_SSL* connection = nullptr;
};

// The running channel of each KXD name (letter case ignored).
struct SseChannels {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<SseChannel>> byKxd;
};

SseChannels& channels() {
  static SseChannels* c = new SseChannels;  // read by the detached threads up to the exit
  return *c;
}

std::string channelKey(const char* kxd) { return hlvToUpper(kxd); }

void pauseBeforeReconnect() {
  hlvSleepUnlessStopped(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_PUSH_RETRY_MS)));
}

// Getting an answer at all counts as registered; its content is not looked at.
bool registerChannel(const SseChannel& channel, HLV_SSL* ssl) {
  hlvContainerPtr record(tarvelonContainerSseInit());
  if (!record) return false;
  hlvContainerSet(record.get(), SSE_INIT_KXD, channel.kxd.c_str());
  hlvContainerSet(record.get(), SSE_INIT_CLIENT_TYPE, channel.clientType);
  hlvContainerSet(record.get(), SSE_INIT_ZERO, uint32_t{0});
  hlvContainerPtr answer(zqvCloudSendConGetCon(ssl, TARVELON_MSG_TYPE_SSE_INIT, nullptr, nullptr, record.get()));
  return answer != nullptr;
}

// The JSON push: its request answered in place, or the fallback callback
// when there is no answer.
void answerJson(const SseChannel& channel, HLV_CONTAINER* container) {
  std::string answer;
  try {
    const char* text = hlvContainerJsonGet(container);
    hlvJson request = hlvJsonParse(text ? text : "");
    answer = zqvCloudAnalysisTransferHandler(channel.host, channel.port, request);
  } catch (const std::exception& error) {
    // The container still holds the request text, so answerPush sends the push back unchanged, and
    // the fallback is not called.
    zqvCloudPushLog(HLV_LOG_INFO, "SSE Thread: request failed: %s\n", error.what());
    return;
  }
  if (!answer.empty())
    hlvContainerSet(container, HLV_CONTAINER_JSON_STRING, answer.c_str());
  else if (channel.jsonFallback)
    channel.jsonFallback(container, channel.data);
}

// Answers one 586 or 587 push; false when the answer could not be written.
bool answerPush(const SseChannel& channel, HLV_SSL* ssl, uint32_t type, const uint8_t* payload, size_t length) {
  // A push without a payload, or one that gives no container, reaches no callback but still gets
  // an empty message of its own type back.
  hlvContainerPtr container(length ? hlvContainerFromStreamBuf(payload, length) : nullptr);
  if (container) {
    if (type == TARVELON_MSG_TYPE_SSE_CONTAINER_MESSAGE) {
      // The callback works on the container itself: what it holds on return is what goes back to
      // the server.
      if (channel.containerCallback) channel.containerCallback(container.get(), channel.data);
    } else {
      answerJson(channel, container.get());
    }
  }
  size_t streamLength = 0;
  uint8_t* stream = container ? hlvContainerStreamCreate(container.get(), &streamLength) : nullptr;
  ZQV_CLOUD_STATUS written = zqvCloudWriteMsg(ssl, type, 1, 0, stream, stream ? streamLength : 0);
  hlvContainerStreamFree(stream);
  if (written == 1) return true;
  zqvCloudPushLog(HLV_LOG_INFO, "SSE Thread: Empty response from zqvCloudSendMsg: %s Status: %s\n",
                  channel.host.c_str(), zqvCloudStatusName(written));
  return false;
}

// Reads and answers pushes until a read or a write fails.
void readLoop(const SseChannel& channel, HLV_SSL* ssl) {
  for (;;) {
    zqvCloudPushLog(HLV_LOG_INFO, "SSE Thread: Waiting for SSE message: %s\n", channel.host.c_str());
    uint32_t type = 0;
    size_t length = 0;
    std::unique_ptr<uint8_t, void (*)(uint8_t*)> message(
        zqvCloudReadMsg(ssl, &type, nullptr, nullptr, &length), [](uint8_t* block) { hlvFree(block); });
    // A null block ends the loop, whether the connection broke or zqvCloudEndSseThread aborted it;
    // the thread's own loop tells the two apart by the ended flag.
    if (!message) {
      zqvCloudPushLog(HLV_LOG_INFO, "SSE Thread: Empty response from zqvCloudReadMsg(): %s\n", channel.host.c_str());
      return;
    }
    // The acknowledgement is answered with an empty message of the same type. Types not named in
    // these branches are skipped without an answer.
    if (type == TARVELON_MSG_TYPE_SSE_INIT_ACK) {
      ZQV_CLOUD_STATUS written = zqvCloudWriteMsg(ssl, type, 1, 0, nullptr, 0);
      if (written != 1) {
        zqvCloudPushLog(HLV_LOG_INFO, "SSE Thread: Empty response from TARVELON_MSG_TYPE_SSE_INIT_ACK: %s Status: %s\n",
                        channel.host.c_str(), zqvCloudStatusName(written));
        return;
      }
    } else if (type == TARVELON_MSG_TYPE_SSE_JSON_MESSAGE || type == TARVELON_MSG_TYPE_SSE_CONTAINER_MESSAGE) {
      // length counts the header at the start of the block, so the payload begins after it and is
      // shorter by its size.
      if (!answerPush(channel, ssl, type, message.get() + TARVELON_MSG_HEADER_SIZE,
                      length - TARVELON_MSG_HEADER_SIZE))
        return;
    }
  }
}

// Makes the connection the one the end aborts; false when the session
// ended already.
bool useConnection(SseChannel& channel, HLV_SSL* ssl) {
  std::lock_guard<std::mutex> lock(channel.connectionMutex);
  // Tested under the lock that zqvCloudEndSseThread holds to set it: either this call sees the
  // end, or the end sees the connection and aborts it. Without the lock a session could miss its
  // end and stay blocked in a read.
  if (channel.ended) return false;
  channel.connection = ssl;
  return true;
}

void dropConnection(SseChannel& channel) {
  std::lock_guard<std::mutex> lock(channel.connectionMutex);
  channel.connection = nullptr;
}

void zqvCloudSseThread(std::shared_ptr<SseChannel> channel) {
  zqvCloudPushLog(HLV_LOG_INFO, "SSE Thread: Starting SSE thread for: %s\n", channel->host.c_str());
  while (!hlvStopRequested() && !channel->ended) {
    CLOUD_TRANSFER* connection = zqvCloudTransferOpen(channel->host.c_str(), channel->port);
    if (connection) {
      if (useConnection(*channel, connection->ssl)) {
        if (registerChannel(*channel, connection->ssl)) readLoop(*channel, connection->ssl);
        // Must come before the close, or an end arriving in between would abort a connection
        // already closed.
        dropConnection(*channel);
      }
      zqvCloudTransferClose(connection);
    }
    if (!channel->ended) pauseBeforeReconnect();
  }
  zqvCloudPushLog(HLV_LOG_INFO, "SSE Thread: Ending SSE thread for: %s\n", channel->host.c_str());
}

void* sseThreadMain(void* argument) {
  // Takes over the pointer allocated by zqvCloudStartSseThread and frees it on return; the channel
  // moves on into the loop.
  std::unique_ptr<std::shared_ptr<SseChannel>> channel(static_cast<std::shared_ptr<SseChannel>*>(argument));
  zqvCloudSseThread(std::move(*channel));
  return nullptr;
}

}  // namespace

void zqvCloudStartSseThread(uint32_t clientType, const char* kxd, const char* host, uint32_t port,
                            ZQV_CLOUD_SSE_CALLBACK containerCallback, ZQV_CLOUD_SSE_CALLBACK jsonFallback,
                            void* data) {
  if (!kxd || !host || port == 0) return;
  SseChannels& running = channels();
  // Held from the lookup to the new entry, so two calls for one name cannot both start a thread.
  std::lock_guard<std::mutex> lock(running.mutex);
  const std::string key = channelKey(kxd);
  // A name already in the table keeps its session, even if host, port or callbacks differ.
  if (running.byKxd.count(key)) return;
  auto channel = std::make_shared<SseChannel>(clientType, kxd, host, port, containerCallback, jsonFallback, data);
  auto* argument = new std::shared_ptr<SseChannel>(channel);
  // The new thread owns argument after a successful start; only a failed one leaves it to be
  // deleted here.
  if (hlvThreadStart(kSseThreadName, sseThreadMain, argument) != 0) {
    delete argument;
    return;
  }
  running.byKxd[key] = channel;
}

void zqvCloudEndSseThread(const char* kxd, const char* host, uint32_t port) {
  if (!kxd || !host) return;
  std::shared_ptr<SseChannel> channel;
  {
    SseChannels& running = channels();
    std::lock_guard<std::mutex> lock(running.mutex);
    auto found = running.byKxd.find(channelKey(kxd));
    // Host and port must match too, so an end meant for one server does not stop the same name's
    // session with another.
    if (found == running.byKxd.end() || hlvStrCaseCmp(found->second->host.c_str(), host) != 0 ||
        found->second->port != port)
      return;
    channel = found->second;
    // With the entry gone the name can be started anew, even while the old thread still winds
    // down; this function does not wait for it.
    running.byKxd.erase(found);
  }
  std::lock_guard<std::mutex> lock(channel->connectionMutex);
  // Set before the abort, so the thread, once its read fails, finds the flag and does not
  // reconnect.
  channel->ended = true;
  if (channel->connection) hlvSslAbort(channel->connection);
}
