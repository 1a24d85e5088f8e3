// The cloud API's process-wide work dispatchers. Two allow 5 handlers at a
// time (setting cloudapi.dispatcher_limit): the slice downloads the server
// requests over QUIC and the QUIC project uploads of the upload manager.
// The third runs the work a farm pushes that has no dispatcher of its own
// (analysis operations, trace routes) on cloudapi.push_workers handlers,
// with at most cloudapi.push_queue requests waiting: a farm that pushes
// faster is refused (zqvCloudPushWorkPost), never given a thread per
// request. All handle key 0 only.
//
// Lifetime: constructed on first use, destroyed at process
// exit (which waits for the handlers that still run). Each has a once-flag:
// the handler is registered exactly once, just before the first task is
// posted, also when two threads post their first task at once.
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "halvex/util/sync/work_dispatcher.h"

struct CloudDownloadSliceTask;
struct CloudUploadQuicTask;

using zqvCloudSliceDispatcher = hlvWorkDispatcher<std::shared_ptr<CloudDownloadSliceTask>>;
using zqvCloudUploadDispatcher = hlvWorkDispatcher<std::shared_ptr<CloudUploadQuicTask>>;

zqvCloudSliceDispatcher& zqvCloudSliceDownloadDispatcher();
std::once_flag& zqvCloudSliceDownloadDispatcherOnce();
zqvCloudUploadDispatcher& zqvCloudUploadQuicDispatcher();
std::once_flag& zqvCloudUploadQuicDispatcherOnce();

// Queues the work on the push dispatcher; false (logged with `what`) when
// its queue is full. The work runs on a worker thread; what it throws is
// caught and logged there.
bool zqvCloudPushWorkPost(const char* what, std::function<void()> work);
