// The process-wide session state filled from the sign-in answer: the
// answer's objects, the chosen lease, and the translation the service sends.
// GUI thread; the writes hold g_sessionValuesLock (shell_values.h).
#pragma once

#include <QString>
#include <cstdint>

#include "halvex/container/container.h"
#include "tarvelon/layouts/requests.h"

// A bit of ZQV_LOGIN_ANSWER_FLAGS.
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
