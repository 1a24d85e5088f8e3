// The process-wide session state filled from the sign-in answer: the
// answer's objects, the chosen lease, and the translation the service sends.
// GUI thread; the writes hold g_sessionValuesLock (shell_values.h).
#pragma once

#include <QString>
#include <cstdint>

#include "halvex/container/container.h"

// Objects of the sign-in answer the set-up reads beside the state tables.
constexpr HLV_CONTAINER_OID SESSION_ANSWER_FLAGS = 0x1000B;
constexpr HLV_CONTAINER_OID SESSION_ANSWER_FARM_NAME = 0x70013;
constexpr HLV_CONTAINER_OID SESSION_ANSWER_CERTIFY_CODE = 0x7005C;
constexpr HLV_CONTAINER_OID SESSION_ANSWER_RENDER_QUEUE_MASK = 0x1004C;
constexpr HLV_CONTAINER_OID SESSION_ANSWER_RENDER_QUEUE_NAMES = 0x6004D;
constexpr HLV_CONTAINER_OID SESSION_ANSWER_RENDER_POOLS = 0x6003C;
constexpr HLV_CONTAINER_OID SESSION_ANSWER_RENDER_PLUGINS = 0x6003E;
constexpr HLV_CONTAINER_OID SESSION_ANSWER_VM_PROFILES = 0x6003B;
constexpr HLV_CONTAINER_OID SESSION_ANSWER_LEASES = 0x6000D;
constexpr HLV_CONTAINER_OID SESSION_ANSWER_BRANDING = 0x60017;
constexpr HLV_CONTAINER_OID SESSION_ANSWER_LOGIN_NOTICE = 0x60056;
constexpr HLV_CONTAINER_OID SESSION_ANSWER_STATUS = 0x60044;
constexpr HLV_CONTAINER_OID SESSION_ANSWER_TRANSLATION = 0x70058;
constexpr HLV_CONTAINER_OID SESSION_ANSWER_COMPRESSED_EXTENSIONS = 0x7001A;
constexpr HLV_CONTAINER_OID SESSION_ANSWER_EXTENSION_FILTER = 0x7001B;
constexpr uint32_t SESSION_FLAG_HAS_CERTIFY_CODE = 0x80000;

// Copies the answer's texts, numbers (with their defaults), flag bits,
// project names, render queues and pools, plug-in and VM profile lists
// (the previous lists destroyed), and g_lastRenderServiceConnect. The
// certification code is taken only with its flag set. Null copies nothing.
void shellCopySessionAnswer(HLV_CONTAINER* answer);

// Takes id, name, type and preflight mark of the chosen lease; null empties
// the lease id and leaves the rest.
void shellCopySessionLease(HLV_CONTAINER* lease);

// What the translation step decides for a received translation text: the
// text is taken only when the stored digest (registry "LocaleSha1") exists
// and differs from the text's. `digest` is the text's digest either way.
struct ShellLocaleDecision {
  bool take = false;
  QString digest;  // 40 upper-case hexadecimal characters
};
ShellLocaleDecision shellLocaleDecision(const QString& text, const QString& localeName, const QString& stored);
