// Containers: creation, declaration, layouts, duplicates and layout updates.

#include <algorithm>
#include <cstdlib>
#include <new>
#include <string>
#include <unordered_set>

#include "halvex/container/container_internal.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"

// Makes, declares, copies and re-lays out containers, which are arrays of typed slots guarded by
// one mutex each. The create calls meet in _createNamed, which allocates zeroed slots and
// registers the container with the tracker, and the declare calls meet in _declareLocked, which
// expects the lock to be held. A slot's bytes sit either in their own heap block, marked
// _HLV_SLOT_HEAP, or in an arena block that is freed only with the container that holds it.
// Duplicates pack their bytes into one arena, while a layout update moves values into a freshly
// built container and then swaps the slot arrays, so the caller's handle stays the same.
char _hlvEmptyBytes[1] = {0};

// ---------------------------------------------------------------------------
// Small shared helpers

uint64_t _hlvContainerCutToType(uint32_t type, uint64_t value) {
  // Signed types are cut and then sign-extended to 64 bits, unsigned ones zero-extended. The value
  // 0x1FF becomes 0xFF for UINT8, but all ones (-1) for INT8. Types without a case keep all 64
  // bits.
  switch (type) {
    case HLV_TYPE_INT32: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(value)));
    case HLV_TYPE_UINT32: return static_cast<uint32_t>(value);
    case HLV_TYPE_INT16: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int16_t>(value)));
    case HLV_TYPE_UINT16: return static_cast<uint16_t>(value);
    case HLV_TYPE_INT8: return static_cast<uint64_t>(static_cast<int64_t>(static_cast<int8_t>(value)));
    case HLV_TYPE_UINT8: return static_cast<uint8_t>(value);
    default: return value;
  }
}

// Folds ASCII letters only, whatever the locale; the bytes of multi-byte UTF-8 characters pass
// unchanged.
static inline unsigned char _fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

int _hlvTextCompareNoCase(const char* first, const char* second) {
  // Null sorts before every text, the empty one included, and two nulls are equal. So
  // _hlvTextEqualNoCase tells null from "".
  if (first == second) return 0;
  if (!first) return -1;
  if (!second) return 1;
  const unsigned char* a = reinterpret_cast<const unsigned char*>(first);
  const unsigned char* b = reinterpret_cast<const unsigned char*>(second);
  // Testing only the first text for its end is enough: if the second ends earlier, its zero
  // differs from a nonzero byte and stops the loop. "ABC" against "abd" stops at the third byte
  // and gives 'c' - 'd' = -1.
  while (*a && _fold(*a) == _fold(*b)) {
    ++a;
    ++b;
  }
  return static_cast<int>(_fold(*a)) - static_cast<int>(_fold(*b));
}

bool _hlvTextEqualNoCase(const char* first, const char* second) {
  return _hlvTextCompareNoCase(first, second) == 0;
}

const char* _hlvContainerInternName(const char* name) {
  if (!name) return nullptr;
  // Layout names and object names are a small, fixed vocabulary: interning
  // them keeps declarations cheap to copy and their texts valid for good.
  static std::mutex mutex;
  // Allocated once and not destroyed, so interned names can still be read while static objects are
  // torn down at exit.
  static auto* names = new std::unordered_set<std::string>();
  std::lock_guard<std::mutex> lock(mutex);
  // The set keeps its strings in nodes that do not move when it grows, so the returned pointer
  // stays good. Equal texts give the same pointer.
  return names->emplace(name).first->c_str();
}

// Read on every use (a mutex and a number parse, small beside any stream) so
// that tests and operators can change them in a running process.
size_t _hlvContainerStreamLimit() {
  int64_t value = hlvSettingInt(HLV_SETTING_CONTAINER_STREAM_LIMIT);
  // A value outside the range selects the maximum, not the nearest bound: a setting of 8 gives
  // 0xFFFFFFFF, not 16. Sixteen bytes is the smallest stream, a 12-byte header and a 4-byte end
  // marker.
  if (value < 16 || value > 0xFFFFFFFFll) value = 0xFFFFFFFFll;
  return static_cast<size_t>(value);
}

