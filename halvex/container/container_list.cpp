// Container lists: creation, copies, lookups, sorting, list files and the
// owning holder CHlvContainerList.

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "halvex/container/container_internal.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"

void _hlvContainerListItemFree(void* item) {
  hlvContainerFree(static_cast<HLV_CONTAINER*>(item));
}

HLV_LIST* hlvContainerListCreate(const char* file, int line) {
  HLV_LIST* list = _hlvListCreate(_hlvContainerListItemFree, 0, file, line);
  if (!list) hlvLogError("hlvContainerListCreate(): no list (%s:%d)\n", file ? file : "?", line);
  return list;
}

void hlvContainerListDestroy(HLV_LIST* list, const char* file, int line) {
  if (list) hlvListDestroy(list);
}

// The containers of a list, in order, taken under its lock.
static std::vector<HLV_CONTAINER*> _snapshot(HLV_LIST* list) {
  std::vector<HLV_CONTAINER*> items;
  HLV_LIST_POS pos = nullptr;
  if (list && hlvListLock(list)) {
    items.reserve(hlvListCountUnlocked(list));
    while (void* item = hlvListNext(list, &pos)) items.push_back(static_cast<HLV_CONTAINER*>(item));
    hlvListUnlock(list);
  }
  return items;
}

HLV_LIST* hlvContainerListShallowCopy(HLV_LIST* list, const char* file, int line) {
  HLV_LIST* copy = _hlvListCreate(nullptr, 0, file, line);
  if (!copy) return nullptr;
  for (HLV_CONTAINER* container : _snapshot(list)) hlvListAdd(copy, container);
  return copy;
}

HLV_LIST* _hlvContainerListDuplicate(HLV_LIST* list) {
  HLV_LIST* copy = hlvContainerListCreate();
  if (!copy) return nullptr;
  HLV_LIST_POS pos = nullptr;
  bool ok = true;
  if (list && hlvListLock(list)) {
    while (void* item = hlvListNext(list, &pos)) {
      HLV_CONTAINER* dup = _hlvContainerDup(static_cast<HLV_CONTAINER*>(item));
      if (!dup) {
        ok = false;
        break;
      }
      hlvListAdd(copy, dup);
    }
    hlvListUnlock(list);
  }
  if (!ok) {
    hlvListDestroy(copy);
    return nullptr;
  }
  return copy;
}

size_t hlvContainerListCopy(HLV_LIST* target, HLV_LIST* source, int mode) {
  if (!target || !source || target == source) return 0;
  size_t count = 0;
  HLV_LIST_POS pos = nullptr;
  if (mode == HLV_LIST_COPY_MOVE) {
    std::vector<HLV_CONTAINER*> moved;
    if (hlvListLock(source)) {
      while (void* item = hlvListNext(source, &pos)) {
        hlvListRemoveCurrent(source, &pos);
        moved.push_back(static_cast<HLV_CONTAINER*>(item));
      }
      hlvListUnlock(source);
    }
    for (HLV_CONTAINER* container : moved) hlvListAdd(target, container);
    return moved.size();
  }
  for (HLV_CONTAINER* container : _snapshot(source)) {
    HLV_CONTAINER* item = mode == HLV_LIST_COPY_DUPLICATE ? _hlvContainerDup(container) : container;
    if (!item) continue;
    hlvListAdd(target, item);
    ++count;
  }
  return count;
}

// ---------------------------------------------------------------------------
// Lookups

template <typename Match>
static HLV_CONTAINER* _find(HLV_LIST* list, bool remove, Match match) {
  if (!list) return nullptr;
  HLV_CONTAINER* found = nullptr;
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(list)) {
    while (void* item = hlvListNext(list, &pos)) {
      auto* container = static_cast<HLV_CONTAINER*>(item);
      if (!match(container)) continue;
      found = container;
      if (remove) hlvListRemoveCurrent(list, &pos);
      break;
    }
    hlvListUnlock(list);
  }
  return found;
}

static bool _textMatches(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const char* text) {
  if (!_hlvContainerValid(container) || hlvContainerOidType(oid) != HLV_TYPE_STRING) return false;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  return slot && (slot->state & _HLV_SLOT_SET) && _hlvTextEqualNoCase(slot->v.bytes, text);
}

