#include "kestrin/shell/tray/local_request_hooks.h"

#include <QMutexLocker>
#include <QStringList>

#include "cloudapi/core/cloud_api.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/update/plugin_checks.h"
#include "tarvelon-ui/render/render_pools.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/names/names.h"
#include "tarvelon/ssl/ssl.h"

namespace {

constexpr uint32_t kApiFeatureVersion = 176;
constexpr uint32_t kFlagCertifyCode = 0x4, kFlagAsioControl = 0x8, kFlagCustomerSubmit = 0x1;
constexpr DELIVERY_METHOD kDefaultMethods[] = {
    DELIVERY_METHOD_ON_JOB_COMPLETION, DELIVERY_METHOD_ON_FRAME_COMPLETION, DELIVERY_METHOD_VIDEO_ONLY,
    DELIVERY_METHOD_MANUAL_DOWNLOAD,   DELIVERY_METHOD_FTP_UPLOAD,          DELIVERY_METHOD_FTP_DOWNLOAD,
    DELIVERY_METHOD_NO_DOWNLOAD,       DELIVERY_METHOD_EMAIL_NOTIFY};
constexpr uint32_t kMethodCount = 10;

void setText(HLV_CONTAINER* request, HLV_CONTAINER_OID oid, const QString& value) {
  hlvContainerSet(request, oid, value.toUtf8().constData());
}

struct TextField {
  HLV_CONTAINER_OID oid;
  const QString* value;
};

// Session texts copied as they stand, in the order the request carries them.
const TextField kSessionTexts[] = {
    {CLOUD_MESSAGE_RENDER_FARM_NAME, &g_sessionFarmName}, {CLOUD_MESSAGE_RENDER_FARM_ID, &g_sessionFarmId},
    {CLOUD_MESSAGE_STUDIO_NAME, &g_sessionStudioName},    {CLOUD_MESSAGE_USERNAME, &g_sessionUserName},
    {CLOUD_MESSAGE_LEASE_NAME, &g_sessionLeaseName},      {CLOUD_MESSAGE_APPLICATION_PROFILES, &g_appProfileList},
    {CLOUD_MESSAGE_BRIDGE_PROFILES, &g_sessionBridgeProfiles}, {CLOUD_MESSAGE_STUDIO_PREFIX, &g_sessionStudioPrefix},
    {CLOUD_MESSAGE_USER_PREFIX, &g_sessionUserPrefix},    {CLOUD_MESSAGE_USER_PREFIX_PATH, &g_sessionUserPrefixPath},
    {CLOUD_MESSAGE_TEMP_FOLDER, &g_tempFolder},           {CLOUD_MESSAGE_UPLOAD_RATE, &g_sessionUploadRate},
    {CLOUD_MESSAGE_DOWNLOAD_RATE, &g_sessionDownloadRate}, {CLOUD_MESSAGE_QUIC_SESSION_TOKEN, &g_quicSessionToken},
    {CLOUD_MESSAGE_CID, &g_sessionCid},                   {CLOUD_MESSAGE_LID, &g_sessionLid},
    {CLOUD_MESSAGE_KXD, &g_sessionUid}};

// The address copies of the session record: the connection itself is not
// touched, so a session being closed meanwhile is no concern here.
bool sessionAddressLocked(std::string& host, uint32_t& port) {
  ShellSessionRef session = g_cloudSession.share();
  host = session ? session->host : "";
  port = session ? session->port : 0;
  return session != nullptr;
}

void setServer(HLV_CONTAINER* request) {
  std::string host;
  uint32_t port = 0;
  if (!sessionAddressLocked(host, port)) {
    host = "<no connection>";
    port = 0;
  }
  hlvContainerSet(request, CLOUD_MESSAGE_RENDER_FARM_URL, host.c_str());
  hlvContainerSet(request, CLOUD_MESSAGE_RENDER_FARM_PORT_NO, port);
}

void setFlags(HLV_CONTAINER* request) {
  uint32_t flags = hlvContainerInternalGetUint(request, CLOUD_MESSAGE_FLAGS);
  if (g_sessionHasCertifyCode) flags |= kFlagCertifyCode;
  if (g_sessionAsioControl) flags |= kFlagAsioControl;
  if (g_sessionCustomerSubmitAllowed) flags |= kFlagCustomerSubmit;
  hlvContainerSet(request, CLOUD_MESSAGE_FLAGS, flags);
  if (g_sessionHasCertifyCode) setText(request, CLOUD_MESSAGE_STUDIO_CERTIFY_CODE, g_sessionStudioCertifyCode);
}

void setRenderPools(HLV_CONTAINER* request) {
  setText(request, CLOUD_MESSAGE_RENDER_POOLS, uiRenderPoolNames());
  HLV_LIST* pools = uiRenderPoolListCopy();
  hlvContainerBinaryTableSet(request, CLOUD_MESSAGE_RENDER_POOL_LIST, pools);
  hlvContainerListDestroy(pools);
  uiRenderQueueNamesStore(request, CLOUD_MESSAGE_RENDER_QUEUE_NAMES);
}

}  // namespace

