#include "kestrin/shell/session/session_state.h"

#include <QMutexLocker>

#include "halvex/container/container_list.h"
#include "halvex/core/digest.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/render/render_pools.h"
#include "tarvelon-ui/render/render_queue.h"

namespace {

struct TextObject {
  HLV_CONTAINER_OID oid;
  QString* value;
};
const TextObject kTexts[] = {
    {0x70011, &g_sessionStudioName},        {0x70013, &g_sessionFarmName},
    {0x70014, &g_sessionFarmId},            {0x70005, &g_sessionCid},
    {0x70004, &g_sessionUid},               {0x70006, &g_sessionUserName},
    {0x70002, &g_sessionStudioPrefix},      {0x70009, &g_sessionUserPrefix},
    {0x70018, &g_sessionUserPrefixPath},    {0x70020, &g_appProfileList},
    {0x7005D, &g_sessionBridgeProfiles},    {0x70032, &g_sessionCustomerList},
    {0x70015, &g_sessionLogoUrl},           {0x7001C, &g_sessionSupportUrl},
    {0x7002C, &g_sessionPurchaseCreditsUrl}, {0x7003A, &g_sessionForumUrl},
    {0x7002D, &g_sessionCreditCalculatorUrl}, {0x70012, &g_updateUrl},
    {0x7005E, &g_installerModDate},         {0x70053, &g_sessionUploadRate},
    {0x70054, &g_sessionDownloadRate},      {0x70057, &g_localeName},
    {0x70059, &g_localeList},               {0x70061, &g_quicSessionToken},
};
constexpr HLV_CONTAINER_OID kProjectNames = 0x7002F;

struct NumberObject {
  HLV_CONTAINER_OID oid;
  uint32_t* value;
  uint32_t whenZero;
};
const NumberObject kNumbers[] = {
    {0x10031, &g_sessionTransferProtocol, 0}, {0x10042, &g_sessionLowCreditPercent, 90},
    {0x10043, &g_sessionLowCreditRemaining, 30}, {0x10048, &g_sessionBenchmarkType1, 0},
    {0x10049, &g_sessionBenchmarkType2, 0},   {0x1005A, &g_sessionWolNodes, 0},
    {0x1005B, &g_sessionCoopNodeLimit, 0},
};

struct FlagBit {
  uint32_t bit;
  bool* value;
};
const FlagBit kFlagBits[] = {
    {0x1, &g_sessionStudioAdmin},
    {0x2, &g_sessionShowCredits},
    {0x8, &g_sessionManageAllJobs},
    {0x20, &g_sessionNoLocalPathCheck},
    {0x40, &g_sessionCustomerSubmitAllowed},
    {0x80, &g_sessionNodeAllocationAllowed},
    {0x100, &g_sessionBrandingAllowed},
    {0x800, &g_sessionDirectoryAccount},
    {0x2000, &g_sessionJobReportEmailAllowed},
    {0x4000, &g_sessionPluginsAllowed},
    {0x8000, &g_sessionDropSubmitDisabled},
    {0x10000, &g_sessionJobSubmitDisabled},
    {0x40000, &g_sessionEmailNotifyAllowed},
    {SESSION_FLAG_HAS_CERTIFY_CODE, &g_sessionHasCertifyCode},
    {0x100000, &g_sessionAsioControl},
    {0x200000, &g_sessionHideCreditBalance},
    {0x400000, &g_sessionQuicEnabled},
};

constexpr HLV_CONTAINER_OID kLeaseId = 0x70000, kLeaseName = 0x70002, kLeaseType = 0x10003,
                            kLeaseFlags = 0x10005;
constexpr uint32_t kLeasePreflight = 0x1000;

QString textOf(HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  const char* text = hlvContainerInternalGetStr(container, oid);
  return text ? QString::fromUtf8(text) : QString();
}

void replaceList(HLV_LIST*& list, HLV_CONTAINER* answer, HLV_CONTAINER_OID oid) {
  hlvContainerListDestroy(list);
  list = hlvContainerBinaryTableGet(answer, oid);
}

}  // namespace

void shellCopySessionAnswer(HLV_CONTAINER* answer) {
  if (!answer) return;
  QMutexLocker locked(&g_sessionValuesLock);
  for (const TextObject& text : kTexts) *text.value = textOf(answer, text.oid);
  for (const NumberObject& number : kNumbers) {
    uint32_t value = hlvContainerInternalGetUint(answer, number.oid);
    *number.value = value == 0 ? number.whenZero : value;
  }
  const uint32_t flags = hlvContainerInternalGetUint(answer, SESSION_ANSWER_FLAGS);
  for (const FlagBit& flag : kFlagBits) *flag.value = (flags & flag.bit) != 0;
  if (g_sessionHasCertifyCode) g_sessionStudioCertifyCode = textOf(answer, SESSION_ANSWER_CERTIFY_CODE);
  g_sessionProjectNames = textOf(answer, kProjectNames).split(',', Qt::SkipEmptyParts);
  g_renderQueueMask = hlvContainerInternalGetUint(answer, SESSION_ANSWER_RENDER_QUEUE_MASK);
  g_lastRenderServiceConnect = g_sessionFarmId;
  uiRenderQueueNamesLoad(answer, SESSION_ANSWER_RENDER_QUEUE_NAMES);
  uiRenderPoolListLoad(answer, SESSION_ANSWER_RENDER_POOLS);
  replaceList(g_sessionRenderPlugins, answer, SESSION_ANSWER_RENDER_PLUGINS);
  replaceList(g_sessionVmProfiles, answer, SESSION_ANSWER_VM_PROFILES);
}

void shellCopySessionLease(HLV_CONTAINER* lease) {
  QMutexLocker locked(&g_sessionValuesLock);
  g_sessionLid.clear();
  if (!lease) return;
  g_sessionLeaseType = hlvContainerInternalGetUint(lease, kLeaseType);
  g_sessionLid = textOf(lease, kLeaseId);
  g_sessionLeaseName = textOf(lease, kLeaseName);
  g_sessionLeasePreflight = (hlvContainerInternalGetUint(lease, kLeaseFlags) & kLeasePreflight) != 0;
}

ShellLocaleDecision shellLocaleDecision(const QString& text, const QString& localeName, const QString& stored) {
  ShellLocaleDecision decision;
  if (text.isEmpty() || localeName == "en_US") return decision;
  const QByteArray bytes = text.toUtf8();
  char digest[41] = {};
  hlvSha1HexBuf(bytes.constData(), static_cast<size_t>(bytes.size()), digest, sizeof digest);
  decision.digest = QString::fromLatin1(digest).toUpper();
  decision.take = !stored.isEmpty() && stored != decision.digest;
  return decision;
}
