/*
 * Runs the client end of a message protocol over one QUIC connection, with a stream of its own for
 * each request or post. A caller's thread takes a slot, opens a stream tied to a RecvState and
 * sends header and payload with FIN; a request then sleeps on that state until the I/O thread has
 * gathered the answer. The order of calls is open, configure, connect, and connect succeeds only
 * after the sign-in. connectionUse_ guards the connection handle, recvMutex_ the map of states,
 * slotMutex_ the slot count, and each state's mutex its bytes and handle.
 */
#include "cloudapi/quic/client/quic_client.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "cloudapi/quic/client/quic_client_internal.h"
#include "cloudapi/quic/client/quic_send_block.h"
#include "halvex/core/clock.h"
#include "halvex/core/growing_buffer.h"
#include "halvex/util/json/json.h"

std::atomic<bool> hlvMsQuicVerbose{false};

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The context given to the layer is the client's bare pointer, so the client must outlive its
// connection; the destructor ensures this by calling shutdown before any member goes.
struct _hlvMsQuicCallbacks {
  static void connection(HLV_QUIC_CONNECTION* connection, void* context,
                         HLV_QUIC_CONNECTION_EVENT* event) {
    static_cast<hlvMsQuicClient*>(context)->onConnectionEvent(connection, event);
  }
  static void stream(HLV_QUIC_STREAM* stream, void* context, HLV_QUIC_STREAM_EVENT* event) {
    static_cast<hlvMsQuicClient*>(context)->onStreamEvent(stream, event);
  }
};

hlvMsQuicBase::~hlvMsQuicBase() {
  // The configuration was opened on the registration, so it is closed first.
  hlvQuicConfigurationClose(configuration_);
  configuration_ = nullptr;
  hlvQuicRegistrationClose(registration_);
  registration_ = nullptr;
}

hlvMsQuicClient::hlvMsQuicClient()
    : port_(hlvSettingPort(HLV_SETTING_QUIC_CLIENT_DEFAULT_PORT)),
      idleTimeoutMs_(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_QUIC_IDLE_TIMEOUT_MS))) {}

hlvMsQuicClient::~hlvMsQuicClient() {
  shutdown();
  // Every wait ended with the connection; let the callers inside leave.
  while (activeCalls_.load() > 0) std::this_thread::sleep_for(milliseconds(1));
}

// ---------------------------------------------------------------------------
// Open, configure, connect

bool hlvMsQuicClient::open(uint16_t port, const char* appName,
                           HLV_QUIC_EXECUTION_PROFILE profile) {
  // The port is taken over even when the registration already exists, so a second call can change
  // the target of the next connect; its appName and profile are then ignored.
  port_ = port;
  if (registration_) return true;
  HLV_QUIC_STATUS status = hlvQuicRegistrationOpen(appName, profile, &registration_);
  if (hlvQuicFailed(status)) {
    std::printf("RegistrationOpen failed: 0x%x\n", static_cast<unsigned>(status));
    std::fflush(stdout);
    registration_ = nullptr;
    return false;
  }
  return true;
}

bool hlvMsQuicClient::configure() {
  HLV_QUIC_SETTINGS settings;
  hlvQuicSettingsDefaults(&settings);
  settings.idleTimeoutMs = idleTimeoutMs_;
  settings.keepAliveIntervalMs = static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_QUIC_KEEP_ALIVE_MS));
  settings.peerBidiStreamCount =
      static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_QUIC_PEER_BIDI_STREAMS));
  // The new configuration goes into a local first: when opening it fails, configuration_ still
  // holds the previous one.
  HLV_QUIC_CONFIGURATION* configuration = nullptr;
  HLV_QUIC_STATUS status =
      hlvQuicConfigurationOpen(registration_, alpn_.c_str(), &settings, &configuration);
  if (hlvQuicFailed(status)) {
    std::printf("ConfigurationOpen failed: 0x%x\n", static_cast<unsigned>(status));
    std::fflush(stdout);
    return false;
  }
  hlvQuicConfigurationClose(configuration_);
  configuration_ = configuration;
  // Only a starting value taken from our own setting. onStreamsAvailable replaces it with the
  // connection's figure once connected. At least 1, since a limit of 0 would let no stream open,
  // not even the one for the sign-in.
  streamLimit_ = std::max<uint64_t>(1, settings.peerBidiStreamCount);
  status = hlvQuicConfigurationLoadClientCredential(configuration_);
  if (hlvQuicFailed(status)) {
    _HLV_MSQUIC_VERBOSE("ConfigurationLoadCredential failed: 0x%x\n", static_cast<unsigned>(status));
    return false;
  }
  return true;
}

