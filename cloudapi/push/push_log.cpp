/*
 * Prints pushed JSON as log blocks in which session tokens are replaced by short hashes, so
 * entries of one session can still be matched.
 */
#include "cloudapi/push/push_log.h"

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/push/quic_session.h"
#include "halvex/core/digest.h"
#include "halvex/core/log.h"

void zqvCloudPushLogBlock(const char* title, const hlvJson& json) {
  HLV_LOG* log = zqvCloudLog();
  if (!log) return;
  // Masking works on a copy, because callers send the same JSON on afterwards with its token
  // intact.
  hlvJson shown = json;
  if (shown.is_object())
    for (const char* key : {"sessionToken", "quicSessionToken"}) {
      auto it = shown.find(key);
      if (it != shown.end() && it->is_string()) *it = zqvCloudTokenFingerprint(it->get<std::string>());
    }
  hlvLogPrintBlock(log, HLV_LOG_INFO, title, hlvJsonDump(shown, 4).c_str());
}

std::string zqvCloudTokenFingerprint(const std::string& token) {
  if (token.empty()) return "#";
  char hex[41] = {};
  if (!hlvSha1HexBuf(token.data(), token.size(), hex, sizeof hex)) return "#";
  return "#" + std::string(hex, 8);
}
