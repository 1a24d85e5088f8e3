// The local request servers through which a tray applet, scripts and a
// second start of the client talk to the running client.
//
// The request server takes TARVELON_MSG_TYPE_CLOUD_MESSAGE (313) messages on
// the plain message transport (tarvelon/net/net.h) whose payload is one
// CLOUD_MESSAGE container; the reply is the same container with the result
// in Status, sent with parameters 1 and 0. The JSON server beside it reads
// what a peer sends and closes (this client has no JSON requests).
//
// Both listen on 127.0.0.1 only and serve only peers of our own uid
// (tray_peer.h): anyone else is closed on at once, unread and unanswered.
//
// Threads. "CLOUD_SYS_TRAY_SERVER_THREAD" and "CLOUDJSON_TRAY_SERVER_THREAD"
// accept; each accepted request connection gets a detached
// "CLOUD_SYS_TRAY_APP_CONNECT_THREAD" (at most setting tray.max_connections
// at once; one beyond is closed at once), which ends when its peer goes or
// stays silent for tray.idle_ms. Dispatches run on those threads, in
// parallel with each other and with the GUI thread: the hooks are called
// there and must read the session under the lock its set-up takes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;
struct HLV_LIST;

// Request codes (MsgType of the request).
#define CLOUD_TRAY_REQUEST_TABLE(X) \
  X(NOP, 1)                         \
  X(SUBMIT_JOB, 2)                  \
  X(ACTIVATE, 3)                    \
  X(THREAD_LIST, 4)                 \
  X(CHECK_PROJECT_FOLDER, 5)        \
  X(SYNC_PROJECT, 6)                \
  X(JOB_LIST, 8)                    \
  X(SYNC_LIST_CHECK, 9)             \
  X(SYNC_CHECK, 10)                 \
  X(TEST_JOB, 11)
enum CLOUD_TRAY_REQUEST : uint32_t {
#define CLOUD_TRAY_REQUEST_ENUM(name, value) CLOUD_TRAY_REQUEST_##name = value,
  CLOUD_TRAY_REQUEST_TABLE(CLOUD_TRAY_REQUEST_ENUM)
#undef CLOUD_TRAY_REQUEST_ENUM
};

// Fills the request with the session's values (host, port, ids, user, queue
// mask, ...); non-zero when a session exists. Runs on a connection thread.
typedef int (*ZQV_CLOUD_SYS_TRAY_REQUEST_HOOK)(HLV_CONTAINER* request, void* argument);
// A copy of the list whose containers code 8 filters; the caller owns it
// and destroys it. Runs on a connection thread.
typedef HLV_LIST* (*ZQV_CLOUD_SYS_TRAY_JOB_LIST_HOOK)(void* argument);
// Starts both servers once per process: the request server on the port (0:
// one the system picks, for tests), the JSON server on port.json_request for
// mode 0, port.json_request_mode3 for mode 3, port.json_request_mode5 for
// mode 5, none for other modes. 1 when this call started them; 0 when they
// were started before (nothing is done). A port that cannot be bound prints
// "Error allocating server socket\n" (JSON: "Error allocating server socket:
// %zu\n" with the port) and ends that server alone.
int zqvCloudSysTrayServerStart(uint32_t mode, uint16_t port);
// Closes both listening sockets; the accept loops then end. Connections
// already accepted run on until their peers go.
void zqvCloudSysTrayServerStop();

// Installs the hooks (null removes one). Requests before a request hook is
// installed, or while it returns 0, are answered with status 3.
void zqvCloudSysTraySetRequestHook(ZQV_CLOUD_SYS_TRAY_REQUEST_HOOK hook, void* argument);
void zqvCloudSysTraySetJobListHook(ZQV_CLOUD_SYS_TRAY_JOB_LIST_HOOK hook, void* argument);

// Serves one request container (which stays the caller's and is changed:
// session values by the hook, results, Status). Returns the changed
// container's stream (freed with hlvContainerStreamFree) and its length;
// null for a null request.
uint8_t* zqvCloudSysTrayDispatch(HLV_CONTAINER* request, size_t* length);

// Accept loops still running (0, 1 or 2): after zqvCloudSysTrayServerStop,
// 0 means both listening sockets are closed and their ports free.
int trayServerAcceptLoops();

// ---------------------------------------------------------------------------
// Tests

// The port a server is bound to (json false: the request server); 0 while
// it is not listening.
uint16_t trayServerBoundPort(bool json);
// Connection threads alive.
int trayServerConnections();
// Forgets that the servers were started and when the first request came, so
// that a stopped server can be started again in the same process; the hooks
// are removed. Call after zqvCloudSysTrayServerStop once the accept loops
// have ended.
void trayServerResetForTests();
