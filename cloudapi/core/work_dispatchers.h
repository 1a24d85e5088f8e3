// The cloud API's two process-wide work dispatchers, each allowing 5
// handlers at a time (setting cloudapi.dispatcher_limit): the slice
// downloads the server requests over QUIC and the QUIC project uploads of
// the upload manager. Both handle key 0 only.
//
// Lifetime: constructed on first use, destroyed at process
// exit (which waits for the handlers that still run). Each has a once-flag:
// the handler is registered exactly once, just before the first task is
// posted, also when two threads post their first task at once.
#pragma once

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