// Blocks the caller until the handshake and the sign-in are both through, or one has failed. Each
// failure after the connection was opened ends in closeConnection or shutdown, so no half-open
// connection is left behind.
bool hlvMsQuicClient::connect(const std::string& host, const nlohmann::json& metadata) {
  _hlvMsQuicCallGuard guard(activeCalls_);
  if (!configuration_) return false;
  // Reset before the connection exists, because the I/O thread may set these flags as soon as it
  // is started; a later reset could wipe out a CONNECTED or a shutdown event.
  closed_ = false;
  shutdownComplete_ = false;
  connected_ = false;
  HLV_QUIC_CONNECTION* connection = nullptr;
  HLV_QUIC_STATUS status =
      hlvQuicConnectionOpen(registration_, _hlvMsQuicCallbacks::connection, this, &connection);
  if (hlvQuicFailed(status)) {
    _HLV_MSQUIC_VERBOSE("ConnectionOpen failed: 0x%x\n", static_cast<unsigned>(status));
    return false;
  }
  {
    std::unique_lock<std::shared_mutex> lock(connectionUse_);
    connection_ = connection;
  }
  status = hlvQuicConnectionStart(connection, configuration_, host.c_str(), port_);
  if (hlvQuicFailed(status)) {
    _HLV_MSQUIC_VERBOSE("ConnectionStart failed: 0x%x\n", static_cast<unsigned>(status));
    closeConnection();
    return false;
  }
  {
    std::unique_lock<std::mutex> lock(connectionMutex_);
    connectionCv_.wait_for(lock, milliseconds(_hlvMsQuicSettingMs(HLV_SETTING_QUIC_CONNECT_WAIT_MS)),
                           [this] { return connected_.load() || closed_.load(); });
  }
  // Tested before connected_: a connection that came up and was lost again within the wait has
  // both flags set and counts as failed.
  if (closed_) {
    _HLV_MSQUIC_VERBOSE("Connection failed\n");
    closeConnection();
    return false;
  }
  if (!connected_) {
    _HLV_MSQUIC_VERBOSE("Connection timeout\n");
    closeConnection();
    return false;
  }

  // Null metadata is sent as an empty object, so the server gets a JSON object in that case too.
  nlohmann::json sent = metadata.is_null() ? nlohmann::json::object() : metadata;
  const auto start = Clock::now();
  const auto window = milliseconds(_hlvMsQuicSettingMs(HLV_SETTING_QUIC_SIGN_IN_WINDOW_MS));
  uint32_t pause = _hlvMsQuicSettingMs(HLV_SETTING_QUIC_SIGN_IN_RETRY_MS);
  const uint32_t maxPause = _hlvMsQuicSettingMs(HLV_SETTING_QUIC_SIGN_IN_RETRY_MAX_MS);
  // Sign-in is tried at least once, as the window is checked only after an attempt, and the last
  // attempt may run past it. The pause doubles up to the cap: with a first pause of 100 ms and a
  // cap of 500 ms, for example, the pauses are 100, 200, 400, 500, 500. Losing the connection ends
  // the loop at once.
  while (!closed_) {
    if (authenticate(sent)) return true;
    if (Clock::now() - start >= window) break;
    {
      std::shared_lock<std::shared_mutex> lock(connectionUse_);
      onStreamsAvailable(connection_);
    }
    hlvSleepMs(pause);
    pause = std::min(pause * 2, maxPause);
  }
  _HLV_MSQUIC_VERBOSE("Failed to send connection metadata\n");
  // Can be called from here although this call is itself counted in activeCalls_: shutdown does
  // not wait for that count, only the destructor does.
  shutdown();
  return false;
}

