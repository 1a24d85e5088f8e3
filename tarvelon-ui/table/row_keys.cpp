#include "tarvelon-ui/table/row_keys.h"

#include <QtDebug>
#include <unordered_set>

#include "halvex/core/list.h"

CRowKey viewRowKey(HLV_CONTAINER* container, HLV_CONTAINER_OID uniqueKey) {
  switch (hlvContainerOidType(uniqueKey)) {
    case HLV_TYPE_STRING: {
      const char* text = hlvContainerInternalGetStr(container, uniqueKey);
      return std::string(text ? text : "");
    }
    case HLV_TYPE_INT32:
      return static_cast<int64_t>(static_cast<int32_t>(hlvContainerInternalGetUint(container, uniqueKey)));
    default:
      return static_cast<int64_t>(hlvContainerInternalGetUint(container, uniqueKey));
  }
}

bool viewRowKeyIs(HLV_CONTAINER* container, HLV_CONTAINER_OID uniqueKey, const CRowKey& key) {
  if (hlvContainerOidType(uniqueKey) != HLV_TYPE_STRING) return viewRowKey(container, uniqueKey) == key;
  const std::string* text = std::get_if<std::string>(&key);
  const char* value = hlvContainerInternalGetStr(container, uniqueKey);
  return text && *text == (value ? value : "");
}

bool viewKeyIsIndexed(HLV_CONTAINER_OID uniqueKey) {
  uint32_t type = hlvContainerOidType(uniqueKey);
  return type == HLV_TYPE_STRING || type == HLV_TYPE_UINT32 || type == HLV_TYPE_INT32;
}

size_t viewListRemoveDuplicates(HLV_LIST* list, HLV_CONTAINER_OID uniqueKey) {
  size_t removed = 0;
  std::unordered_set<CRowKey> seen;
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(list)) {
    seen.reserve(hlvListCountUnlocked(list));
    while (void* item = hlvListNext(list, &pos)) {
      auto* container = static_cast<HLV_CONTAINER*>(item);
      if (seen.insert(viewRowKey(container, uniqueKey)).second) continue;
      hlvListRemoveCurrent(list, &pos);
      hlvContainerFree(container);
      ++removed;
    }
    hlvListUnlock(list);
  }
  if (removed) qDebug("Duplicate List Items: %zu", removed);
  return removed;
}

std::vector<CRowMatch> viewListTakeMatches(HLV_LIST* list, HLV_CONTAINER_OID uniqueKey,
                                           CRowKeyMap& rows) {
  std::vector<CRowMatch> matches;
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(list)) return matches;
  matches.reserve(std::min(hlvListCountUnlocked(list), rows.size()));
  while (void* item = hlvListNext(list, &pos)) {
    auto* incoming = static_cast<HLV_CONTAINER*>(item);
    CRowKey key = viewRowKey(incoming, uniqueKey);
    auto found = rows.find(key);
    if (found == rows.end()) continue;
    HLV_CONTAINER* row = found->second;
    rows.erase(found);
    hlvListRemoveCurrent(list, &pos);
    matches.push_back({row, incoming, std::move(key)});
  }
  hlvListUnlock(list);
  return matches;
}