HLV_CONTAINER* hlvContainerListFindStr(HLV_LIST* list, HLV_CONTAINER_OID oid, const char* text, int remove) {
  if (!text) return nullptr;
  return _find(list, remove, [&](HLV_CONTAINER* c) { return _textMatches(c, oid, text); });
}

HLV_CONTAINER* hlvContainerListFindStr3(HLV_LIST* list, HLV_CONTAINER_OID oid1, const char* text1,
                                        HLV_CONTAINER_OID oid2, const char* text2,
                                        HLV_CONTAINER_OID oid3, const char* text3) {
  if (!text1 || !text2 || !text3) return nullptr;
  return _find(list, false, [&](HLV_CONTAINER* c) {
    return _textMatches(c, oid1, text1) && _textMatches(c, oid2, text2) && _textMatches(c, oid3, text3);
  });
}

// The value of an integer object, or false when it has none.
static bool _integer(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, uint64_t* value) {
  if (!_hlvContainerValid(container)) return false;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  if (!slot || !_hlvTypeIsInteger(slot->type) || !(slot->state & _HLV_SLOT_SET)) return false;
  *value = slot->v.u;
  return true;
}

HLV_CONTAINER* hlvContainerListFindUint(HLV_LIST* list, HLV_CONTAINER_OID oid, uint64_t value, int remove) {
  uint64_t wanted = _hlvContainerCutToType(hlvContainerOidType(oid), value);
  return _find(list, remove, [&](HLV_CONTAINER* c) {
    uint64_t v;
    return _integer(c, oid, &v) && v == wanted;
  });
}

int hlvContainerListHasStr(HLV_LIST* list, HLV_CONTAINER_OID oid, const char* text) {
  return hlvContainerListFindStr(list, oid, text, 0) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Sorting: the nodes are taken out under the lock, ordered and put back.

template <typename Less>
static void _sort(HLV_LIST* list, Less less) {
  if (!list) return;
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(list)) return;
  std::vector<HLV_CONTAINER*> items;
  items.reserve(hlvListCountUnlocked(list));
  while (void* item = hlvListNext(list, &pos)) {
    hlvListRemoveCurrent(list, &pos);
    items.push_back(static_cast<HLV_CONTAINER*>(item));
  }
  std::sort(items.begin(), items.end(), less);
  for (HLV_CONTAINER* container : items) hlvListAddUnlocked(list, container);
  hlvListUnlock(list);
}

void hlvContainerListSort(HLV_LIST* list, HLV_CONTAINER_COMPARE compare) {
  if (!compare) return;
  _sort(list, [&](HLV_CONTAINER* a, HLV_CONTAINER* b) { return compare(a, b) < 0; });
}

void hlvContainerListSortStr(HLV_LIST* list, HLV_CONTAINER_OID oid) {
  _sort(list, [&](HLV_CONTAINER* a, HLV_CONTAINER* b) {
    const char* ta = hlvContainerInternalGetStr(a, oid);
    const char* tb = hlvContainerInternalGetStr(b, oid);
    return _hlvTextCompareNoCase(ta, tb) < 0;
  });
}

void hlvContainerListSortUint(HLV_LIST* list, HLV_CONTAINER_OID oid, int descending) {
  _sort(list, [&](HLV_CONTAINER* a, HLV_CONTAINER* b) {
    uint64_t va = 0, vb = 0;
    _integer(a, oid, &va);
    _integer(b, oid, &vb);
    // Signed objects compare as signed numbers.
    bool isSigned = hlvContainerOidType(oid) <= HLV_TYPE_INT8 && (hlvContainerOidType(oid) % 2) == 0;
    bool less = isSigned ? static_cast<int64_t>(va) < static_cast<int64_t>(vb) : va < vb;
    bool greater = isSigned ? static_cast<int64_t>(va) > static_cast<int64_t>(vb) : va > vb;
    return descending ? greater : less;
  });
}

// ---------------------------------------------------------------------------
// List files