// Sends the metadata as an ordinary request and judges the answer. An empty reply or JSON that is
// not an object counts as accepted; an object is refused when its "auth" is anything but true or
// when it has an "error" key, even beside a true "auth". Malformed JSON makes the parser throw,
// which the catch turns into a failed attempt that connect may repeat.
bool hlvMsQuicClient::authenticate(const nlohmann::json& metadata) {
  try {
    std::string text = hlvMsQuicJsonText(metadata);
    std::vector<uint8_t> reply;
    if (!request(HLV_MSQUIC_OP_CONNECTION_METADATA, 0, text.data(), text.size(), reply,
                 _hlvMsQuicSettingMs(HLV_SETTING_QUIC_SIGN_IN_REQUEST_MS)))
      return false;
    if (reply.empty()) return true;
    if (!hlvJsonNestingAllowed(std::string_view(reinterpret_cast<const char*>(reply.data()), reply.size())))
      return false;
    nlohmann::json answer = nlohmann::json::parse(reply.begin(), reply.end());
    if (!answer.is_object()) return true;
    if (answer.contains("auth")) {
      const nlohmann::json& auth = answer["auth"];
      if (!auth.is_boolean() || !auth.get<bool>()) return false;
    }
    return !answer.contains("error");
  } catch (...) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// Shutdown

void hlvMsQuicClient::closeConnection() {
  // The handle is swapped out under the exclusive lock, so of several callers just one gets it and
  // closes it; the others find null and leave. The exclusive lock also waits for threads that are
  // opening a stream under the shared lock, so their states are in the map before it is marked.
  HLV_QUIC_CONNECTION* connection = nullptr;
  {
    std::unique_lock<std::shared_mutex> lock(connectionUse_);
    connection = connection_;
    connection_ = nullptr;
    if (!connection) return;
    // Closing the connection releases the handles of its streams: no caller
    // may touch one of them afterwards.
    std::vector<std::shared_ptr<RecvState>> states;
    {
      std::lock_guard<std::mutex> recvLock(recvMutex_);
      for (auto& entry : states_) states.push_back(entry.second);
    }
    for (auto& state : states) {
      std::lock_guard<std::mutex> stateLock(state->mutex);
      state->handleGone = true;
    }
  }
  // Called with no lock held, since the stream events take recvMutex_, the state mutexes and
  // slotMutex_ themselves.
  hlvQuicConnectionClose(connection);
  {
    // States still in the map had no SHUTDOWN_COMPLETE to finish them, so they are marked done
    // here. For request this does not mean that an answer came, which is why it looks at closed_
    // first.
    std::lock_guard<std::mutex> recvLock(recvMutex_);
    for (auto& entry : states_) {
      std::lock_guard<std::mutex> stateLock(entry.second->mutex);
      entry.second->done = true;
    }
  }
  closed_ = true;
  shutdownComplete_ = true;
  wakeConnectionWaiter();
  wakeAllStates();
  {
    std::lock_guard<std::mutex> recvLock(recvMutex_);
    states_.clear();
  }
  {
    // With the registry emptied, a late releaseStream finds nothing to erase and cannot lower the
    // count that was just set to 0.
    std::lock_guard<std::mutex> lock(slotMutex_);
    registry_.clear();
    openStreams_ = 0;
  }
  slotCv_.notify_all();
}

void hlvMsQuicClient::shutdown() {
  {
    // Without a connection there is nothing to do, so a repeated call, such as the destructor's
    // after an explicit shutdown, returns at once.
    std::shared_lock<std::shared_mutex> lock(connectionUse_);
    if (!connection_) return;
  }
  {
    // A request that waits without limit on a silent server holds its slot:
    // wait for busy streams only so long.
    std::unique_lock<std::mutex> lock(slotMutex_);
    slotCv_.wait_for(lock, milliseconds(_hlvMsQuicSettingMs(HLV_SETTING_QUIC_SHUTDOWN_DRAIN_MS)),
                     [this] { return openStreams_.load() == 0; });
  }
  // Set only after the drain: request gives up as soon as it sees closed_, so setting it earlier
  // would fail the very requests the drain waits for.
  closed_ = true;
  wakeAllStates();
  wakeSlotWaiters();
  // When the connection has already reported its end, no further event would come, and waiting for
  // one would only use up the time limit.
  if (!shutdownComplete_) {
    {
      std::shared_lock<std::shared_mutex> lock(connectionUse_);
      hlvQuicConnectionShutdown(connection_, 0);
    }
    std::unique_lock<std::mutex> lock(connectionMutex_);
    bool complete = connectionCv_.wait_for(
        lock, milliseconds(_hlvMsQuicSettingMs(HLV_SETTING_QUIC_SHUTDOWN_WAIT_MS)),
        [this] { return shutdownComplete_.load(); });
    if (!complete) _HLV_MSQUIC_VERBOSE("Quic shutdown timeout; forcing close\n");
  }
  closeConnection();
}

// ---------------------------------------------------------------------------
// Stream slots

bool hlvMsQuicClient::waitStreamSlot(uint32_t limitMs) {
  // Takes one slot in openStreams_ before any stream exists. The caller then owes it back:
  // openStream returns it when it fails, and releaseStream does so once the stream is registered.
  // A limitMs of 0 waits without limit; false means that time ran out or the connection closed,
  // with no slot taken.
  std::unique_lock<std::mutex> lock(slotMutex_);
  // Also true when the connection is closed, so that waiters leave the wait; take then tells the
  // two cases apart and refuses the slot.
  auto available = [this] {
    return openStreams_.load() < std::max<uint64_t>(1, streamLimit_.load()) || closed_.load();
  };
  auto take = [this] {
    if (closed_) return false;
    ++openStreams_;
    return true;
  };
  if (available()) return take();
  if (limitMs == 0) {
    slotCv_.wait(lock, available);
    return take();
  }
  // Sleeps in growing steps of 1, 2, 4 up to 128 and then 250 ms, cut to the time left. With
  // limitMs 10 and no wake, the waits are 1, 2, 4 and 3 ms, after which the deadline is reached.
  const auto deadline = Clock::now() + milliseconds(limitMs);
  auto step = milliseconds(1);
  while (!available()) {
    auto now = Clock::now();
    if (now >= deadline) return false;
    slotCv_.wait_for(lock, std::min<Clock::duration>(step, deadline - now));
    step = std::min(step * 2, milliseconds(250));
  }
  return take();
}

void hlvMsQuicClient::registerStream(HLV_QUIC_STREAM* stream) {
  std::lock_guard<std::mutex> lock(slotMutex_);
  registry_.insert(stream);
}

// Gives the slot back once per stream, however often it is called: only the call that erases the
// registry entry lowers the count. A request that timed out releases its stream here, and the
// later SHUTDOWN_COMPLETE for the same stream then changes nothing. Streams the server opened are
// never registered, so their end does not free a slot they never took.
void hlvMsQuicClient::releaseStream(HLV_QUIC_STREAM* stream) {
  {
    std::lock_guard<std::mutex> lock(slotMutex_);
    if (registry_.erase(stream) == 0) return;
    if (openStreams_ > 0) --openStreams_;
  }
  slotCv_.notify_all();
}

// For a slot whose stream never came to be registered. The count may already be 0 when
// closeConnection reset it in between, hence the test before lowering it.
void hlvMsQuicClient::giveBackSlot() {
  {
    std::lock_guard<std::mutex> lock(slotMutex_);
    if (openStreams_ > 0) --openStreams_;
  }
  slotCv_.notify_all();
}

// Reads the stream limit now in force and wakes the slot waiters to test against it. Callers off
// the I/O thread hold connectionUse_ shared, so the handle cannot be closed during the read. When
// the settings cannot be read, the old limit stays.
void hlvMsQuicClient::onStreamsAvailable(HLV_QUIC_CONNECTION* connection) {
  if (!connection) return;
  HLV_QUIC_SETTINGS settings;
  if (!hlvQuicFailed(hlvQuicConnectionGetSettings(connection, &settings))) {
    std::lock_guard<std::mutex> lock(slotMutex_);
    streamLimit_ = settings.peerBidiStreamCount == 0 ? 1 : settings.peerBidiStreamCount;
  }
  slotCv_.notify_all();
}

// ---------------------------------------------------------------------------
// Streams and their states

HLV_QUIC_STREAM* hlvMsQuicClient::openStream(
    uint32_t limitMs, const std::shared_ptr<RecvState>& state) {
  // Expects a slot already taken by waitStreamSlot. On nullptr that slot has been given back, so
  // the caller must not release it again; on success the slot belongs to the registered stream. A
  // limitMs of 0 retries without limit.
  const auto start = Clock::now();
  uint32_t pause = _hlvMsQuicSettingMs(HLV_SETTING_QUIC_STREAM_RETRY_MS);
  const uint32_t maxPause = _hlvMsQuicSettingMs(HLV_SETTING_QUIC_STREAM_RETRY_MAX_MS);
  while (!closed_) {
    HLV_QUIC_STATUS status = HLV_QUIC_STATUS_ABORTED;
    {
      std::shared_lock<std::shared_mutex> lock(connectionUse_);
      if (!connection_) break;
      HLV_QUIC_STREAM* stream = nullptr;
      status = hlvQuicStreamOpen(connection_, _hlvMsQuicCallbacks::stream, this, &stream);
      if (!hlvQuicFailed(status)) {
        status = hlvQuicStreamStart(stream);
        if (!hlvQuicFailed(status)) {
          // Stored while the connection cannot close, so that no handle is
          // ever outside a state the close can mark.
          {
            std::lock_guard<std::mutex> recvLock(recvMutex_);
            states_[stream] = state;
          }
          registerStream(stream);
          return stream;
        }
        hlvQuicStreamClose(stream);
      }
    }
    // Only a reached stream limit is worth another try, as a slot counted here may be free before
    // the layer grants the stream. Any other status ends the attempt.
    if (status != HLV_QUIC_STATUS_STREAM_LIMIT_REACHED) {
      _HLV_MSQUIC_VERBOSE("StreamOpen/Start failed: 0x%x\n", static_cast<unsigned>(status));
      break;
    }
    if (limitMs != 0 && Clock::now() - start >= milliseconds(limitMs)) {
      _HLV_MSQUIC_VERBOSE("StreamOpen/Start timed out waiting for stream availability\n");
      break;
    }
    {
      std::shared_lock<std::shared_mutex> lock(connectionUse_);
      onStreamsAvailable(connection_);
    }
    // Sleeps without connectionUse_, so that closeConnection can take it exclusively in the
    // meantime.
    hlvSleepMs(pause);
    pause = std::min(pause * 2, maxPause);
  }
  giveBackSlot();
  return nullptr;
}

// Returns a shared pointer, so the state stays valid for the caller even when another thread
// erases its entry right afterwards.
std::shared_ptr<hlvMsQuicClient::RecvState> hlvMsQuicClient::findState(HLV_QUIC_STREAM* stream) {
  std::lock_guard<std::mutex> lock(recvMutex_);
  auto it = states_.find(stream);
  return it == states_.end() ? nullptr : it->second;
}

void hlvMsQuicClient::dropState(HLV_QUIC_STREAM* stream) {
  std::lock_guard<std::mutex> lock(recvMutex_);
  states_.erase(stream);
}

// The one gate for using a stream handle from a caller's thread. SHUTDOWN_COMPLETE and
// closeConnection set handleGone under this same mutex before the handle is closed, so while use
// runs the handle stays valid. The mutex is not recursive: use must not lock the state again.
// False means that use was not called.
bool hlvMsQuicClient::withStream(const std::shared_ptr<RecvState>& state,
                                 HLV_QUIC_STREAM* stream,
                                 const std::function<void(HLV_QUIC_STREAM*)>& use) {
  std::lock_guard<std::mutex> lock(state->mutex);
  if (state->handleGone) return false;
  use(stream);
  return true;
}

// The length in the header counts the header too: with its 16 bytes, a payload of 100 is announced
// as 116. The sum must fit 32 bits, which request and post check beforehand. FIN goes with the
// data, so nothing more can be sent on this stream. A failed send aborts the stream, but its slot
// and state are left to the caller.
bool hlvMsQuicClient::sendWholeMessage(const std::shared_ptr<RecvState>& state,
                                       HLV_QUIC_STREAM* stream, uint32_t operation, uint32_t code,
                                       const void* payload, size_t length) {
  hlvMsQuicMsgHeader header;
  header.code = code;
  header.length = static_cast<uint32_t>(HLV_MSQUIC_HEADER_SIZE + length);
  header.operation = operation;
  HLV_QUIC_STATUS status =
      sendMessage(state, stream, header, payload, length, HLV_QUIC_SEND_FLAG_FIN);
  if (!hlvQuicFailed(status)) return true;
  _HLV_MSQUIC_VERBOSE("StreamSend failed: 0x%x\n", static_cast<unsigned>(status));
  abortStream(state, stream);
  return false;
}

HLV_QUIC_STATUS hlvMsQuicClient::sendMessage(const std::shared_ptr<RecvState>& state,
                                             HLV_QUIC_STREAM* stream,
                                             const hlvMsQuicMsgHeader& header,
                                             const void* payload, size_t length, uint32_t flags) {
  // Payload and header are copied into one heap block because the send goes on after this call
  // returns; the caller's buffer is free for reuse at once.
  _hlvMsQuicSendBlock* block = _hlvMsQuicBlockCreate(HLV_MSQUIC_HEADER_SIZE + length);
  if (!block) return HLV_QUIC_STATUS_OUT_OF_MEMORY;
  hlvMsQuicHeaderWrite(header, block->data());
  if (length) std::memcpy(block->data() + HLV_MSQUIC_HEADER_SIZE, payload, length);
  // Stays at this value when the handle is gone and the send is never tried, so that this case too
  // counts as a failure and the block is completed below.
  HLV_QUIC_STATUS status = HLV_QUIC_STATUS_ABORTED;
  withStream(state, stream, [&](HLV_QUIC_STREAM* open) {
    status = hlvQuicStreamSend(open, &block->buffer, 1, flags, block);
  });
  // An accepted send passes the block to the layer, which hands it back as sendContext in
  // SEND_COMPLETE. After a failure no such event is counted on, so the block is completed here;
  // doing this after success as well would complete it twice.
  if (hlvQuicFailed(status)) _hlvMsQuicBlockComplete(block, true);
  return status;
}

void hlvMsQuicClient::abortStream(const std::shared_ptr<RecvState>& state,
                                  HLV_QUIC_STREAM* stream) {
  withStream(state, stream, [](HLV_QUIC_STREAM* open) {
    hlvQuicStreamShutdown(open, HLV_QUIC_STREAM_SHUTDOWN_ABORT, 0);
  });
}

// The states are copied out first, so no state mutex is taken under recvMutex_ here. Each mutex is
// held for its notify because closed_ is set outside it: a waiter that has just tested its
// condition but is not yet asleep would otherwise miss the wake.
void hlvMsQuicClient::wakeAllStates() {
  std::vector<std::shared_ptr<RecvState>> states;
  {
    std::lock_guard<std::mutex> lock(recvMutex_);
    for (auto& entry : states_) states.push_back(entry.second);
  }
  for (auto& state : states) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->cv.notify_all();
  }
}

