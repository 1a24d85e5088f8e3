#include "cloudapi/core/requests_farm.h"

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/request_pattern.h"
#include "halvex/container/container_list.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"

using zqv_request::StatusForm;

HLV_LIST* zqvCloudRenderFarmList(const char* host, uint32_t port, const char* cid, const char* kxd,
                                 const char* lid) {
  if (!cid) return nullptr;
  HLV_CONTAINER* answer = zqv_request::record(host, port, TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_GET_LIST,
                                              tarvelonContainerRenderPoolRequest,
                                              {{RENDER_POOL_REQUEST_CID, cid},
                                               {RENDER_POOL_REQUEST_KXD, kxd},
                                               {RENDER_POOL_REQUEST_LID, lid},
                                               {RENDER_POOL_REQUEST_NAME, ""},
                                               {RENDER_POOL_REQUEST_VM_PROFILE, ""},
                                               {RENDER_POOL_REQUEST_NODE_COUNT, uint32_t{0}},
                                               {RENDER_POOL_REQUEST_NODE_PREFIX, ""}});
  if (!answer) return nullptr;
  HLV_LIST* nodes = hlvContainerBinaryTableGet(answer, RENDER_POOL_REQUEST_NODES);
  hlvContainerFree(answer);
  return nodes;
}

ZQV_CLOUD_STATUS zqvCloudCreateRenderPool(const char* host, uint32_t port, const char* cid, const char* kxd,
                                          const char* lid, const char* vmProfileName, uint32_t nodeCount,
                                          const char* nodePrefix, const char* poolName) {
  if (!cid) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  return zqv_request::status(host, port, TARVELON_MSG_TYPE_CLIENT_RENDER_FARM_CREATE_POOL,
                             tarvelonContainerRenderPoolRequest,
                             {{RENDER_POOL_REQUEST_CID, cid},
                              {RENDER_POOL_REQUEST_KXD, kxd},
                              {RENDER_POOL_REQUEST_LID, lid},
                              {RENDER_POOL_REQUEST_NAME, poolName},
                              {RENDER_POOL_REQUEST_VM_PROFILE, vmProfileName},
                              {RENDER_POOL_REQUEST_NODE_COUNT, nodeCount},
                              {RENDER_POOL_REQUEST_NODE_PREFIX, nodePrefix}});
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

HLV_CONTAINER* zqvCloudPluginPackage(const char* host, uint32_t port, const char* key) {
  if (!key) return nullptr;
  return zqv_request::record(host, port, TARVELON_MSG_TYPE_CLOUD_KSN_PLUGIN_FOLDER, tarvelonContainerRequest,
                             {{ZQV_REQUEST_TEXT, key}});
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
                             {{ROOT_PROJECT_COMMAND, command},
                              {ROOT_PROJECT_FLAGS, flags},
                              {ROOT_PROJECT_TEXT, text},
                              {ROOT_PROJECT_STUDIO, studio}});
}
