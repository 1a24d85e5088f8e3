// Pieces the sync profile files share. Internal to cloudapi/project_sync.
#pragma once

#include <cstdint>
#include <string>

#include "cloudapi/core/cloud_api.h"
#include "halvex/core/log.h"
#include "tarvelon/protocol/status.h"

struct HLV_CONTAINER;
struct HLV_SSL;

#define SYNC_LOG(...) zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_SYNC, HLV_LOG_INFO, __VA_ARGS__)

namespace zqv_sync {

// A string object's text ("" when unset).
std::string textOf(HLV_CONTAINER* record, uint32_t oid);
// One request on an open session (null: a new connection to host and port):
// the answer record (the caller frees it) or null, its status in *status
// (3 when no answer came).
HLV_CONTAINER* exchange(HLV_SSL* session, const char* host, uint32_t port, uint32_t type,
                        HLV_CONTAINER* request, ZQV_CLOUD_STATUS* status);

}  // namespace zqv_sync
