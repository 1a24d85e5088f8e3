// Log lines of the server's pushed work: the cloud API log, channel
// KXD_API, and JSON shown as a titled block. Internal to the cloud API.
#pragma once

#include "cloudapi/core/cloud_api.h"
#include "halvex/core/log.h"
#include "halvex/util/json/json.h"

#define zqvCloudPushLog(level, ...) zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, level, __VA_ARGS__)

// The JSON (indent 4) as a titled block at INFO level; "sessionToken" and
// "quicSessionToken" members are shown as their fingerprints.
void zqvCloudPushLogBlock(const char* title, const hlvJson& json);
