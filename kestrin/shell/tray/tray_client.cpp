#include "kestrin/shell/tray/tray_client.h"

#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/tray/tray_server.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/net/net.h"
#include "tarvelon/protocol/msg_types.h"

HLV_CONTAINER* zqvCloudSysTrayRequest(HLV_CONTAINER* request) {
  TARVELON_NET* net = netOpen("127.0.0.1", hlvSettingPort(HLV_SETTING_PORT_TRAY),
                              static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_TRAY_CLIENT_CONNECT_SECONDS)));
  if (!net) return nullptr;
  netSetTimeout(net, static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_TRAY_CLIENT_REPLY_SECONDS)));
  size_t length = 0;
  uint8_t* payload = netRequest(net, TARVELON_MSG_TYPE_CLOUD_MESSAGE, 0, 0, request, &length);
  netClose(net);
  if (!payload) return nullptr;
  HLV_CONTAINER* reply = length ? hlvContainerFromStreamBuf(payload, length) : nullptr;
  hlvFree(payload);
  return reply;
}

void zqvCloudSysTrayActivate() {
  HLV_CONTAINER* request = tarvelonContainerCloudMessage();
  hlvContainerSet(request, CLOUD_MESSAGE_MSG_TYPE, static_cast<uint32_t>(CLOUD_TRAY_REQUEST_ACTIVATE));
  hlvContainerFree(zqvCloudSysTrayRequest(request));
  hlvContainerFree(request);
}
