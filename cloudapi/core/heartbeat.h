// The heartbeat: every signed-in session stays known to its server. One
// thread, "CLOUD_HEARTBEAT_THREAD" (started by zqvCloudInit), walks the
// registered sessions, sends each one's registration record as message 346
// (TARVELON_MSG_TYPE_CLOUD_HEARTBEAT) over a fresh connection handle, and
// acts on the answer's flags: reconnect, disconnect, or end the process.
// A session whose last successful heartbeat is older than setting
// cloudapi.heartbeat_stale_seconds (300 s) asks for a reconnection by
// itself, once per pass, as long as that lasts; one that never had a
// successful heartbeat never does. Between passes the thread pauses a
// random number of seconds below cloudapi.heartbeat_pause_limit_seconds
// (0 to 59 s).
//
// Records: the registration record (tarvelonContainerHeartbeat, objects
// below) is both the bookkeeping and the payload of 346. Records live in the
// cloud API's heartbeat list (zqvCloudHeartbeatList) until their session
// ends (zqvCloudRemoveHeartbeat); a pass under way may still beat a removed
// record once.
//
// Threads: registration may come from any thread (the list's mutex guards
// the check and the append); a session registered during a pass is served
// from the next. Only the heartbeat thread writes ZQV_HEARTBEAT_RESET, _LAST
// and _COUNT after registration. The callbacks run on the heartbeat thread
// (while it holds the lock of its private copy of the list, not the list's
// own): they must hand interface work to the interface thread and tolerate
// being called again, pass after pass, while a session stays stale. Setting
// a callback may happen on any thread.
#pragma once

#include <cstdint>

#include "halvex/container/container.h"
#include "tarvelon/layouts/requests.h"

// Bits of the answer's ZQV_HEARTBEAT_FLAGS, acted on in the order 2, 4, 1.
constexpr uint32_t ZQV_HEARTBEAT_END_PROCESS = 1;  // exit at once with code 0
constexpr uint32_t ZQV_HEARTBEAT_RECONNECT = 2;
constexpr uint32_t ZQV_HEARTBEAT_DISCONNECT = 4;

// Registers a session. Nothing happens when host, CID, KXD name or LID is
// null, or when a record with that KXD name (letter case ignored) is
// registered already, whatever its server: the first registration stays.
void zqvCloudAddHeartbeat(const char* host, uint32_t port, const char* cid, const char* kxd, const char* lid);
// The session of the KXD name (letter case ignored) at host:port ended: its
// record leaves the list, so a later sign-in of the name registers anew.
void zqvCloudRemoveHeartbeat(const char* host, uint32_t port, const char* kxd);

// The application's reconnect and disconnect actions, each called with its
// argument on the heartbeat thread. Setting replaces the previous pair; a
// null function removes it.
typedef void (*ZQV_CLOUD_HEARTBEAT_CALLBACK)(void* argument);
void zqvCloudSetReconnectCallback(ZQV_CLOUD_HEARTBEAT_CALLBACK callback, void* argument);
void zqvCloudSetDisconnectCallback(ZQV_CLOUD_HEARTBEAT_CALLBACK callback, void* argument);

// The body of "CLOUD_HEARTBEAT_THREAD": passes for ever (no argument, never
// returns).
void* zqvCloudHeartbeatThread(void* unused);
