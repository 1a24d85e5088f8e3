/*
 * Runs request and answer pairs over a TLS connection and converts payloads between containers and
 * byte streams. A send function serialises its container, if it takes one, then exchange() writes
 * the message and reads the answer under one hold of the connection's request lock. The answer
 * lands in a MessageBuffer on the caller's stack, which frees it after the parameters and payload
 * have been taken out. The plain write and read functions can also be called alone and take that
 * lock themselves.
 */
#include "tarvelon/request/request.h"

#include <cstdio>
#include <cstring>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/log.h"
#include "tarvelon/protocol/message.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/ssl/ssl.h"

namespace {

struct StreamBuffer {
  uint8_t* bytes = nullptr;
  size_t length = 0;
  ~StreamBuffer() { hlvContainerStreamFree(bytes); }
};

// Owns one message as returned by zqvCloudReadMsg. The accessors need bytes to be set: with the
// default length of 0, payloadLength() would wrap round to a huge value. Pass it by reference or
// pointer, as a copy would free the same buffer twice.
struct MessageBuffer {
  uint8_t* bytes = nullptr;
  size_t length = 0;
  ~MessageBuffer() {
    if (bytes) hlvFree(bytes);
  }
  const TARVELON_MSG_HEADER* header() const { return tarvelonMsgHeaderOf(bytes); }
  const uint8_t* payload() const { return tarvelonMsgPayloadOf(bytes); }
  size_t payloadLength() const { return length - TARVELON_MSG_HEADER_SIZE; }
};

class RequestLock {
 public:
  explicit RequestLock(HLV_SSL* ssl) : ssl_(ssl) { hlvSslLock(ssl_); }
  ~RequestLock() { hlvSslUnlock(ssl_); }
  RequestLock(const RequestLock&) = delete;
  RequestLock& operator=(const RequestLock&) = delete;

 private:
  HLV_SSL* ssl_;
};

// Writes the request and reads the answer into answer. 1, or the result of
// zqvCloudSendCon's table for the failure.
ZQV_CLOUD_STATUS exchange(HLV_SSL* ssl, uint32_t type, const void* payload, size_t length,
                          MessageBuffer* answer) {
  // Held across write and read so that another thread cannot send in between and take this
  // request's answer. The calls below lock again on the same thread, which the recursive mutex
  // permits.
  RequestLock lock(ssl);
  ZQV_CLOUD_STATUS written = zqvCloudWriteMsg(ssl, type, 0, 0, payload, length);
  if (written != ZQV_CLOUD_STATUS_OK) return written;
  answer->bytes = zqvCloudReadMsg(ssl, nullptr, nullptr, nullptr, &answer->length);
  if (!answer->bytes) {
    std::printf("zqvCloudReadMsg ERROR\n");
    return ZQV_CLOUD_STATUS_ERROR;
  }
  // The answer must echo the request's type. On a mismatch the buffer stays filled, but the
  // callers return before using it, so their outs are not written.
  if (answer->header()->type != type) {
    std::printf("zqvCloudSendMsg() ZQV_CLOUD_STATUS_ERROR\n");
    hlvLogError("zqvCloudSendMsg(): %s answered with %s\n", msgTypeName(type),
                msgTypeName(answer->header()->type));
    return ZQV_CLOUD_STATUS_ERROR;
  }
  return ZQV_CLOUD_STATUS_OK;
}

ZQV_CLOUD_STATUS exchangeContainer(HLV_SSL* ssl, uint32_t type, HLV_CONTAINER* container,
                                   MessageBuffer* answer) {
  if (!ssl) return ZQV_CLOUD_STATUS_ERROR;
  StreamBuffer stream;
  if (container) stream.bytes = hlvContainerStreamCreate(container, &stream.length);
  // A null container leaves bytes null as well and so ends here with 3, before anything is sent.
  if (!stream.bytes) {
    hlvLogError("zqvCloudSendCon(): the %s request cannot be serialised\n", msgTypeName(type));
    return ZQV_CLOUD_STATUS_NO_CONNECTION;  // 3: serialisation failure
  }
  return exchange(ssl, type, stream.bytes, stream.length, answer);
}

void giveParams(const MessageBuffer& answer, ZQV_CLOUD_STATUS* status, uint32_t* second) {
  if (status) *status = static_cast<ZQV_CLOUD_STATUS>(answer.header()->param1);
  if (second) *second = answer.header()->param2;
}

HLV_CONTAINER* answerContainer(const MessageBuffer& answer) {
  if (answer.payloadLength() == 0) return nullptr;
  return hlvContainerFromStreamBuf(answer.payload(), answer.payloadLength());
}

HLV_LIST* answerList(const MessageBuffer& answer) {
  if (answer.payloadLength() == 0) return nullptr;
  return hlvContainerListFromStream(answer.payload(), answer.payloadLength());
}

}  // namespace

