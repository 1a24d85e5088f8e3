/*
 * Fills the session globals from a sign-in answer and from the chosen lease, and decides whether a
 * received translation text replaces the stored one. The answer copy is driven by tables: a row
 * pairs an object id or flag bit with the address of the global it fills, and one loop per table
 * does the writing. Both copying functions write under g_sessionValuesLock, so a thread that takes
 * the same lock sees one complete copy and not a mix of two. The locale decision works on its
 * arguments alone and needs no lock.
 */
#include "kestrin/shell/session/session_state.h"

#include <QMutexLocker>

#include "halvex/container/container_list.h"
#include "halvex/core/digest.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/render/render_pools.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/answer_records.h"

namespace {

struct TextObject {
  HLV_CONTAINER_OID oid;
  QString* value;
};
// An object without text empties its global, because textOf then returns an empty string. A
// sign-in therefore leaves no text of an earlier one in these variables, g_localeName included.
const TextObject kTexts[] = {
    {ZQV_LOGIN_STUDIO, &g_sessionStudioName},
    {ZQV_LOGIN_ANSWER_FARM_NAME, &g_sessionFarmName},
    {ZQV_LOGIN_ANSWER_FARM_ID, &g_sessionFarmId},
    {ZQV_LOGIN_CID, &g_sessionCid},
    {ZQV_LOGIN_KXD, &g_sessionUid},
    {ZQV_LOGIN_USER_NAME, &g_sessionUserName},
    {ZQV_LOGIN_ANSWER_STUDIO_PREFIX, &g_sessionStudioPrefix},
    {ZQV_LOGIN_ANSWER_USER_PREFIX, &g_sessionUserPrefix},
    {ZQV_LOGIN_ANSWER_USER_PREFIX_PATH, &g_sessionUserPrefixPath},
    {ZQV_LOGIN_ANSWER_APP_PROFILES, &g_appProfileList},
    {ZQV_LOGIN_ANSWER_BRIDGE_PROFILES, &g_sessionBridgeProfiles},
    {ZQV_LOGIN_ANSWER_CUSTOMERS, &g_sessionCustomerList},
    {ZQV_LOGIN_ANSWER_LOGO_URL, &g_sessionLogoUrl},
    {ZQV_LOGIN_ANSWER_SUPPORT_URL, &g_sessionSupportUrl},
    {ZQV_LOGIN_ANSWER_PURCHASE_CREDITS_URL, &g_sessionPurchaseCreditsUrl},
    {ZQV_LOGIN_ANSWER_FORUM_URL, &g_sessionForumUrl},
    {ZQV_LOGIN_ANSWER_CREDIT_CALCULATOR_URL, &g_sessionCreditCalculatorUrl},
    {ZQV_LOGIN_ANSWER_UPDATE_URL, &g_updateUrl},
    {ZQV_LOGIN_ANSWER_INSTALLER_STAMP, &g_installerModDate},
    {ZQV_LOGIN_ANSWER_UPLOAD_RATE, &g_sessionUploadRate},
    {ZQV_LOGIN_ANSWER_DOWNLOAD_RATE, &g_sessionDownloadRate},
    {ZQV_LOGIN_LOCALE, &g_localeName},
    {ZQV_LOGIN_ANSWER_LOCALES, &g_localeList},
    {ZQV_LOGIN_ANSWER_QUIC_SESSION_TOKEN, &g_quicSessionToken},
};

// whenZero replaces a received 0. A low-credit percentage of 0 is stored as 90, while 75 stays 75;
// rows with whenZero 0 keep the value as it came.
struct NumberObject {
  HLV_CONTAINER_OID oid;
  uint32_t* value;
  uint32_t whenZero;
};
const NumberObject kNumbers[] = {
    {ZQV_LOGIN_ANSWER_TRANSFER_PROTOCOL, &g_sessionTransferProtocol, 0},
    {ZQV_LOGIN_ANSWER_LOW_CREDIT_PERCENT, &g_sessionLowCreditPercent, 90},
    {ZQV_LOGIN_ANSWER_LOW_CREDIT_REMAINING, &g_sessionLowCreditRemaining, 30},
    {ZQV_LOGIN_ANSWER_BENCHMARK_TYPE1, &g_sessionBenchmarkType1, 0},
    {ZQV_LOGIN_ANSWER_BENCHMARK_TYPE2, &g_sessionBenchmarkType2, 0},
    {ZQV_LOGIN_ANSWER_WOL_NODES, &g_sessionWolNodes, 0},
    {ZQV_LOGIN_ANSWER_COOP_NODE_LIMIT, &g_sessionCoopNodeLimit, 0},
};

struct FlagBit {
  uint32_t bit;
  bool* value;
};
// A clear bit writes false, so flags of an earlier session do not linger. A word of 0x42 sets
// g_sessionShowCredits (0x2) and g_sessionCustomerSubmitAllowed (0x40) and turns the other rows
// off.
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

QString textOf(HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  const char* text = hlvContainerInternalGetStr(container, oid);
  return text ? QString::fromUtf8(text) : QString();
}

// The list pointer is taken by reference so that the global itself moves to the new list. The old
// list is gone after this call, so nobody may keep a pointer to it across a sign-in.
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
  const uint32_t flags = hlvContainerInternalGetUint(answer, ZQV_LOGIN_ANSWER_FLAGS);
  for (const FlagBit& flag : kFlagBits) *flag.value = (flags & flag.bit) != 0;
  // Has to follow the flag loop, which has just set g_sessionHasCertifyCode from this answer.
  if (g_sessionHasCertifyCode) g_sessionStudioCertifyCode = textOf(answer, ZQV_LOGIN_ANSWER_CERTIFY_CODE);
  // Empty parts are dropped: "a,,b" gives two names, and an empty text gives an empty list.
  g_sessionProjectNames = textOf(answer, ZQV_LOGIN_ANSWER_PROJECT_NAMES).split(',', Qt::SkipEmptyParts);
  g_renderQueueMask = hlvContainerInternalGetUint(answer, ZQV_LOGIN_ANSWER_RENDER_QUEUE_MASK);
  // Has to follow the text loop, which fills g_sessionFarmId. brandingFilePath later builds its
  // file name from this value.
  g_lastRenderServiceConnect = g_sessionFarmId;
  uiRenderQueueNamesLoad(answer, ZQV_LOGIN_ANSWER_RENDER_QUEUE_NAMES);
  uiRenderPoolListLoad(answer, ZQV_LOGIN_ANSWER_RENDER_POOLS);
  replaceList(g_sessionRenderPlugins, answer, ZQV_LOGIN_ANSWER_RENDER_PLUGINS);
  replaceList(g_sessionVmProfiles, answer, ZQV_LOGIN_ANSWER_VM_PROFILES);
}