uint32_t _hlvContainerNestingLimit() {
  int64_t value = hlvSettingInt(HLV_SETTING_CONTAINER_NESTING_LIMIT);
  // Clamped to the nearest bound here, unlike the stream limit: 0 gives 1 and 1000 gives 256.
  if (value < 1) value = 1;
  if (value > 256) value = 256;
  return static_cast<uint32_t>(value);
}

// ---------------------------------------------------------------------------
// Pieces of a container

char* _hlvContainerArenaAlloc(HLV_CONTAINER* container, size_t size) {
  // One block holds the link header and the payload right behind it. The payload is not zeroed,
  // and it cannot be freed on its own: _hlvContainerDestroy frees the whole chain.
  auto* arena = static_cast<_HlvArena*>(std::malloc(sizeof(_HlvArena) + size));
  if (!arena) return nullptr;
  arena->next = container->arena;
  container->arena = arena;
  return reinterpret_cast<char*>(arena + 1);
}

void _hlvContainerArenaMerge(HLV_CONTAINER* into, HLV_CONTAINER* from) {
  if (!from->arena) return;
  // Finds the tail of the source chain and hangs the other chain behind it. No block moves, so
  // slots that point into either arena stay valid; the source ends up with none, so destroying it
  // cannot free them.
  _HlvArena* last = from->arena;
  while (last->next) last = last->next;
  last->next = into->arena;
  into->arena = from->arena;
  from->arena = nullptr;
}

void _hlvSlotRelease(_HlvSlot* slot) {
  // The type decides how the value is freed, so this must run before a slot's type is changed.
  // Bytes without _HLV_SLOT_HEAP belong to an arena or are the shared empty byte and must not be
  // freed here.
  if (slot->type == HLV_TYPE_ARRAY) {
    if (slot->v.list) hlvListDestroy(slot->v.list);
  } else if ((slot->state & _HLV_SLOT_HEAP) && slot->v.bytes) {
    std::free(slot->v.bytes);
  }
  slot->v.u = 0;
  slot->length = 0;
  // The declaration and the modified mark survive; a caller that wants a blank slot has to reset
  // the state itself.
  slot->state &= static_cast<uint8_t>(~(_HLV_SLOT_SET | _HLV_SLOT_HEAP | _HLV_SLOT_CONTAINER |
                                        _HLV_SLOT_TABLE));
}

bool _hlvSlotSetBytes(_HlvSlot* slot, const void* bytes, size_t length) {
  // The length 0xFFFFFFFF is kept out because the stream uses it to mark an unset object.
  if (length > 0xFFFFFFFEu) return false;
  bool wasSet = slot->state & _HLV_SLOT_SET;
  // Storing the same bytes again does not mark the slot modified. The container and table marks
  // still go, since the value now counts as plain bytes.
  if (wasSet && slot->length == length && (length == 0 || std::memcmp(slot->v.bytes, bytes, length) == 0)) {
    slot->state &= static_cast<uint8_t>(~(_HLV_SLOT_CONTAINER | _HLV_SLOT_TABLE));
    return true;
  }
  // An empty value points at the shared zero byte, so it reads as "" and remains distinct from an
  // unset slot. It gets no heap mark, which keeps _hlvSlotRelease from freeing a static.
  char* copy = _hlvEmptyBytes;
  if (length > 0) {
    // The extra byte holds a terminating zero that length does not count; _copySlots relies on it
    // when it copies length + 1 bytes.
    copy = static_cast<char*>(std::malloc(length + 1));
    if (!copy) return false;
    std::memcpy(copy, bytes, length);
    copy[length] = 0;
  }
  // The old value goes only after the copy is made. The input may therefore point into this slot's
  // own bytes, and a failed allocation leaves the old value in place.
  _hlvSlotRelease(slot);
  slot->v.bytes = copy;
  slot->length = static_cast<uint32_t>(length);
  slot->state |= _HLV_SLOT_SET | _HLV_SLOT_MODIFIED;
  if (length > 0) slot->state |= _HLV_SLOT_HEAP;
  return true;
}

