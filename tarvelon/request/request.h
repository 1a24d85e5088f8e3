// Requests and answers over an HLV_SSL connection: one message out, one
// message back. Payloads are containers as version-5 streams (lists as list
// streams); the sender compresses them with zlib unless the message is a
// bulk file-data type (tarvelonMsgTypeIsBulk); the receiver obeys the
// header's flag, checks the CRC and refuses types from 606 on, short reads
// and lengths above setting tarvelon.message_limit.
//
// A request/answer pair holds the connection's request lock (hlvSslLock).
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvelon/protocol/status.h"

struct HLV_SSL;
struct HLV_CONTAINER;
struct HLV_LIST;

// Writes one message, no answer read. 1 when it all went out; 146 when the
// write failed before any byte did; 2 for a short write or no connection.
ZQV_CLOUD_STATUS zqvCloudWriteMsg(HLV_SSL* ssl, uint32_t type, uint32_t param1, uint32_t param2,
                                  const void* payload, size_t length);
// Reads one whole message: a new buffer (freed with hlvFree) holding the
// header in host order (TARVELON_MSG_HEADER) and the payload after it; the
// header fields through the outs (any may be null) and *length = 48 +
// payload length. Null on any failure.
uint8_t* zqvCloudReadMsg(HLV_SSL* ssl, uint32_t* type, uint32_t* param1, uint32_t* param2,
                         size_t* length);
// Reads one message without sending and returns its payload as a new
// container; null on failure or an empty payload.
HLV_CONTAINER* zqvCloudReadCon(HLV_SSL* ssl);

// Sends the container under the type and reads the answer. Results: 2 no
// connection; 3 the container cannot be serialised (or is null); the write's
// result when it fails; 2 when the answer cannot be read ("zqvCloudReadMsg
// ERROR\n" on the standard output) or has another type ("zqvCloudSendMsg()
// ZQV_CLOUD_STATUS_ERROR\n"); otherwise the answer's status (parameter 1)
// when status is given, else 1. *second gets the answer's parameter 2.
ZQV_CLOUD_STATUS zqvCloudSendCon(HLV_SSL* ssl, uint32_t type, ZQV_CLOUD_STATUS* status,
                                 uint32_t* second, HLV_CONTAINER* container);
// The same exchange; the answer's payload as a new container (the caller
// frees it), null on any failure or an empty answer. The outs receive the
// answer's two parameters when an answer of the right type came.
HLV_CONTAINER* zqvCloudSendConGetCon(HLV_SSL* ssl, uint32_t type, ZQV_CLOUD_STATUS* status,
                                     uint32_t* second, HLV_CONTAINER* container);
// The answer's payload as a new container list (hlvContainerListDestroy);
// null on any failure or an empty payload.
HLV_LIST* zqvCloudSendConGetList(HLV_SSL* ssl, uint32_t type, HLV_CONTAINER* container);
// A message without payload; the answer as a container / a container list.
HLV_CONTAINER* zqvCloudSendTypeGetCon(HLV_SSL* ssl, uint32_t type);
HLV_LIST* zqvCloudSendTypeGetList(HLV_SSL* ssl, uint32_t type);