// Locks for the same reason as wakeAllStates: a waiter between its test of closed_ and its sleep
// must not miss this.
void hlvMsQuicClient::wakeSlotWaiters() {
  std::lock_guard<std::mutex> lock(slotMutex_);
  slotCv_.notify_all();
}

void hlvMsQuicClient::wakeConnectionWaiter() {
  std::lock_guard<std::mutex> lock(connectionMutex_);
  connectionCv_.notify_all();
}

// ---------------------------------------------------------------------------
// Requests and posts

bool hlvMsQuicClient::request(uint32_t operation, uint32_t code, const void* payload,
                              size_t length, std::vector<uint8_t>& reply, uint32_t timeoutMs) {
  // Sends one message and waits for the whole answer on the same stream. A timeoutMs of 0 waits
  // until the answer or the end of the connection. True means that reply holds the payload without
  // its header, possibly empty; on false it is empty. After a success the slot is not returned
  // here but when the stream's SHUTDOWN_COMPLETE arrives.
  _hlvMsQuicCallGuard guard(activeCalls_);
  reply.clear();
  // Keeps header plus payload within the 32-bit length field: with a 16-byte header the largest
  // payload is 4294967279 bytes, and one more would wrap to 0.
  if (closed_ || length > UINT32_MAX - HLV_MSQUIC_HEADER_SIZE) return false;
  {
    std::shared_lock<std::shared_mutex> lock(connectionUse_);
    if (!connection_) return false;
  }
  if (!waitStreamSlot(_hlvMsQuicSettingMs(HLV_SETTING_QUIC_SLOT_WAIT_MS))) return false;
  auto state = std::make_shared<RecvState>();
  state->lastActivity = hlvTimeMs64();
  // Room for a small answer made here: the I/O thread then allocates
  // nothing that this thread frees, which would cost both an arena's lock.
  constexpr size_t kSmallAnswerBytes = 4096;
  state->received.reserve(kSmallAnswerBytes);
  HLV_QUIC_STREAM* stream = openStream(_hlvMsQuicSettingMs(HLV_SETTING_QUIC_STREAM_OPEN_MS), state);
  if (!stream) return false;

  if (!sendWholeMessage(state, stream, operation, code, payload, length)) {
    dropState(stream);
    releaseStream(stream);
    return false;
  }

  std::unique_lock<std::mutex> lock(state->mutex);
  auto finished = [&] { return state->done.load() || closed_.load(); };
  if (timeoutMs != 0) {
    state->cv.wait_until(lock, Clock::now() + milliseconds(timeoutMs), finished);
  } else {
    const auto step = milliseconds(_hlvMsQuicSettingMs(HLV_SETTING_QUIC_WAIT_STEP_MS));
    while (!finished()) state->cv.wait_for(lock, step);
  }
  // Looked at before done, since closeConnection marks every state it still finds as done, answer
  // or not.
  if (closed_) {
    _HLV_MSQUIC_VERBOSE("[client][strm %p] Aborted: connection lost\n", static_cast<void*>(stream));
    return false;
  }
  if (state->done) {
    // Taken out, and the lock let go at once: the I/O thread takes it again
    // at the stream's end, most often right behind the answer, and would
    // sleep on it while this thread reads the answer.
    std::vector<uint8_t> got;
    got.swap(state->received);
    bool failed = state->error;
    lock.unlock();
    if (failed) return false;
    if (got.size() < HLV_MSQUIC_HEADER_SIZE) {
      _HLV_MSQUIC_VERBOSE("[client][strm %p] Short response\n", static_cast<void*>(stream));
      return false;
    }
    hlvMsQuicMsgHeader answer = hlvMsQuicHeaderRead(got.data());
    // The announced length must match what arrived, which catches a stream that ended early: a
    // header saying 116 with only 50 bytes received is refused here. The operation must be the one
    // that was asked for.
    if (answer.magic != HLV_MSQUIC_MAGIC || answer.length != got.size() ||
        answer.operation != operation) {
      _HLV_MSQUIC_VERBOSE("[client][strm %p] Bad response header\n", static_cast<void*>(stream));
      return false;
    }
    reply.assign(got.begin() + HLV_MSQUIC_HEADER_SIZE, got.end());
    return true;
  }
  _HLV_MSQUIC_VERBOSE("[client][strm %p] getMessage timeout\n", static_cast<void*>(stream));
  // The state mutex is still held from the wait, so handleGone is tested directly; withStream
  // would lock it a second time. The state stays in states_ until SHUTDOWN_COMPLETE, because
  // onReceive would take late bytes on an unknown stream for a request from the server.
  if (!state->handleGone) hlvQuicStreamShutdown(stream, HLV_QUIC_STREAM_SHUTDOWN_ABORT, 0);
  lock.unlock();
  releaseStream(stream);
  return false;
}

