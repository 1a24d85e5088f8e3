// The asio message protocol's unit: an 8-byte header (id, body size; both
// u32 little-endian) and a body used as a stack. A push appends at the end, a
// pop takes from the end, so the receiver pops the sender's fields in reverse.
// A pop that lacks bytes, or a text whose two lengths differ, takes nothing
// and leaves its target unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "halvex/core/log.h"
#include "halvex/util/sync/semaphore.h"
#include "halvex/util/text/strings.h"

// Message ids of the protocol, by the side that sends them.
enum asioMessageId : uint32_t {
  ASIO_MSG_PROBE = 0,            // server: keep-alive probe; client: chunk ack on a file connection
  ASIO_MSG_CLIENT_ID = 1,        // server: u32 clientId
  ASIO_MSG_ECHO = 2,             // server, then client: u64, u32 sent back unchanged
  ASIO_MSG_SERVER_TEXT = 3,      // server: string text, u32 code
  ASIO_MSG_PROBE_ANSWER = 5000,  // client: answer to 0
  ASIO_MSG_LEAVING = 5001,       // client: disconnecting
  ASIO_MSG_POST = 5005,          // client: u32 code, string text (no reply)
  ASIO_MSG_REQUEST = 5006,       // client: u64 notifyId, u32 code, string text
  ASIO_MSG_UPLOAD_APPROVAL = 5013,
  ASIO_MSG_UPLOAD_PACKET = 5014,
  ASIO_MSG_UPLOAD_ACCEPTED = 5015,
  ASIO_MSG_UPLOAD_FAILED = 5016,
  ASIO_MSG_UPLOAD_COMPLETE = 5017,
  ASIO_MSG_DOWNLOAD_APPROVAL = 5018,
  ASIO_MSG_DOWNLOAD_REQUEST = 5019,
  ASIO_MSG_DOWNLOAD_CHUNK = 5020,
  ASIO_MSG_DOWNLOAD_FAILED = 5021,
  ASIO_MSG_DOWNLOAD_LAST = 5022,
  ASIO_MSG_LIST_FOLDER = 5023,
  ASIO_MSG_LIST_CHUNK = 5024,
  ASIO_MSG_LIST_FAILED = 5025,
  ASIO_MSG_STATE_REPORT = 5026,
  ASIO_MSG_HEARTBEAT = 5030,
};

// Bits of checkFlags in file transfers.
enum asioFileCheckFlags : uint32_t {
  ASIO_CHECK_HASH = 1u << 0,
  ASIO_CHECK_SIZE = 1u << 1,
};

namespace zqv::net {

constexpr size_t kHeaderBytes = 8;

template <typename T>
struct message_header {
  T id{};
  uint32_t size = 0;
};

template <typename T>
struct message {
  static_assert(sizeof(T) == 4, "the wire carries 32-bit ids");

  message_header<T> header;
  std::vector<uint8_t> body;

  message() = default;
  explicit message(T id) { header.id = id; }

  size_t size() const { return body.size(); }

  template <typename V, typename = std::enable_if_t<std::is_integral_v<V>>>
  void push(V value) {
    using U = std::make_unsigned_t<V>;
    U bits = static_cast<U>(value);
    for (size_t i = 0; i < sizeof(V); ++i) body.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    syncSize();
  }

  template <typename V, typename = std::enable_if_t<std::is_integral_v<V>>>
  bool pop(V& value) {
    size_t end = body.size();
    if (!takeScalar(end, value)) return false;
    commit(end);
    return true;
  }

  void pushBytes(const void* bytes, size_t count) {
    const uint8_t* first = static_cast<const uint8_t*>(bytes);
    // The same as the insert below; GCC 12 misreads an insert into an empty
    // body, once inlined, as writing out of bounds.
    if (body.empty()) {
      body.assign(first, first + count);
    } else {
      body.insert(body.end(), first, first + count);
    }
    push(static_cast<uint64_t>(count));
  }
  void pushBytes(const std::vector<uint8_t>& bytes) { pushBytes(bytes.data(), bytes.size()); }

  bool popBytes(std::vector<uint8_t>& bytes) {
    size_t end = body.size();
    std::vector<uint8_t> taken;
    if (!takeBytes(end, taken)) return false;
    bytes = std::move(taken);
    commit(end);
    return true;
  }

  void pushString(std::string_view text) {
    if (text.empty()) {
      push(uint64_t{0});
      return;
    }
    pushBytes(text.data(), text.size());
    push(static_cast<uint64_t>(text.size()));
  }

  bool popString(std::string& text) {
    size_t end = body.size();
    std::string taken;
    if (!takeString(end, taken)) return false;
    text = std::move(taken);
    commit(end);
    return true;
  }

