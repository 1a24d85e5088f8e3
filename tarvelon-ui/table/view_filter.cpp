/*
 * Each enabled term must let the row through: the owner's callback is asked first, and the
 * comparison by key type runs only when there is no callback or it leaves the term undecided.
 */
#include "tarvelon-ui/table/view_filter.h"

#include <QString>

namespace {

bool termMatchesByType(HLV_CONTAINER* row, const CViewFilterTerm& term) {
  switch (hlvContainerOidType(term.key)) {
    case HLV_TYPE_STRING:
      // An empty term value matches every row, since any text contains the empty one.
      return QString::fromUtf8(hlvContainerInternalGetStr(row, term.key))
          .toLower()
          .contains(term.value.toString().toLower());
    case HLV_TYPE_INT32:
      // The 32 bits read as unsigned are taken as signed: 0xFFFFFFFF equals a term of -1.
      return static_cast<int32_t>(hlvContainerInternalGetUint(row, term.key)) == term.value.toInt();
    case HLV_TYPE_UINT32:
      return hlvContainerInternalGetUint(row, term.key) == term.value.toUInt();
    case HLV_TYPE_UINT64:
      return hlvContainerGetUint64(row, term.key) == term.value.toULongLong();
    case HLV_TYPE_DOUBLE:
      return hlvContainerGetDouble(row, term.key) == term.value.toDouble();
    default:
      return false;
  }
}

}  // namespace

bool viewFilterRowShown(HLV_CONTAINER* row, const std::vector<CViewFilterTerm>& terms,
                        ViewFilterCallback callback, void* user) {
  for (const CViewFilterTerm& term : terms) {
    if (!term.enabled) continue;
    bool matched = false;
    if (!(callback && callback(&matched, row, term.key, term.value, user)))
      matched = termMatchesByType(row, term);
    if (!matched) return false;
  }
  return true;
}