QString trayDeliveryMethodKeys(const QString& allowedMethods) {
  QStringList keys;
  if (allowedMethods.trimmed().isEmpty()) {
    for (DELIVERY_METHOD method : kDefaultMethods) keys << deliveryMethodKey(method);
    return keys.join(",");
  }
  QStringList entries = allowedMethods.split(',');
  for (QString& entry : entries) entry = entry.trimmed();
  for (uint32_t i = 0; i < kMethodCount; ++i) {
    QString key = deliveryMethodKey(static_cast<DELIVERY_METHOD>(i));
    if (entries.contains(QString::number(i), Qt::CaseInsensitive) && !keys.contains(key)) keys << key;
  }
  return keys.join(",");
}

int trayRequestHook(HLV_CONTAINER* request, void*) {
  if (!request) return 0;
  // Read from the plug-in list file before the session values are locked.
  const QString installedPlugins = shellPluginInstalledList();
  QMutexLocker lock(&g_sessionValuesLock);
  setServer(request);
  hlvContainerSet(request, CLOUD_MESSAGE_SOFTWARE_VERSION, zqvCloudClientVersion());
  hlvContainerSet(request, CLOUD_MESSAGE_TRANSFER_PROTOCOL, g_sessionTransferProtocol);
  hlvContainerSet(request, CLOUD_MESSAGE_RENDER_QUEUE_MASK, g_renderQueueMask.load());
  hlvContainerSet(request, CLOUD_MESSAGE_NUM_WOL_NODES, g_sessionWolNodes);
  hlvContainerSetDouble(request, CLOUD_MESSAGE_CURRENT_CREDITS, g_sessionCreditsUsed);
  hlvContainerSetDouble(request, CLOUD_MESSAGE_TOTAL_CREDITS, g_sessionCreditTotal);
  hlvContainerSet(request, CLOUD_MESSAGE_APP_BUILD_DATE, g_programModTime);
  hlvContainerSet(request, CLOUD_MESSAGE_API_FEATURE_VERSION, kApiFeatureVersion);
  hlvContainerSet(request, CLOUD_MESSAGE_LOGGED_IN_TIME, g_sessionStartTime);
  for (const TextField& field : kSessionTexts) setText(request, field.oid, *field.value);
  setText(request, CLOUD_MESSAGE_IN_APP_PLUGIN_INSTALLED, installedPlugins);
  setText(request, CLOUD_MESSAGE_IN_APP_PLUGIN_UPDATES,
          g_inAppPluginUpdates.isEmpty() ? QString("None") : g_inAppPluginUpdates.join(","));
  setFlags(request);
  setText(request, CLOUD_MESSAGE_DELIVERY_METHODS, trayDeliveryMethodKeys(g_sessionDeliveryMethods));
  setRenderPools(request);
  return g_cloudSession ? 1 : 0;
}

bool shellSessionAddress(std::string& host, uint32_t& port) {
  QMutexLocker lock(&g_sessionValuesLock);
  return sessionAddressLocked(host, port);
}

// A copy taken under the lock: a new sign-in frees the session's own list
// while a connection thread may still be reading what it was handed.
HLV_LIST* trayJobListHook(void*) {
  QMutexLocker lock(&g_sessionValuesLock);
  if (!g_sessionRenderPlugins) return nullptr;
  HLV_LIST* copy = hlvContainerListCreate();
  hlvContainerListCopy(copy, g_sessionRenderPlugins, HLV_LIST_COPY_DUPLICATE);
  return copy;
}