HLV_CONTAINER* _hlvContainerAllocate(uint32_t count, const char* name, const char* file, int line) {
  if (count == 0 || count > HLV_CONTAINER_MAX_SLOTS) return nullptr;
  // Zeroed memory is what makes every slot start undeclared and unset.
  auto* slots = static_cast<_HlvSlot*>(std::calloc(count, sizeof(_HlvSlot)));
  if (!slots) return nullptr;
  auto* container = new (std::nothrow) HLV_CONTAINER();
  if (!container) {
    std::free(slots);
    return nullptr;
  }
  container->slotCount = count;
  container->slots = slots;
  // Only the pointer is kept, so the name must be interned or static. The container is not yet
  // known to the tracker; callers register it once it is complete.
  container->name = name;
  container->file = file;
  container->line = line;
  return container;
}

void _hlvContainerDestroy(HLV_CONTAINER* container) {
  for (uint32_t i = 0; i < container->slotCount; ++i) {
    _HlvSlot* slot = &container->slots[i];
    // Takes no lock, so no other thread may still be using the container. Slots go first because
    // their heap blocks and lists are reachable only through the slot array.
    if (slot->state & _HLV_SLOT_SET) _hlvSlotRelease(slot);
  }
  std::free(container->slots);
  for (_HlvArena* arena = container->arena; arena;) {
    _HlvArena* next = arena->next;
    std::free(arena);
    arena = next;
  }
  container->magic = _HLV_CONTAINER_DEAD;
  delete container;
}

// ---------------------------------------------------------------------------
// Creation and declaration

static HLV_CONTAINER* _createNamed(const char* internedName, uint32_t count, const char* file,
                                   int line) {
  HLV_CONTAINER* container = _hlvContainerAllocate(count, internedName, file, line);
  if (!container) {
    hlvLogError("hlvContainerCreate(): cannot make a container of %u objects (%s:%d)\n", count,
                file ? file : "?", line);
    return nullptr;
  }
  _hlvContainerTrackCreate(container);
  return container;
}

HLV_CONTAINER* hlvContainerCreate(uint32_t count, const char* file, int line) {
  return _createNamed(nullptr, count, file, line);
}

HLV_CONTAINER* hlvContainerCreateName(const char* layoutName, uint32_t count, const char* file,
                                      int line) {
  if (!layoutName) {
    hlvLogError("hlvContainerCreateName(): no layout name (%s:%d)\n", file ? file : "?", line);
    return nullptr;
  }
  // Checked before the name is interned, because interned names are never released and a refused
  // call should not add one.
  if (count == 0 || count > HLV_CONTAINER_MAX_SLOTS) {
    hlvLogError("hlvContainerCreateName(): '%s' cannot have %u objects (%s:%d)\n", layoutName,
                count, file ? file : "?", line);
    return nullptr;
  }
  return _createNamed(_hlvContainerInternName(layoutName), count, file, line);
}

// Caller holds the lock; name already interned or static.
static int _declareLocked(HLV_CONTAINER* container, const char* name, uint32_t flags,
                          HLV_CONTAINER_OID oid) {
  uint32_t type = hlvContainerOidType(oid);
  uint32_t index = hlvContainerOidIndex(oid);
  // In a container of 4 slots, 0x10004 is refused for its slot and 0xC0000 for its type, 12.
  if (type > HLV_TYPE_LAST || index >= container->slotCount) return 0;
  _HlvSlot* slot = &container->slots[index];
  // The whole id is compared, type included: redeclaring 0x70005 as 0x10005 drops the text. The
  // release has to come before the type is overwritten below, or the old value would be freed by
  // the wrong rule.
  if ((slot->state & _HLV_SLOT_DECLARED) && slot->oid != oid) {
    _hlvSlotRelease(slot);
    slot->state = 0;
  }
  slot->oid = oid;
  slot->type = static_cast<uint8_t>(type);
  // Added to the state rather than assigned, so redeclaring the same id keeps the value and its
  // marks.
  slot->state |= _HLV_SLOT_DECLARED;
  slot->flags = flags;
  slot->name = name;
  return 1;
}