ZQV_CLOUD_STATUS zqvCloudWriteMsg(HLV_SSL* ssl, uint32_t type, uint32_t param1, uint32_t param2,
                                  const void* payload, size_t length) {
  if (!ssl) return ZQV_CLOUD_STATUS_ERROR;
  TARVELON_WIRE_MESSAGE message;
  if (!tarvelonMsgEncode(type, param1, param2, payload, length, !tarvelonMsgTypeIsBulk(type),
                         &message))
    return ZQV_CLOUD_STATUS_ERROR;
  RequestLock lock(ssl);
  size_t sent = 0;
  bool whole =
      hlvSslWriteJoined(ssl, message.header, sizeof message.header, message.body, message.bodyLength, &sent) == 1;
  if (whole) return ZQV_CLOUD_STATUS_OK;
  hlvLogError("zqvCloudWriteMsg(): writing %s to %s:%u failed after %zu bytes\n", msgTypeName(type),
              hlvSslGetHost(ssl), hlvSslGetPort(ssl), sent);
  // sent counts header and body together: 0 gives 146, while a stop after 20 bytes gives 2. The
  // cast is needed because 146 is a plain constant and not an enumerator.
  return sent == 0 ? static_cast<ZQV_CLOUD_STATUS>(ZQV_CLOUD_STATUS_WRITE_FAILED)
                   : ZQV_CLOUD_STATUS_ERROR;
}

uint8_t* zqvCloudReadMsg(HLV_SSL* ssl, uint32_t* type, uint32_t* param1, uint32_t* param2,
                         size_t* length) {
  // Cleared before the first check, so a failed read reports 0; the other outs are written only
  // after a whole message has arrived.
  if (length) *length = 0;
  if (!ssl) return nullptr;
  RequestLock lock(ssl);
  size_t total = 0;
  uint8_t* message = tarvelonMsgRead(
      [ssl](void* buffer, size_t size) { return hlvSslRead(ssl, buffer, size) == 1; }, &total);
  if (!message) return nullptr;
  const TARVELON_MSG_HEADER* header = tarvelonMsgHeaderOf(message);
  if (type) *type = header->type;
  if (param1) *param1 = header->param1;
  if (param2) *param2 = header->param2;
  if (length) *length = total;
  return message;
}

HLV_CONTAINER* zqvCloudReadCon(HLV_SSL* ssl) {
  MessageBuffer message;
  message.bytes = zqvCloudReadMsg(ssl, nullptr, nullptr, nullptr, &message.length);
  if (!message.bytes) return nullptr;
  return answerContainer(message);
}

ZQV_CLOUD_STATUS zqvCloudSendCon(HLV_SSL* ssl, uint32_t type, ZQV_CLOUD_STATUS* status,
                                 uint32_t* second, HLV_CONTAINER* container) {
  MessageBuffer answer;
  ZQV_CLOUD_STATUS result = exchangeContainer(ssl, type, container, &answer);
  if (result != ZQV_CLOUD_STATUS_OK) return result;
  giveParams(answer, status, second);
  // With status given, an answer carrying 53 is returned as 53; with a null status the same answer
  // gives 1, so that caller learns only that the exchange worked.
  return status ? *status : ZQV_CLOUD_STATUS_OK;
}

HLV_CONTAINER* zqvCloudSendConGetCon(HLV_SSL* ssl, uint32_t type, ZQV_CLOUD_STATUS* status,
                                     uint32_t* second, HLV_CONTAINER* container) {
  MessageBuffer answer;
  if (exchangeContainer(ssl, type, container, &answer) != ZQV_CLOUD_STATUS_OK) return nullptr;
  // Done before the payload is parsed, so a null result with the outs written means that an answer
  // came but yielded no container.
  giveParams(answer, status, second);
  return answerContainer(answer);
}

HLV_LIST* zqvCloudSendConGetList(HLV_SSL* ssl, uint32_t type, HLV_CONTAINER* container) {
  MessageBuffer answer;
  if (exchangeContainer(ssl, type, container, &answer) != ZQV_CLOUD_STATUS_OK) return nullptr;
  return answerList(answer);
}

HLV_CONTAINER* zqvCloudSendTypeGetCon(HLV_SSL* ssl, uint32_t type) {
  if (!ssl) return nullptr;
  MessageBuffer answer;
  if (exchange(ssl, type, nullptr, 0, &answer) != ZQV_CLOUD_STATUS_OK) return nullptr;
  return answerContainer(answer);
}

HLV_LIST* zqvCloudSendTypeGetList(HLV_SSL* ssl, uint32_t type) {
  if (!ssl) return nullptr;
  MessageBuffer answer;
  // Goes straight to exchange() with an empty payload, since exchangeContainer() would refuse a
  // null container.
  if (exchange(ssl, type, nullptr, 0, &answer) != ZQV_CLOUD_STATUS_OK) return nullptr;
  return answerList(answer);
}