// True means only that the layer accepted the message for sending, not that the server received
// it. The slot stays taken until the stream's SHUTDOWN_COMPLETE.
bool hlvMsQuicClient::post(uint32_t operation, uint32_t code, const void* payload,
                           size_t length) {
  _hlvMsQuicCallGuard guard(activeCalls_);
  if (closed_ || length > UINT32_MAX - HLV_MSQUIC_HEADER_SIZE) return false;
  {
    std::shared_lock<std::shared_mutex> lock(connectionUse_);
    if (!connection_) return false;
  }
  if (!waitStreamSlot(_hlvMsQuicSettingMs(HLV_SETTING_QUIC_SLOT_WAIT_MS))) return false;
  // Nothing is expected back; whatever the server sends on it is dropped.
  auto state = std::make_shared<RecvState>();
  state->discard = true;
  HLV_QUIC_STREAM* stream = openStream(_hlvMsQuicSettingMs(HLV_SETTING_QUIC_STREAM_OPEN_MS), state);
  if (!stream) return false;
  if (!sendWholeMessage(state, stream, operation, code, payload, length)) {
    releaseStream(stream);
    return false;
  }
  return true;
}

bool hlvMsQuicClient::requestJson(uint32_t code, const nlohmann::json& request,
                                  nlohmann::json& reply, uint32_t timeoutMs) {
  return requestJsonText(code, hlvMsQuicJsonText(request), reply, timeoutMs);
}

