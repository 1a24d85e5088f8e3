// The upload manager: every accepted job's project reaches the farm.
//
// An approved submission (the server's answer to 250, a job-transfer record
// with the job inside) waits on the cloud API's upload list
// (zqvCloudUploadList). "CLOUD_UPLOAD_MANAGER_THREAD" takes the first entry
// once per tick (setting cloudapi.upload_tick_ms, 1 s) while fewer than
// cloudapi.upload_tasks_max (5) tasks run, and gives it a
// "CLOUD_UPLOAD_TASK" thread. The task moves the project by the one road
// the server chose in the entry's upload flags (ZQV_UPLOAD_FLAG_*): the QUIC
// content-addressed upload, the asio project sync, the wait for an external
// folder sync, a sync profile with its difference upload (optionally by
// Aspera), the smart sync over the message connection or the plain UDM
// upload. It tells the server the job's state where its road requires it
// (1 uploading, 2 syncing, 9 render queue, 10 render queue error), puts a
// failed smart sync back on the list for at most three attempts in all,
// and ends the job's pending operation.
//
// Threads: Start and Stop may be called from any thread; the manager and
// every task run on threads of their own (detached). A task blocks on its
// transfer (UDM completion, the QUIC upload task, the asio sync's result,
// the project-status polls); Stop does not wait for tasks.
//
// Ownership: the upload list owns its entries until the manager takes one;
// from then on the task owns it and frees it (with its job record) when it
// ends. A requeued entry is a copy.
//
// Secrets: the entry's password and session token live only in memory; no
// log line carries them (a token appears as its fingerprint).
//
// Log lines: the cloud API log, channel KXD_API. UI events: the cloud API's
// event list, type 6.
#pragma once

#include <cstddef>
#include <cstdint>

#include "halvex/container/container.h"
#include "tarvelon/layouts/requests.h"

// Upload flags (ZQV_JOB_TRANSFER_FLAGS of the answer), set by the server.
constexpr uint32_t ZQV_UPLOAD_FLAG_SYNC = 0x4;               // synchronise the project folder
constexpr uint32_t ZQV_UPLOAD_FLAG_CACHING = 0x80;           // create a sync profile first
constexpr uint32_t ZQV_UPLOAD_FLAG_NOTHING = 0x100;          // nothing to upload
constexpr uint32_t ZQV_UPLOAD_FLAG_NOTHING_TOO = 0x400;      // nothing to upload
constexpr uint32_t ZQV_UPLOAD_FLAG_SMART_SYNC = 0x2000;      // smart sync over the message connection
constexpr uint32_t ZQV_UPLOAD_FLAG_ASPERA = 0x4000;          // send the differences with Aspera
constexpr uint32_t ZQV_UPLOAD_FLAG_EXTERNAL_SYNC = 0x8000;   // the folder arrives by an external sync
constexpr uint32_t ZQV_UPLOAD_FLAG_QUIC = 0x10000;           // upload over QUIC
constexpr uint32_t ZQV_UPLOAD_FLAG_CAS = 0x20000;            // content-addressed storage (QUIC)
constexpr uint32_t ZQV_UPLOAD_FLAG_QUIC_USER = 0x40000;      // QUIC user sign-in, not the token

// The job states the tasks report.
constexpr uint32_t ZQV_UPLOAD_JOB_STATE_UPLOADING = 1;
constexpr uint32_t ZQV_UPLOAD_JOB_STATE_SYNCING = 2;
constexpr uint32_t ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE = 9;
constexpr uint32_t ZQV_UPLOAD_JOB_STATE_RENDER_QUEUE_ERROR = 10;

// The roads, in the order the task chooses them.
enum ZQV_UPLOAD_ROAD : uint32_t {
  ZQV_UPLOAD_ROAD_QUIC,           // A
  ZQV_UPLOAD_ROAD_ASIO_SYNC,      // B
  ZQV_UPLOAD_ROAD_EXTERNAL_SYNC,  // C
  ZQV_UPLOAD_ROAD_SYNC_PROFILE,   // D
  ZQV_UPLOAD_ROAD_SMART_SYNC,     // E
  ZQV_UPLOAD_ROAD_UDM,            // F
};

// Starts "CLOUD_UPLOAD_MANAGER_THREAD" unless it runs (zqvCloudInit's step
// of that name calls it). Entries added before it starts wait on the list.
void zqvCloudUploadManagerStart();
// The manager takes no further entry; returns when its thread has ended
// (within one tick). Running tasks go on to their end; entries stay on the
// list. Start may follow.
void zqvCloudUploadManagerStop();
// True while the manager's thread runs.
bool zqvCloudUploadManagerRunning();

// Tasks running now (an entry being handed to its task counts as one).
uint32_t zqvCloudUploadTasksRunning();
// Uploads not finished: entries waiting on the upload list plus tasks
// running (a requeued entry counts once).
size_t zqvCloudUploadsPending();

// The bodies of the two threads. The task owns its entry (a container of
// the job-transfer layout) and frees it.
void* zqvCloudUploadManagerThread(void* unused);
void* zqvCloudUploadTask(void* entry);

// The road the entry's upload flags choose; asioReady: an asio transfer
// control runs for the job's account.
ZQV_UPLOAD_ROAD zqvCloudUploadRoad(uint32_t uploadFlags, bool asioReady);
