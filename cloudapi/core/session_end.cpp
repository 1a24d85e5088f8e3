#include "cloudapi/core/session_end.h"

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/heartbeat.h"
#include "cloudapi/push/push_channel.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/watch/asio_control_start.h"
#include "cloudapi/watch/job_queue_watch.h"
#include "halvex/core/log.h"

void zqvCloudEndSession(const char* host, uint32_t port, const char* cid, const char* kxd) {
  if (!host || !cid || !kxd) return;
  zqvCloudEndDownloadManager(host, port, cid, kxd);
  zqvCloudEndSseThread(kxd, host, port);
  zqvCloudRemoveHeartbeat(host, port, kxd);
  zqvCloudEndAsioControl(kxd);
  zqvCloudClearExtensionLists();
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "Session of '%s' at %s:%u ended\n", kxd, host,
                   static_cast<unsigned>(port));
}