int hlvContainerDeclare(HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  if (!_hlvContainerValid(container)) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  // Redeclaring a named object this way keeps its value but wipes its name and flags.
  int done = _declareLocked(container, nullptr, 0, oid);
  if (!done)
    hlvLogError("hlvContainerDeclare(): object 0x%X does not fit '%s' (%u objects)\n", oid,
                container->name ? container->name : "", container->slotCount);
  return done;
}

int hlvContainerDeclareName(HLV_CONTAINER* container, const char* name, uint32_t flags,
                            HLV_CONTAINER_OID oid) {
  if (!_hlvContainerValid(container)) return 0;
  // Interned before the container is locked, so the two mutexes are not held together.
  const char* interned = _hlvContainerInternName(name);
  std::lock_guard<std::mutex> lock(container->mutex);
  int done = _declareLocked(container, interned, flags, oid);
  if (!done)
    hlvLogError("hlvContainerDeclareName(): object '%s' 0x%X does not fit '%s' (%u objects)\n",
                name ? name : "", oid, container->name ? container->name : "",
                container->slotCount);
  return done;
}

size_t hlvContainerDeclareFields(HLV_CONTAINER* container, const HLV_CONTAINER_FIELD* fields,
                                 size_t count) {
  if (!_hlvContainerValid(container) || !fields) return 0;
  // One lock covers the whole table, so other threads never see it half declared. Name pointers
  // are stored as they are, without interning.
  std::lock_guard<std::mutex> lock(container->mutex);
  for (size_t i = 0; i < count; ++i) {
    if (!_declareLocked(container, fields[i].name, fields[i].flags, fields[i].oid)) {
      hlvLogError("hlvContainerDeclareFields(): field %zu (0x%X) does not fit '%s'\n", i,
                  fields[i].oid, container->name ? container->name : "");
      // Fields before the refused one stay declared. The result is then less than count, which is
      // how hlvContainerCreateLayout notices the failure.
      return i;
    }
  }
  return count;
}

HLV_CONTAINER* hlvContainerCreateLayout(const HLV_CONTAINER_LAYOUT* layout, const char* file,
                                        int line) {
  if (!layout || (!layout->fields && layout->fieldCount > 0)) return nullptr;
  uint32_t count = layout->slotCount;
  // The count follows the highest slot, not the number of fields: fields at slots 0 and 5 give 6
  // slots. With no fields it stays 0 and creation is refused.
  if (count == 0) {
    for (size_t i = 0; i < layout->fieldCount; ++i)
      count = std::max(count, hlvContainerOidIndex(layout->fields[i].oid) + 1);
  }
  HLV_CONTAINER* container = _createNamed(layout->name, count, file, line);
  if (!container) return nullptr;
  if (hlvContainerDeclareFields(container, layout->fields, layout->fieldCount) !=
      layout->fieldCount) {
    // The container is already tracked by now, so it has to go through hlvContainerFree rather
    // than _hlvContainerDestroy.
    hlvContainerFree(container, file, line);
    return nullptr;
  }
  return container;
}

// ---------------------------------------------------------------------------
// Duplicates