int hlvContainerListFileSave(HLV_LIST* list, const char* path) {
  if (!list || !path) return 0;
  std::string bytes;
  bool ok = true;
  HLV_LIST_POS pos = nullptr;
  std::lock_guard<std::mutex> fileLock(_hlvContainerFileLock());
  if (hlvListLock(list)) {
    while (void* item = hlvListNext(list, &pos)) {
      size_t length = 0;
      uint8_t* stream = hlvContainerStreamCreate(static_cast<HLV_CONTAINER*>(item), &length);
      if (!stream) {
        ok = false;
        continue;
      }
      uint32_t word = static_cast<uint32_t>(length);
      bytes.append(reinterpret_cast<const char*>(&word), 4);
      bytes.append(reinterpret_cast<const char*>(stream), length);
      hlvContainerStreamFree(stream);
    }
    ok = _hlvWriteWholeFile(path, bytes.data(), bytes.size()) && ok;
    hlvListUnlock(list);
  } else {
    ok = _hlvWriteWholeFile(path, "", 0);
  }
  if (!ok) hlvLogError("hlvContainerListFileSave(): '%s' not fully written\n", path);
  return ok ? 1 : 0;
}

HLV_LIST* _hlvContainerListFromFileBytes(const void* bytes, size_t size, HLV_CONTAINER_BUILDER builder,
                                         int* updated) {
  if (updated) *updated = 0;
  HLV_LIST* list = hlvContainerListCreate();
  if (!list) return nullptr;
  const auto* p = static_cast<const uint8_t*>(bytes);
  // One budget for the whole file: many small records must not each earn
  // a container's worth of slots.
  size_t slotBudget = _hlvStreamSlotBudget(size);
  size_t at = 0;
  while (at < size) {
    uint32_t length = 0;
    HLV_CONTAINER* container = nullptr;
    if (size - at >= 4) {
      std::memcpy(&length, p + at, 4);
      at += 4;
      if (length <= size - at) container = _hlvStreamDecodeShared(p + at, length, &slotBudget);
    }
    if (!container) {
      hlvLogError("hlvContainerListCreateFromFile(): bad record at byte %zu\n", at);
      hlvListDestroy(list);
      return nullptr;
    }
    at += length;
    if (builder) {
      bool differed = false;
      if (!_hlvContainerUpdateLayout(container, builder, &differed)) {
        hlvContainerFree(container);
        hlvListDestroy(list);
        return nullptr;
      }
      if (differed && updated) *updated = 1;
    }
    hlvListAdd(list, container);
  }
  return list;
}

static HLV_LIST* _loadListFile(const char* path, HLV_CONTAINER_BUILDER builder, int* updated) {
  if (updated) *updated = 0;
  if (!path) return nullptr;
  std::string bytes;
  {
    std::lock_guard<std::mutex> lock(_hlvContainerFileLock());
    if (!_hlvReadWholeFile(path, &bytes)) return nullptr;
  }
  HLV_LIST* list = _hlvContainerListFromFileBytes(bytes.data(), bytes.size(), builder, updated);
  if (!list) hlvLogError("hlvContainerListCreateFromFile(): '%s' is not a container list file\n", path);
  return list;
}

HLV_LIST* hlvContainerListCreateFromFile(const char* path) { return _loadListFile(path, nullptr, nullptr); }

HLV_LIST* hlvContainerListCreateFromFileUpdate(const char* path, HLV_CONTAINER_BUILDER builder, int* updated) {
  if (!builder) return nullptr;
  return _loadListFile(path, builder, updated);
}

// ---------------------------------------------------------------------------
// CHlvContainerList

CHlvContainerList::CHlvContainerList(HLV_LIST* list, bool take) {
  if (!list) return;
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(list)) return;
  containers_.reserve(hlvListCountUnlocked(list));
  while (void* item = hlvListNext(list, &pos)) {
    auto* container = static_cast<HLV_CONTAINER*>(item);
    if (take) {
      hlvListRemoveCurrent(list, &pos);
      containers_.push_back(container);
    } else if (HLV_CONTAINER* dup = _hlvContainerDup(container)) {
      containers_.push_back(dup);
    }
  }
  hlvListUnlock(list);
}

CHlvContainerList::~CHlvContainerList() { clear(); }

void CHlvContainerList::add(HLV_CONTAINER* container) {
  if (container) containers_.push_back(container);
}

HLV_CONTAINER* CHlvContainerList::release(size_t index) {
  if (index >= containers_.size()) return nullptr;
  HLV_CONTAINER* container = containers_[index];
  containers_.erase(containers_.begin() + static_cast<std::ptrdiff_t>(index));
  return container;
}

void CHlvContainerList::clear() {
  for (HLV_CONTAINER* container : containers_) hlvContainerFree(container);
  containers_.clear();
}
