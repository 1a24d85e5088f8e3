/*
 * Formats times and row texts for cells, and passes lists of rows to a table model or a visitor,
 * releasing the list or its lock afterwards.
 */
#include "kestrin/jobs/job_cells.h"

#include "tarvelon/layouts/requests.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/time_text.h"
#include "tarvelon-ui/table/table_model.h"

QString jobsTimeText(uint64_t seconds) {
  char text[HLV_TIME_TEXT_MIN];
  return QString::fromUtf8(hlvTimeText(seconds, text, sizeof text));
}

QString jobsDurationText(uint64_t seconds) {
  if (seconds == 0) return "-";
  char text[HLV_TIME_TEXT_MIN];
  return QString::fromUtf8(hlvDurationTextRange(0, seconds, text, sizeof text));
}

QString jobsTextOrDash(HLV_CONTAINER* row, HLV_CONTAINER_OID oid) {
  const char* text = hlvContainerInternalGetStr(row, oid);
  return text && *text ? QString::fromUtf8(text) : QStringLiteral("-");
}

bool jobsMergeAnswerTable(CTableViewModel* model, HLV_CONTAINER* answer) {
  HLV_LIST* rows = answer ? hlvContainerBinaryTableGet(answer, ZQV_REQUEST_IMAGE) : nullptr;
  // The rows are taken out first and destroyed separately below, so they must outlive the answer.
  hlvContainerFree(answer);
  if (!rows) return false;
  model->UpdateContainerList(rows);
  hlvContainerListDestroy(rows);
  return true;
}

void jobsForEachJob(HLV_LIST* list, const std::function<void(HLV_CONTAINER*)>& visit) {
  // A null list and one that cannot be locked both end without a visit, and the caller is not
  // told. The visitor must return normally, since the unlock is a plain call after the loop.
  if (!list || !hlvListLock(list)) return;
  HLV_LIST_POS cursor = nullptr;
  while (auto* job = static_cast<HLV_CONTAINER*>(hlvListNext(list, &cursor))) visit(job);
  hlvListUnlock(list);
}