// Copies the slots of source into the fresh container copy (same slot
// count); texts and bytes go to one arena.
static bool _copySlots(HLV_CONTAINER* copy, HLV_CONTAINER* source) {
  // The first pass sums the bytes with one terminator each, so "abc" and "hi" need 4 + 3 = 7. The
  // second pass must pick the same slots, or the arena would be overrun.
  size_t bytes = 0;
  for (uint32_t i = 0; i < source->slotCount; ++i) {
    const _HlvSlot& slot = source->slots[i];
    if ((slot.state & _HLV_SLOT_SET) && _hlvTypeHasBytes(slot.type) && slot.length > 0)
      bytes += slot.length + 1;
  }
  char* arena = bytes ? _hlvContainerArenaAlloc(copy, bytes) : nullptr;
  if (bytes && !arena) return false;
  for (uint32_t i = 0; i < source->slotCount; ++i) {
    const _HlvSlot& from = source->slots[i];
    _HlvSlot& to = copy->slots[i];
    to = from;
    // After the plain struct copy both slots point at the same bytes. Clearing the heap mark keeps
    // the copy from ever freeing the source's block.
    to.state &= static_cast<uint8_t>(~_HLV_SLOT_HEAP);
    if (!(from.state & _HLV_SLOT_SET)) continue;
    if (_hlvTypeHasBytes(from.type) && from.length > 0) {
      std::memcpy(arena, from.v.bytes, from.length + 1);
      to.v.bytes = arena;
      arena += from.length + 1;
    } else if (from.type == HLV_TYPE_ARRAY) {
      to.v.list = from.v.list ? _hlvContainerListDuplicate(from.v.list) : nullptr;
      if (from.v.list && !to.v.list) {
        // The slot is marked unset so that destroying the half-made copy skips it. Later slots are
        // still zeroed, so they are skipped too.
        to.state &= static_cast<uint8_t>(~_HLV_SLOT_SET);
        return false;
      }
    }
  }
  return true;
}

HLV_CONTAINER* _hlvContainerDup(HLV_CONTAINER* container, const char* file, int line) {
  if (!_hlvContainerValid(container)) return nullptr;
  std::lock_guard<std::mutex> lock(container->mutex);
  HLV_CONTAINER* copy = _hlvContainerAllocate(container->slotCount, container->name, file, line);
  if (!copy || !_copySlots(copy, container)) {
    // Destroyed directly, because the copy has not been registered with the tracker.
    if (copy) _hlvContainerDestroy(copy);
    hlvLogError("_hlvContainerDup(): cannot copy '%s' (%s:%d)\n",
                container->name ? container->name : "", file ? file : "?", line);
    return nullptr;
  }
  _hlvContainerTrackCreate(copy);
  return copy;
}

// ---------------------------------------------------------------------------
// Layouts

const char* hlvContainerLayoutOidName(HLV_CONTAINER_OID oid, HLV_CONTAINER_BUILDER builder) {
  if (!builder) return nullptr;
  HLV_CONTAINER* layout = builder();
  if (!_hlvContainerValid(layout)) return nullptr;
  const char* name = nullptr;
  {
    std::lock_guard<std::mutex> lock(layout->mutex);
    if (_HlvSlot* slot = _hlvContainerSlot(layout, oid)) name = slot->name;
  }
  // The name outlives the layout container because it is interned or comes from a static table.
  hlvContainerFree(layout);
  return name;
}