// The reply argument is left as it was when the request fails or the nesting check refuses the
// bytes; an empty answer becomes an empty object.
bool hlvMsQuicClient::requestJsonText(uint32_t code, const std::string& text, nlohmann::json& reply,
                                      uint32_t timeoutMs) {
  std::vector<uint8_t> bytes;
  if (!this->request(HLV_MSQUIC_OP_GET_JSON, code, text.data(), text.size(), bytes, timeoutMs))
    return false;
  // The peer's bytes: a reply nested deeper than the limit is refused
  // before the parser's recursion could run out of stack.
  if (!hlvJsonNestingAllowed(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
    return false;
  reply = bytes.empty() ? nlohmann::json::object()
                        : nlohmann::json::parse(bytes.begin(), bytes.end());
  return true;
}

bool hlvMsQuicClient::requestBinary(uint32_t code, const void* payload, size_t length,
                                    std::vector<uint8_t>& reply, uint32_t timeoutMs) {
  return request(HLV_MSQUIC_OP_BINARY, code, payload, length, reply, timeoutMs);
}

bool hlvMsQuicClient::postJson(uint32_t code, const nlohmann::json& payload) {
  std::string text = hlvMsQuicJsonText(payload);
  return post(HLV_MSQUIC_OP_POST_JSON, code, text.data(), text.size());
}

// Handler and user pointer change under one lock, so a reader that holds handlerMutex_ never pairs
// a new handler with the old pointer. The three setters below work the same way.
void hlvMsQuicClient::setRawMessageHandler(RawMessageHandler handler, void* user) {
  std::lock_guard<std::mutex> lock(handlerMutex_);
  rawHandler_ = std::move(handler);
  rawUser_ = user;
}
void hlvMsQuicClient::setBinaryRequestHandler(BinaryRequestHandler handler, void* user) {
  std::lock_guard<std::mutex> lock(handlerMutex_);
  binaryHandler_ = std::move(handler);
  binaryUser_ = user;
}
void hlvMsQuicClient::setPostJsonHandler(PostJsonHandler handler, void* user) {
  std::lock_guard<std::mutex> lock(handlerMutex_);
  postJsonHandler_ = std::move(handler);
  postJsonUser_ = user;
}
void hlvMsQuicClient::setGetJsonHandler(GetJsonHandler handler, void* user) {
  std::lock_guard<std::mutex> lock(handlerMutex_);
  getJsonHandler_ = std::move(handler);
  getJsonUser_ = user;
}

// ---------------------------------------------------------------------------
// Connection events (I/O thread)

void hlvMsQuicClient::onConnectionEvent(HLV_QUIC_CONNECTION* connection,
                                        HLV_QUIC_CONNECTION_EVENT* event) {
  // Runs on the I/O thread, so it sets flags and wakes waiters but does not wait for them. Flags
  // are set before the wakes, as a woken thread tests them at once.
  switch (event->type) {
    case HLV_QUIC_CONNECTION_EVENT_CONNECTED:
      _HLV_MSQUIC_VERBOSE("[client][conn %p] Connected\n", static_cast<void*>(connection));
      connected_ = true;
      onStreamsAvailable(connection);
      wakeConnectionWaiter();
      break;
    case HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_INITIATED_BY_TRANSPORT:
    case HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_INITIATED_BY_PEER:
      // The end has only begun: shutdownComplete_ stays false, so shutdown still waits for the
      // final event before it closes the handle.
      closed_ = true;
      wakeConnectionWaiter();
      wakeAllStates();
      wakeSlotWaiters();
      break;
    case HLV_QUIC_CONNECTION_EVENT_SHUTDOWN_COMPLETE:
      // The handle stays ours until shutdown closes it: callers may still
      // hold it under connectionUse_.
      _HLV_MSQUIC_VERBOSE("[client][conn %p] Done\n", static_cast<void*>(connection));
      closed_ = true;
      shutdownComplete_ = true;
      wakeConnectionWaiter();
      wakeAllStates();
      wakeSlotWaiters();
      break;
    case HLV_QUIC_CONNECTION_EVENT_PEER_STREAM_STARTED: {
      HLV_QUIC_STREAM* stream = event->peerStreamStarted.stream;
      auto state = std::make_shared<RecvState>();
      state->serverRequest = true;
      state->lastActivity = hlvTimeMs64();
      {
        std::lock_guard<std::mutex> lock(recvMutex_);
        states_[stream] = state;
      }
      // Set after the state is in the map, so that the stream's first event already finds it
      // marked as a request from the server.
      hlvQuicStreamSetCallback(stream, _hlvMsQuicCallbacks::stream, this);
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------------------
// Stream events (I/O thread). No state mutex is held while calling into the
// layer: a call made here may deliver the next event at once.

void hlvMsQuicClient::onStreamEvent(HLV_QUIC_STREAM* stream, HLV_QUIC_STREAM_EVENT* event) {
  switch (event->type) {
    case HLV_QUIC_STREAM_EVENT_RECEIVE:
      onReceive(stream, event);
      break;
    case HLV_QUIC_STREAM_EVENT_SEND_COMPLETE:
      _hlvMsQuicBlockComplete(static_cast<_hlvMsQuicSendBlock*>(event->sendComplete.sendContext),
                              event->sendComplete.canceled);
      break;
    case HLV_QUIC_STREAM_EVENT_PEER_SEND_ABORTED: {
      // A reset reply is not a whole file, whatever its header announced.
      if (auto state = findState(stream)) {
        std::lock_guard<std::mutex> lock(state->mutex);
        state->peerAborted = true;
        if (state->fileMode) state->error = true;
      }
      break;
    }
    case HLV_QUIC_STREAM_EVENT_SHUTDOWN_COMPLETE: {
      // The entry leaves the map first, then the state is marked under its own mutex, so the two
      // locks are never nested here. Setting done also ends the wait of a request whose stream was
      // aborted without a FIN.
      std::shared_ptr<RecvState> state;
      {
        std::lock_guard<std::mutex> lock(recvMutex_);
        auto it = states_.find(stream);
        if (it != states_.end()) {
          state = it->second;
          states_.erase(it);
        }
      }
      if (state) {
        {
          std::lock_guard<std::mutex> lock(state->mutex);
          state->done = true;
          state->handleGone = true;
        }
        // Woken after the lock is let go, so that the waiter need not wait
        // for it once more.
        state->cv.notify_all();
      }
      // When the application is already closing the stream, that close releases the handle and a
      // second one here would be a double close. Afterwards the pointer serves releaseStream only
      // as a lookup key and is not followed.
      if (!event->shutdownComplete.appCloseInProgress) hlvQuicStreamClose(stream);
      releaseStream(stream);
      break;
    }
    default:
      break;
  }
}

// Takes one batch of bytes, either into memory for a whole message or through receiveToFile for a
// download. What follows from it is noted in flags and done after the state mutex is released. FIN
// is what completes a message; the length in its header is checked later by the reader.
void hlvMsQuicClient::onReceive(HLV_QUIC_STREAM* stream, HLV_QUIC_STREAM_EVENT* event) {
  std::shared_ptr<RecvState> state;
  {
    std::lock_guard<std::mutex> lock(recvMutex_);
    // A stream without a state was not opened by this client, so it is treated as one the server
    // began.
    auto& slot = states_[stream];
    if (!slot) {
      slot = std::make_shared<RecvState>();
      slot->serverRequest = true;
    }
    state = slot;
  }
  state->lastActivity = hlvTimeMs64();
  uint64_t limit = 0;  // read once a message is gathered in memory, not per file packet
  bool abort = false;
  bool fin = event->receive.fin;
  bool serverRequestComplete = false;
  bool answered = false;
  {
    std::unique_lock<std::mutex> lock(state->mutex);
    for (uint32_t i = 0; i < event->receive.bufferCount && !abort; ++i) {
      const HLV_QUIC_BUFFER& buffer = event->receive.buffers[i];
      if (state->error || buffer.length == 0) continue;
      if (state->file) {
        receiveToFile(stream, *state, lock, buffer.buffer, buffer.length);
        abort = state->error;
        continue;
      }
      if (state->discard) continue;
      if (limit == 0) limit = static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_QUIC_MESSAGE_LIMIT_BYTES));
      std::vector<uint8_t>& got = state->received;
      // True once per message, when the header becomes complete. It may be split: with 10 bytes
      // held and 20 arriving, 10 come from got and 6 from the new buffer. An announced size above
      // the limit reserves nothing, and the stream is aborted only when the bytes really exceed
      // the limit.
      if (got.size() < HLV_MSQUIC_HEADER_SIZE &&
          got.size() + buffer.length >= HLV_MSQUIC_HEADER_SIZE) {
        // The peer announces the size: room for a first step of it, within
        // the limit; the rest grows as bytes arrive.
        uint8_t head[HLV_MSQUIC_HEADER_SIZE];
        size_t have = got.size();
        if (have) std::memcpy(head, got.data(), have);
        std::memcpy(head + have, buffer.buffer, HLV_MSQUIC_HEADER_SIZE - have);
        uint64_t announced = hlvMsQuicHeaderRead(head).length;
        if (announced <= limit) got.reserve(hlvGrowCapacity(0, static_cast<size_t>(announced)));
      }
      if (got.size() + buffer.length > limit) {
        std::fprintf(stderr, "[client][strm %p] Message larger than %llu bytes; stream aborted\n",
                     static_cast<void*>(stream), static_cast<unsigned long long>(limit));
        state->error = true;
        abort = true;
        continue;
      }
      got.insert(got.end(), buffer.buffer, buffer.buffer + buffer.length);
    }
    if (fin && !abort) {
      state->done = true;
      answered = true;
      serverRequestComplete = state->serverRequest && !state->error;
    }
  }
  if (answered) state->cv.notify_all();
  // No waiter is told of the error here: the abort leads to SHUTDOWN_COMPLETE, which sets done and
  // wakes it. An aborted message never reaches handleServerRequest.
  if (abort) {
    hlvQuicStreamShutdown(stream, HLV_QUIC_STREAM_SHUTDOWN_ABORT, 0);
    return;
  }
  if (serverRequestComplete) handleServerRequest(stream, *state);
}

// Called with the state locked; the lock may be let go and retaken while waiting for room.
// Failures are reported through state.error, which makes onReceive abort the stream.
void hlvMsQuicClient::receiveToFile(HLV_QUIC_STREAM* stream, RecvState& state,
                                    std::unique_lock<std::mutex>& lock, const uint8_t* data,
                                    size_t length) {
  if (!state.headerComplete) {
    // The header may arrive in pieces, so it is collected in state.header: after 10 of 16 bytes
    // the next packet gives 6, and the rest of that packet is file data.
    size_t take = std::min<size_t>(length, HLV_MSQUIC_HEADER_SIZE - state.headerBytes);
    std::memcpy(state.header + state.headerBytes, data, take);
    state.headerBytes += take;
    data += take;
    length -= take;
    if (state.headerBytes < HLV_MSQUIC_HEADER_SIZE) return;
    hlvMsQuicMsgHeader header = hlvMsQuicHeaderRead(state.header);
    if (header.magic != HLV_MSQUIC_MAGIC || header.operation != state.expectedOperation) {
      state.error = true;
      return;
    }
    // 16 means "size not given"; below it is no header this protocol writes,
    // and taking it for 16 would switch the size check off.
    if (header.length < HLV_MSQUIC_HEADER_SIZE) {
      std::fprintf(stderr, "[client][strm %p] Download answer of length %llu, below its header; refused\n",
                   static_cast<void*>(stream), static_cast<unsigned long long>(header.length));
      state.error = true;
      return;
    }
    state.expectedPayload = header.length - HLV_MSQUIC_HEADER_SIZE;
    state.headerComplete = true;
  }
  if (length == 0) return;
  // Bytes beyond the announced size are dropped. With 1000 bytes expected, 900 taken and a packet
  // of 300, only 100 are kept. An expectedPayload of 0 means that no size was given, and then
  // everything is taken.
  if (state.expectedPayload != 0) {
    uint64_t missing =
        state.expectedPayload > state.bytesWritten ? state.expectedPayload - state.bytesWritten : 0;
    length = static_cast<size_t>(std::min<uint64_t>(length, missing));
    if (length == 0) return;
  }
  // The attempt's own thread writes the file; this thread only copies, and
  // waits while that one is a whole buffer behind, which holds the sender
  // back through flow control.
  state.cv.wait(lock, [&] {
    // An empty buffer accepts a packet of any size; without that, one larger than the whole buffer
    // would wait forever. A missing file or an error ends the wait too, so the I/O thread is not
    // held by a download that has been given up.
    return state.pending.empty() || state.pending.size() + length <= kHlvMsQuicPendingBytes ||
           !state.file || state.error;
  });
  // Tested again because the wait released the lock, and the other thread may have ended the
  // download meanwhile.
  if (!state.file || state.error) return;
  state.pending.insert(state.pending.end(), data, data + length);
  // Counts bytes put into the buffer, which may not be on disk yet; the size limit above relies on
  // this count.
  state.bytesWritten += length;
  // Waking at a quarter of the buffer spares a thread switch for every packet. A smaller rest at
  // the end gets its wake from the notify in onReceive when FIN arrives.
  if (state.pending.size() >= kHlvMsQuicPendingBytes / 4) state.cv.notify_all();
}