void shellCopySessionLease(HLV_CONTAINER* lease) {
  QMutexLocker locked(&g_sessionValuesLock);
  // Cleared before the null test, so a missing lease also removes the old id. UpdateSessionView
  // relies on that to hide the reserved box.
  g_sessionLid.clear();
  if (!lease) return;
  g_sessionLeaseType = hlvContainerInternalGetUint(lease, LEASE_TYPE_OID);
  g_sessionLid = textOf(lease, LEASE_ID);
  g_sessionLeaseName = textOf(lease, LEASE_NAME);
  g_sessionLeasePreflight = (hlvContainerInternalGetUint(lease, LEASE_FLAGS) & LEASE_FLAG_PREFLIGHT) != 0;
}

ShellLocaleDecision shellLocaleDecision(const QString& text, const QString& localeName, const QString& stored) {
  ShellLocaleDecision decision;
  // Both cases return the default decision: nothing is taken and the digest stays empty, as no
  // hash is computed.
  if (text.isEmpty() || localeName == "en_US") return decision;
  const QByteArray bytes = text.toUtf8();
  // SHA-1 gives 20 bytes, which is 40 hexadecimal characters plus the closing zero.
  char digest[41] = {};
  hlvSha1HexBuf(bytes.constData(), static_cast<size_t>(bytes.size()), digest, sizeof digest);
  decision.digest = QString::fromLatin1(digest).toUpper();
  // The comparison is case-sensitive, hence the upper-casing above. With no stored digest, or an
  // equal one, the text is not taken.
  decision.take = !stored.isEmpty() && stored != decision.digest;
  return decision;
}
