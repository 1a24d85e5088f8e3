// The operation client: long-running work the client starts on the server (a
// job submission with its project upload, a project sync) is an operation
// there. The client asks for an operation id first, keeps the operation
// record in its list, polls the server about each pending record every
// setting cloudapi.operation_poll_seconds (10 s) so that the server sees the
// client still at work, and tells the server when it gives the work up. A
// record whose server gave no answer to cloudapi.operation_poll_misses (30)
// polls in a row is given up with a log line (its server is gone).
//
// Records (CLOUD_OPERATION, the nine-object operation layout, also the
// payload of every TARVELON_MSG_TYPE_CLOUD_OPERATION_REQUEST, 319):
//   0x70000 server host, 0x10001 server port, 0x70002 operation id (given by
//   the server), 0x10003 command (1 create, 2 poll, 3 cancel), 0x10007 flags
//   (ZQV_CLOUD_OPERATION_FINISHED set by the client: dropped at the next
//   pass; ZQV_CLOUD_OPERATION_SERVER_DONE in a poll answer: the server has
//   finished), 0x70008 the QID of the job it serves.
//
// Ownership: the list owns its records. zqvCloudOpClientCreate and
// zqvCloudOpClientFind hand out the list's own record: keep the pointer, never
// free it; it stays valid until one pass after it was marked finished.
//
// Threads: "OP_CLIENT_THREAD" holds the list lock for a whole pass, network
// exchanges included; create, cancel and find take the same lock and so wait
// for a pass to end. Each exchange opens its own connection handle.
#pragma once

#include <cstdint>

#include "halvex/container/container.h"
#include "tarvelon/layouts/requests.h"

enum ZQV_CLOUD_OPERATION_COMMAND : uint32_t {
  ZQV_CLOUD_OPERATION_CREATE = 1,
  ZQV_CLOUD_OPERATION_POLL = 2,
  ZQV_CLOUD_OPERATION_CANCEL = 3,
};
constexpr uint32_t ZQV_CLOUD_OPERATION_FINISHED = 0x1;
constexpr uint32_t ZQV_CLOUD_OPERATION_SERVER_DONE = 0x2;

// Creates the list and starts "OP_CLIENT_THREAD"; nothing when the list
// exists. 1, or 0 when the thread could not start.
int zqvCloudOpClientInit();

// Asks the server for a new operation (command 1) and keeps its answer in
// the list. The list's record, or null when no connection opened or no
// answer came (callers treat that as no connection). The third argument is
// not used.
HLV_CONTAINER* zqvCloudOpClientCreate(const char* host, uint32_t port, const char* unused);
// Gives the operation up: nothing unless the record is in the list;
// otherwise tells the server (command 3) when a connection opens, and marks
// the record finished in any case.
void zqvCloudOpClientCancel(HLV_CONTAINER* record);
// Cancels the first record whose QID equals the text (letter case ignored).
void zqvCloudOpClientCancelByJob(const char* qid);
// The first record with that operation id (letter case ignored), or null.
HLV_CONTAINER* zqvCloudOpClientFind(const char* operationId);
// Stores the QID in the record; nothing when either is null.
void zqvCloudOpClientSetJobId(HLV_CONTAINER* record, const char* qid);
// The number of records at the start of the latest pass.
uint32_t zqvCloudOpClientCount();