  // n strings then n; each UTF-8 string becomes a wide one, in the order
  // popped. Invalid UTF-8 raises std::runtime_error.
  bool popWideStrings(std::vector<std::u16string>& list);

  // Header bytes as they travel.
  void encodeHeader(uint8_t out[kHeaderBytes]) const {
    uint32_t id = static_cast<uint32_t>(header.id);
    for (size_t i = 0; i < 4; ++i) {
      out[i] = static_cast<uint8_t>(id >> (8 * i));
      out[4 + i] = static_cast<uint8_t>(header.size >> (8 * i));
    }
  }
  void decodeHeader(const uint8_t in[kHeaderBytes]) {
    uint32_t id = 0, size = 0;
    for (size_t i = 0; i < 4; ++i) {
      id |= static_cast<uint32_t>(in[i]) << (8 * i);
      size |= static_cast<uint32_t>(in[4 + i]) << (8 * i);
    }
    header.id = static_cast<T>(id);
    header.size = size;
  }

 private:
  void syncSize() { header.size = static_cast<uint32_t>(body.size()); }
  void commit(size_t end) {
    body.resize(end);
    syncSize();
  }

  template <typename V>
  bool takeScalar(size_t& end, V& value) const {
    if (end < sizeof(V)) return false;
    using U = std::make_unsigned_t<V>;
    U bits = 0;
    size_t first = end - sizeof(V);
    for (size_t i = 0; i < sizeof(V); ++i) bits |= static_cast<U>(static_cast<U>(body[first + i]) << (8 * i));
    value = static_cast<V>(bits);
    end = first;
    return true;
  }
  bool takeBytes(size_t& end, std::vector<uint8_t>& bytes) const {
    size_t at = end;
    uint64_t count = 0;
    if (!takeScalar(at, count) || count > at) return false;
    size_t first = at - static_cast<size_t>(count);
    bytes.assign(body.begin() + static_cast<std::ptrdiff_t>(first), body.begin() + static_cast<std::ptrdiff_t>(at));
    end = first;
    return true;
  }
  bool takeString(size_t& end, std::string& text) const {
    size_t at = end;
    uint64_t length = 0;
    if (!takeScalar(at, length)) return false;
    if (length == 0) {
      text.clear();
      end = at;
      return true;
    }
    std::vector<uint8_t> bytes;
    // Both lengths must agree: a text whose outer length says otherwise is
    // not a text this protocol writes.
    if (!takeBytes(at, bytes)) return false;
    if (bytes.size() != length) {
      hlvLogError("asio message %u: a text of %llu bytes says it has %llu; refused\n",
                  static_cast<unsigned>(header.id), static_cast<unsigned long long>(bytes.size()),
                  static_cast<unsigned long long>(length));
      return false;
    }
    text.assign(bytes.begin(), bytes.end());
    end = at;
    return true;
  }
};

// A queued incoming message and the connection it came from (empty for a
// client's own connection).
template <typename T>
class connection;

template <typename T>
struct owned_message {
  std::shared_ptr<connection<T>> remote;
  std::shared_ptr<message<T>> msg;
};

// A mutex-guarded double-ended queue whose semaphore is signalled once for
// every element pushed at the back, so that a consumer can sleep on it.
template <typename T>
class tsqueue {
 public:
  void push_back(T item) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      items_.push_back(std::move(item));
    }
    ready_.signal();
  }
  void push_front(T item) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_front(std::move(item));
  }
  // The front element; the queue must not be empty. Only the thread that
  // pops may hold the reference.
  T& front() {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.front();
  }
  T pop_front() {
    std::lock_guard<std::mutex> lock(mutex_);
    T item = std::move(items_.front());
    items_.pop_front();
    return item;
  }
  bool empty() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.empty();
  }
  size_t count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return items_.size();
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.clear();
  }
  void wait() { ready_.wait(); }
  // Wakes a waiting consumer without an element (it re-checks its state).
  void wake() { ready_.signal(); }

 private:
  mutable std::mutex mutex_;
  std::deque<T> items_;
  hlvSemaphore ready_{0};
};

}  // namespace zqv::net

namespace zqv::net {

template <typename T>
bool message<T>::popWideStrings(std::vector<std::u16string>& list) {
  size_t end = body.size();
  uint64_t count = 0;
  // Every string takes at least its 8-byte length, which bounds a count that
  // the peer announced.
  if (!takeScalar(end, count) || count > end / 8) return false;
  std::vector<std::u16string> taken;
  taken.reserve(static_cast<size_t>(count));
  for (uint64_t i = 0; i < count; ++i) {
    std::string text;
    if (!takeString(end, text)) return false;
    taken.push_back(hlvUtf8ToWide(text));
  }
  for (auto& text : taken) list.push_back(std::move(text));
  commit(end);
  return true;
}

}  // namespace zqv::net
