#include "cloudapi/core/requests_farm.h"

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/request_objects.h"
#include "cloudapi/core/request_pattern.h"
#include "halvex/container/container_list.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"

using zqv_request::StatusForm;

namespace {

// The render-pool layout (0x70000 to 0x70004, 0x60005, 0x10006, 0x70007).
constexpr HLV_CONTAINER_OID kPoolCid = 0x70000;
constexpr HLV_CONTAINER_OID kPoolKxd = 0x70001;
constexpr HLV_CONTAINER_OID kPoolLid = 0x70002;
constexpr HLV_CONTAINER_OID kPoolName = 0x70003;
constexpr HLV_CONTAINER_OID kPoolVmProfile = 0x70004;
constexpr HLV_CONTAINER_OID kPoolNodes = 0x60005;
constexpr HLV_CONTAINER_OID kPoolNodeCount = 0x10006;
constexpr HLV_CONTAINER_OID kPoolNodePrefix = 0x70007;

// The root-project layout's objects.
constexpr HLV_CONTAINER_OID kRootText = 0x70000;
constexpr HLV_CONTAINER_OID kRootCommand = 0x10001;
constexpr HLV_CONTAINER_OID kRootStudio = 0x70002;
constexpr HLV_CONTAINER_OID kRootFlags = 0x10003;

}  // namespace

HLV_LIST* zqvCloudRenderFarmList(const char* host, uint32_t port, const char* cid, const char* kxd,
                                 const char* lid) {
  if (!cid) return nullptr;
  HLV_CONTAINER* answer = zqv_request::record(
      host, port, TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_GET_LIST, tarvelonContainerRenderPoolRequest,
      {{kPoolCid, cid}, {kPoolKxd, kxd}, {kPoolLid, lid}, {kPoolName, ""}, {kPoolVmProfile, ""},
       {kPoolNodeCount, uint32_t{0}}, {kPoolNodePrefix, ""}});
  if (!answer) return nullptr;
  HLV_LIST* nodes = hlvContainerBinaryTableGet(answer, kPoolNodes);
  hlvContainerFree(answer);
  return nodes;
}

ZQV_CLOUD_STATUS zqvCloudCreateRenderPool(const char* host, uint32_t port, const char* cid, const char* kxd,
                                          const char* lid, const char* vmProfileName, uint32_t nodeCount,
                                          const char* nodePrefix, const char* poolName) {
  if (!cid) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  return zqv_request::status(host, port, TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_CREATE_POOL,
                             tarvelonContainerRenderPoolRequest,
                             {{kPoolCid, cid}, {kPoolKxd, kxd}, {kPoolLid, lid}, {kPoolName, poolName},
                              {kPoolVmProfile, vmProfileName}, {kPoolNodeCount, nodeCount},
                              {kPoolNodePrefix, nodePrefix}});
}

HLV_CONTAINER* zqvCloudPluginInfo(const char* host, uint32_t port) {
  return zqv_request::recordOf(host, port, TARVELON_MSG_TYPE_CLOUD_KSN_PLUGIN_INFO, nullptr);
}

ZQV_CLOUD_STATUS zqvCloudSetUserPlugins(const char* host, uint32_t port, const char* kxd,
                                        HLV_LIST* plugins) {
  if (!kxd || !plugins) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  return zqv_request::status(host, port, TARVELON_MSG_TYPE_CLOUD_SET_USER_PLUGINS,
                             tarvelonContainerRequest,
                             {{ZQV_REQUEST_TEXT, kxd}, {ZQV_REQUEST_TABLE, zqv_request::Table{plugins}},
                              {ZQV_REQUEST_FLAGS, zqvCloudClientType()}},
                             StatusForm::kStatusOrTransport);
}

HLV_LIST* zqvCloudPpiList(const char* host, uint32_t port) {
  return zqv_request::listOf(host, port, TARVELON_MSG_TYPE_CLOUD_PPI_LIST, nullptr);
}

HLV_CONTAINER* zqvCloudRenderRate(const char* host, uint32_t port) {
  return zqv_request::recordOf(host, port, TARVELON_MSG_TYPE_CLOUD_RENDER_RATE_GET, nullptr);
}

HLV_CONTAINER* zqvCloudRootProjectRequest(const char* host, uint32_t port, uint32_t command,
                                          uint32_t flags, const char* studio, const char* text) {
  return zqv_request::record(host, port, TARVELON_MSG_TYPE_ROOT_PROJECT_REQUEST,
                             tarvelonContainerRootProjectRequest,
                             {{kRootCommand, command}, {kRootFlags, flags}, {kRootText, text},
                              {kRootStudio, studio}});
}
