// The steps of zqvCloudInit, in the order they run.
//
// Each step is one row; the units built over the frame (the upload manager,
// the heartbeat, the UDM client) give their start-up work a row of their own
// in cloud_init.cpp, in the place this table reserves for them. A row whose
// work is not built yet is skipped and not reported.
//
// Threads: the steps run on the thread that calls zqvCloudInit; so does the
// observer, before each step that runs.
#pragma once

#include <cstdint>

// X(constant suffix, name)
#define ZQV_CLOUD_INIT_STEPS(X)                                                  \
  X(CLIENT_TYPE, "store the client type")                                        \
  X(LISTS, "create the upload, event, job-profile and heartbeat lists")          \
  X(EVENT_NOTIFY_TABLE, "create the event-notification table")                  \
  X(LOCALE, "set the process locale")                                            \
  X(CONNECT_MODE, "connect with select waits")                                   \
  X(DIRECTORY_LOGIN, "mark directory logins")                                    \
  X(LOG, "create the cloudApi log")                                              \
  X(UPLOAD_MANAGER_THREAD, "start CLOUD_UPLOAD_MANAGER_THREAD")                  \
  X(HEARTBEAT_THREAD, "start CLOUD_HEARTBEAT_THREAD")                            \
  X(CLIENT_INTERFACE, "announce the client interface")                          \
  X(UDM_CLIENT, "initialise the UDM client")                                     \
  X(TRANSFER_INTERFACE, "initialise the connection handles")                     \
  X(OPERATION_INTERFACE, "initialise the operation client")                      \
  X(SYNCING_INTERFACE, "announce the syncing interface")                         \
  X(SQL_INTERFACE, "open the recent-jobs database and start its threads")

enum ZQV_CLOUD_INIT_STEP : uint32_t {
#define ZQV_CLOUD_INIT_STEP_ENUM(suffix, name) ZQV_CLOUD_INIT_##suffix,
  ZQV_CLOUD_INIT_STEPS(ZQV_CLOUD_INIT_STEP_ENUM)
#undef ZQV_CLOUD_INIT_STEP_ENUM
  ZQV_CLOUD_INIT_STEP_COUNT
};

// The step's name from the table ("?" outside it).
const char* zqvCloudInitStepName(ZQV_CLOUD_INIT_STEP step);

// Called before each step that runs, with the user pointer. Set it before
// zqvCloudInit (tests watch the order with it); null removes it.
typedef void (*ZQV_CLOUD_INIT_OBSERVER)(ZQV_CLOUD_INIT_STEP step, void* user);
void zqvCloudInitSetObserver(ZQV_CLOUD_INIT_OBSERVER observer, void* user);

// The program's end, the counterpart of zqvCloudInit: asks every thread of
// the cloud API to stop (halvex/core/stop.h), aborts the open connections
// and QUIC sessions so that no exchange keeps a thread waiting, then waits
// for the threads in the order they depend on each other: the users of the
// engine (job-queue watch, push channel, heartbeat, operation client,
// upload manager and its tasks) first, then the UDM engine's transfers and
// its own threads, then the connection handles' threads. Each wait takes
// what is left of cloudapi.shutdown_wait_ms (not scaled); a thread still
// running after it is logged. True when every thread waited for ended.
// Call once, after the session's farewell and zqvCloudUdmClientShutdown;
// nothing of the cloud API may be started afterwards.
bool zqvCloudShutdown();