int _hlvContainerUpdateLayout(HLV_CONTAINER* container, HLV_CONTAINER_BUILDER builder,
                              bool* differed) {
  if (differed) *differed = false;
  if (!_hlvContainerValid(container) || !builder) return 0;
  HLV_CONTAINER* fresh = builder();
  if (!_hlvContainerValid(fresh)) return 0;
  // Locking one container's mutex twice below would be undefined, so a builder that returns the
  // same container ends here.
  if (fresh == container) return 1;
  {
    // Takes both mutexes without risk of deadlock, whatever order another thread uses.
    std::scoped_lock lock(container->mutex, fresh->mutex);
    bool changed = fresh->slotCount != container->slotCount;
    for (uint32_t i = 0; i < fresh->slotCount; ++i) {
      _HlvSlot& to = fresh->slots[i];
      _HlvSlot* from = i < container->slotCount ? &container->slots[i] : nullptr;
      // Compares declarations only; a change of names or flags alone does not count as a
      // difference.
      bool sameDeclared = from && (from->state & _HLV_SLOT_DECLARED) == (to.state & _HLV_SLOT_DECLARED) &&
                          (!(to.state & _HLV_SLOT_DECLARED) || from->oid == to.oid);
      if (!sameDeclared) changed = true;
      if (!(to.state & _HLV_SLOT_DECLARED) || !from || !(from->state & _HLV_SLOT_DECLARED) ||
          from->oid != to.oid)
        continue;
      // The value moves over whole: ownership of heap blocks and lists goes
      // with it, arena bytes stay valid because the arenas move too.
      if (to.state & _HLV_SLOT_SET) _hlvSlotRelease(&to);
      to.v = from->v;
      to.length = from->length;
      // The modified mark travels with the value. Reducing the old slot to its declared bit below
      // leaves a single owner, so freeing the old slots cannot release the moved value.
      to.state = static_cast<uint8_t>((to.state & _HLV_SLOT_DECLARED) |
                                      (from->state & ~_HLV_SLOT_DECLARED));
      from->v.u = 0;
      from->length = 0;
      from->state &= static_cast<uint8_t>(_HLV_SLOT_DECLARED);
    }
    if (!changed) {
      for (uint32_t i = fresh->slotCount; i < container->slotCount; ++i)
        if (container->slots[i].state & _HLV_SLOT_DECLARED) changed = true;
    }
    // Afterwards fresh holds the old slots with the values that found no match, and they are
    // released with it. If 0x70000 and 0x10001 were set and the new layout has 0x70000 and
    // 0xA0001, the text is kept, the number is dropped and slot 1 starts unset.
    std::swap(container->slots, fresh->slots);
    std::swap(container->slotCount, fresh->slotCount);
    std::swap(container->name, fresh->name);
    _hlvContainerArenaMerge(container, fresh);
    if (differed) *differed = changed;
  }
  // Called outside the block above, because the container and its mutex may be destroyed while
  // this thread would still hold the lock.
  hlvContainerFree(fresh);
  return 1;
}

int hlvContainerUpdateConInPlace(HLV_CONTAINER* container, HLV_CONTAINER_BUILDER builder) {
  return _hlvContainerUpdateLayout(container, builder, nullptr);
}

// ---------------------------------------------------------------------------
// Introspection

const char* hlvContainerName(HLV_CONTAINER* container) {
  if (!_hlvContainerValid(container)) return nullptr;
  std::lock_guard<std::mutex> lock(container->mutex);
  return container->name;
}

uint32_t hlvContainerSlotCount(HLV_CONTAINER* container) {
  if (!_hlvContainerValid(container)) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  return container->slotCount;
}

int hlvContainerSlotInfo(HLV_CONTAINER* container, uint32_t index, HLV_CONTAINER_SLOT_INFO* info) {
  if (!_hlvContainerValid(container) || !info) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  if (index >= container->slotCount) return 0;
  const _HlvSlot& slot = container->slots[index];
  bool declared = slot.state & _HLV_SLOT_DECLARED;
  // An undeclared slot reports id 0, which is also the valid id of an INT32 in slot 0, so callers
  // must look at declared.
  info->oid = declared ? slot.oid : 0;
  info->name = declared ? slot.name : nullptr;
  info->flags = declared ? slot.flags : 0;
  info->declared = declared;
  info->set = (slot.state & _HLV_SLOT_SET) != 0;
  info->modified = (slot.state & _HLV_SLOT_MODIFIED) != 0;
  return 1;
}

int hlvContainerIsModified(HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  if (!_hlvContainerValid(container)) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  return slot && (slot->state & _HLV_SLOT_MODIFIED) ? 1 : 0;
}

void hlvContainerModifiedClear(HLV_CONTAINER* container) {
  if (!_hlvContainerValid(container)) return;
  std::lock_guard<std::mutex> lock(container->mutex);
  // Values and set marks stay; only later changes will show as modified.
  for (uint32_t i = 0; i < container->slotCount; ++i)
    container->slots[i].state &= static_cast<uint8_t>(~_HLV_SLOT_MODIFIED);
}
