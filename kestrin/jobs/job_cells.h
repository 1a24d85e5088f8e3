// Cell texts and table steps the job windows share. GUI thread.
#pragma once

#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>

#include "halvex/container/container.h"

class CTableViewModel;
struct HLV_LIST;

// The local date and time of seconds since 1970; "-" for 0.
QString jobsTimeText(uint64_t seconds);
// The duration of a number of seconds; "-" for 0.
QString jobsDurationText(uint64_t seconds);
// The number of an integer object of the row.
inline uint32_t jobsNumber(HLV_CONTAINER* row, HLV_CONTAINER_OID oid) {
  return hlvContainerInternalGetUint(row, oid);
}
// The text of a string object of the row; "-" when it is missing or empty.
QString jobsTextOrDash(HLV_CONTAINER* row, HLV_CONTAINER_OID oid);

// Merges the answer's table (0x60019) into the model by its key and frees
// the answer; false when there was no answer or the answer has no table.
bool jobsMergeAnswerTable(CTableViewModel* model, HLV_CONTAINER* answer);

// Calls `visit` for each container of the list, in order, under the list's
// lock (the visitor must not change the list).
void jobsForEachJob(HLV_LIST* list, const std::function<void(HLV_CONTAINER*)>& visit);
