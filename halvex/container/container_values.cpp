// Containers: setting and reading values, flag words, copies between
// containers.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "halvex/container/container_internal.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"

// An anonymous container has a null name, and a null must not reach the %s of the log calls, so it
// is shown as an empty text.
static const char* _nameOf(const HLV_CONTAINER* container) {
  return container->name ? container->name : "";
}

// Stores a number in a numeric slot (caller holds the lock).
static void _storeNumber(_HlvSlot* slot, uint64_t bits) {
  // The comparison has to come before the assignment, since it needs the old bits. Storing the
  // value already held adds no modified mark, while a first store into an unset slot adds one even
  // when the number is 0.
  if (!(slot->state & _HLV_SLOT_SET) || slot->v.u != bits) slot->state |= _HLV_SLOT_MODIFIED;
  slot->v.u = bits;
  slot->state |= _HLV_SLOT_SET;
}

// Clearing an unset slot changes nothing, so it isn't marked modified. The caller holds the
// container's lock.
static void _clearSlot(_HlvSlot* slot) {
  if (slot->state & _HLV_SLOT_SET) {
    _hlvSlotRelease(slot);
    slot->state |= _HLV_SLOT_MODIFIED;
  }
}

int _hlvContainerSetNumber(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, uint64_t value) {
  if (!_hlvContainerValid(container)) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  if (!slot) {
    hlvLogError("hlvContainerSet(): object 0x%X is not declared in '%s'\n", oid, _nameOf(container));
    return 0;
  }
  switch (slot->type) {
    case HLV_TYPE_DOUBLE: {
      // The number is taken as signed before it becomes a double: 0xFFFFFFFFFFFFFFFF is read as -1
      // and stored as the bits of -1.0. Beyond 2^53 in magnitude the conversion may round.
      double number = static_cast<double>(static_cast<int64_t>(value));
      uint64_t bits;
      std::memcpy(&bits, &number, sizeof bits);
      _storeNumber(slot, bits);
      return 1;
    }
    case HLV_TYPE_POINTER:
      _storeNumber(slot, value);
      return 1;
    case HLV_TYPE_BINARY:
    case HLV_TYPE_STRING:
    case HLV_TYPE_ARRAY:
      // A literal 0 (NULL) clears, as a null pointer does.
      if (value == 0) {
        _clearSlot(slot);
        return 1;
      }
      hlvLogError("hlvContainerSet(): object 0x%X of '%s' takes no number\n", oid, _nameOf(container));
      return 0;
    default:
      // Narrowing comes before the store, so that _storeNumber compares the new value with the old
      // one in the same form.
      _storeNumber(slot, _hlvContainerCutToType(slot->type, value));
      return 1;
  }
}

int _hlvContainerSetPointer(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const void* value) {
  if (!_hlvContainerValid(container)) return 0;
  // Arrays keep duplicates, made before the lock is taken so that a list
  // holding this very container cannot deadlock.
  HLV_LIST* copies = nullptr;
  // The type is taken from the id alone because the slot can't be looked up until the lock is
  // held. A null value makes no duplicate and ends up clearing the array; a failed duplication
  // leaves the container as it was.
  if (hlvContainerOidType(oid) == HLV_TYPE_ARRAY && value) {
    copies = _hlvContainerListDuplicate(static_cast<HLV_LIST*>(const_cast<void*>(value)));
    if (!copies) return 0;
  }
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  if (!slot) {
    // No slot owns the duplicate yet, so leaving here without destroying it would leak it.
    if (copies) hlvListDestroy(copies);
    hlvLogError("hlvContainerSet(): object 0x%X is not declared in '%s'\n", oid, _nameOf(container));
    return 0;
  }
  switch (slot->type) {
    case HLV_TYPE_STRING: {
      if (!value) {
        _clearSlot(slot);
        return 1;
      }
      const char* text = static_cast<const char*>(value);
      // The text must be zero-terminated. The length passed on leaves out the terminator.
      if (!_hlvSlotSetBytes(slot, text, std::strlen(text))) {
        hlvLogError("hlvContainerSet(): out of memory for 0x%X of '%s'\n", oid, _nameOf(container));
        return 0;
      }
      return 1;
    }
    case HLV_TYPE_POINTER:
      // The address itself is the value; nothing it points to is copied. A null is stored as a set
      // 0, unlike for texts and arrays, where null clears: hlvContainerIsSet then gives 1.
      _storeNumber(slot, reinterpret_cast<uintptr_t>(value));
      return 1;
    case HLV_TYPE_ARRAY:
      // The old list is released before its pointer is overwritten, then the slot takes over the
      // duplicate. With a null value there is no duplicate and the slot stays unset.
      _clearSlot(slot);
      if (copies) {
        slot->v.list = copies;
        slot->state |= _HLV_SLOT_SET | _HLV_SLOT_MODIFIED;
      }
      return 1;
    // A bare pointer carries no length, so null, meaning clear, is the one value accepted here.
    case HLV_TYPE_BINARY:
      if (!value) {
        _clearSlot(slot);
        return 1;
      }
      hlvLogError("hlvContainerSet(): binary object 0x%X of '%s' needs hlvContainerBinarySet\n", oid,
                  _nameOf(container));
      return 0;
    default:
      hlvLogError("hlvContainerSet(): object 0x%X of '%s' takes no pointer\n", oid, _nameOf(container));
      return 0;
  }
}

int hlvContainerSetDouble(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, double value) {
  if (!_hlvContainerValid(container)) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  if (!slot || slot->type != HLV_TYPE_DOUBLE) {
    hlvLogError("hlvContainerSetDouble(): 0x%X is no double object of '%s'\n", oid, _nameOf(container));
    return 0;
  }
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  _storeNumber(slot, bits);
  return 1;
}

int hlvContainerSetUint64(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, uint64_t value) {
  if (!_hlvContainerValid(container)) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  if (!slot || slot->type != HLV_TYPE_UINT64) {
    hlvLogError("hlvContainerSetUint64(): 0x%X is no 64-bit object of '%s'\n", oid, _nameOf(container));
    return 0;
  }
  _storeNumber(slot, value);
  return 1;
}

// ---------------------------------------------------------------------------
// Reading

uintptr_t hlvContainerGet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const char* file, int line) {
  if (!_hlvContainerValid(container)) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  if (!slot || !(slot->state & _HLV_SLOT_SET)) return 0;
  switch (slot->type) {
    case HLV_TYPE_BINARY:
    case HLV_TYPE_STRING: return reinterpret_cast<uintptr_t>(slot->v.bytes);
    case HLV_TYPE_ARRAY: return reinterpret_cast<uintptr_t>(slot->v.list);
    default: return static_cast<uintptr_t>(slot->v.u);
  }
}

// Hands out the slot's own text, and the lock is released on return. The pointer must not be used
// after the object is set again or cleared; hlvContainerGetText gives a copy instead.
const char* hlvContainerInternalGetStr(HLV_CONTAINER* container, HLV_CONTAINER_OID oid,
                                       const char* file, int line) {
  if (!_hlvContainerValid(container)) return nullptr;
  if (hlvContainerOidType(oid) != HLV_TYPE_STRING) {
    hlvLogError("Object type mismatch in hlvContainerInternalGetStr()!! Source:%s Lineno:%zu\n",
                file ? file : "", static_cast<size_t>(line));
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  if (!slot || !(slot->state & _HLV_SLOT_SET)) return nullptr;
  return slot->v.bytes;
}

std::string hlvContainerGetText(HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  if (!_hlvContainerValid(container) || hlvContainerOidType(oid) != HLV_TYPE_STRING) return {};
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  if (!slot || !(slot->state & _HLV_SLOT_SET) || !slot->v.bytes) return {};
  // The string is built while the lock is still held, so later changes to the slot don't affect
  // it. The copy ends at the first zero byte.
  return slot->v.bytes;
}

uint32_t hlvContainerInternalGetUint(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const char* file,
                                     int line) {
  if (!_hlvContainerValid(container)) return 0;
  // This relies on the order of the type numbers: whatever is numbered above HLV_TYPE_UINT8 is
  // refused. Renumbering or inserting types changes what this getter accepts.
  if (hlvContainerOidType(oid) > HLV_TYPE_UINT8) {
    hlvLogError("Object type mismatch in hlvContainerInternalGetUint()!! Source:%s Lineno:%zu\n",
                file ? file : "", static_cast<size_t>(line));
    return 0;
  }
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  if (!slot || !(slot->state & _HLV_SLOT_SET)) return 0;
  return static_cast<uint32_t>(slot->v.u);
}

// A wrong type gives 0 without a log entry, just like an unset object.
uint64_t hlvContainerGetUint64(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const char* file, int line) {
  if (!_hlvContainerValid(container) || hlvContainerOidType(oid) != HLV_TYPE_UINT64) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  return slot && (slot->state & _HLV_SLOT_SET) ? slot->v.u : 0;
}

double hlvContainerGetDouble(HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  if (!_hlvContainerValid(container) || hlvContainerOidType(oid) != HLV_TYPE_DOUBLE) return 0.0;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  // Reads through v.d the bits that _storeNumber wrote through v.u.
  return slot && (slot->state & _HLV_SLOT_SET) ? slot->v.d : 0.0;
}

int hlvContainerIsSet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  if (!_hlvContainerValid(container)) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  return slot && (slot->state & _HLV_SLOT_SET) ? 1 : 0;
}

// Succeeds for a declared object even if it was already unset; 0 means an invalid container or an
// undeclared id.
int hlvContainerClear(HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  if (!_hlvContainerValid(container)) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  if (!slot) return 0;
  _clearSlot(slot);
  return 1;
}

// Reads, adds and stores under one lock, so that concurrent steps are not lost. An unset object
// counts as 0 and becomes set.
static int _step(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, int64_t delta) {
  if (!_hlvContainerValid(container)) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  if (!slot || !_hlvTypeIsInteger(slot->type)) return 0;
  uint64_t current = (slot->state & _HLV_SLOT_SET) ? slot->v.u : 0;
  // The sum is modulo 2^64, so a delta of -1 is added as 2^64-1 and subtracts one: 5 becomes 4.
  // The result is then cut to the slot's type.
  _storeNumber(slot, _hlvContainerCutToType(slot->type, current + static_cast<uint64_t>(delta)));
  return 1;
}

int hlvContainerInc(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const char* file, int line) {
  return _step(container, oid, 1);
}

int hlvContainerDec(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const char* file, int line) {
  return _step(container, oid, -1);
}

// ---------------------------------------------------------------------------
// Flag words

static _HlvSlot* _flagWord(HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  return slot && slot->type == HLV_TYPE_UINT32 ? slot : nullptr;
}

static int _changeFlags(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, uint32_t bits, bool set) {
  if (!_hlvContainerValid(container)) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _flagWord(container, oid);
  if (!slot) return 0;
  uint32_t current = (slot->state & _HLV_SLOT_SET) ? static_cast<uint32_t>(slot->v.u) : 0;
  // With current 5 and bits 6, setting gives 7 and clearing gives 1.
  uint32_t next = set ? (current | bits) : (current & ~bits);
  // An unset word is stored even when the result is 0, so clearing flags in it leaves it set to 0.
  if (next != current || !(slot->state & _HLV_SLOT_SET)) _storeNumber(slot, next);
  return 1;
}

int hlvContainerFlagSet2(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, uint32_t bits) {
  return _changeFlags(container, oid, bits, true);
}

int hlvContainerFlagClear2(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, uint32_t bits) {
  return _changeFlags(container, oid, bits, false);
}

int hlvContainerFlagSetBool(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, uint32_t bits, int flag) {
  return _changeFlags(container, oid, bits, flag != 0);
}

int hlvContainerIsFlagSet2(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, uint32_t mask) {
  if (!_hlvContainerValid(container)) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _flagWord(container, oid);
  if (!slot || !(slot->state & _HLV_SLOT_SET)) return 0;
  // One common bit is enough: mask 6 matches a word of 4. A mask of 0 never matches.
  return (static_cast<uint32_t>(slot->v.u) & mask) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Copies between containers

// Whether two slots with the same id hold the same value (texts compared
// without regard to case).
static bool _sameValue(const _HlvSlot& a, const _HlvSlot& b) {
  bool aSet = a.state & _HLV_SLOT_SET, bSet = b.state & _HLV_SLOT_SET;
  if (aSet != bSet) return false;
  if (!aSet) return true;
  // Looking at one type is enough because the caller compares only slots with equal ids.
  switch (a.type) {
    case HLV_TYPE_STRING:
      // Equal bytes are the usual case; letters are folded only when they differ.
      if (a.length != b.length) return false;
      if (a.length && a.v.bytes && b.v.bytes && std::memcmp(a.v.bytes, b.v.bytes, a.length) == 0) return true;
      return _hlvTextEqualNoCase(a.v.bytes, b.v.bytes);
    case HLV_TYPE_BINARY:
      return a.length == b.length && std::memcmp(a.v.bytes, b.v.bytes, a.length) == 0;
    case HLV_TYPE_ARRAY:
      // Lists are compared by address, not by content, so two separate lists with equal entries
      // count as different.
      return a.v.list == b.v.list;
    default:
      // Doubles are compared by bits here: 0.0 and -0.0 differ, while identical NaN patterns are
      // equal.
      return a.v.u == b.v.u;
  }
}

// Pairs slots by position and copies those declared with the same id on both sides. A result of 0
// doesn't mean nothing was copied: with ids A, B in the destination and A, C in the source, A is
// copied, B stays and 0 is returned. Source and destination must differ, as one mutex can't be
// locked twice.
int hlvContainerCopy(HLV_CONTAINER* destination, HLV_CONTAINER* source) {
  if (!_hlvContainerValid(destination) || !_hlvContainerValid(source) || destination == source) return 0;
  // Both locks at once, in an order free of deadlock when two threads copy
  // the same pair in opposite directions.
  std::scoped_lock lock(destination->mutex, source->mutex);
  bool equal = destination->slotCount == source->slotCount;
  uint32_t count = std::min(destination->slotCount, source->slotCount);
  for (uint32_t i = 0; i < count; ++i) {
    _HlvSlot& to = destination->slots[i];
    const _HlvSlot& from = source->slots[i];
    bool toDeclared = to.state & _HLV_SLOT_DECLARED, fromDeclared = from.state & _HLV_SLOT_DECLARED;
    if (!toDeclared || !fromDeclared || to.oid != from.oid) {
      // A position undeclared on both sides is no difference.
      if (toDeclared || fromDeclared) equal = false;
      continue;
    }
    // An equal value is not rewritten and gets no modified mark. As texts are compared without
    // case, a destination "ABC" keeps its spelling when the source has "abc".
    if (_sameValue(to, from)) continue;
    if (!(from.state & _HLV_SLOT_SET)) {
      _clearSlot(&to);
    } else if (_hlvTypeHasBytes(from.type)) {
      // A failed copy makes the result 0, but the remaining slots are still processed.
      if (!_hlvSlotSetBytes(&to, from.v.bytes, from.length)) {
        equal = false;
        continue;
      }
      // _hlvSlotSetBytes receives just bytes and length, so the source's container and table marks
      // are added afterwards.
      to.state |= from.state & (_HLV_SLOT_CONTAINER | _HLV_SLOT_TABLE);
    } else if (from.type == HLV_TYPE_ARRAY) {
      HLV_LIST* copies = from.v.list ? _hlvContainerListDuplicate(from.v.list) : nullptr;
      _clearSlot(&to);
      to.v.list = copies;
      to.state |= _HLV_SLOT_SET | _HLV_SLOT_MODIFIED;
      continue;  // a fresh list never compares equal by pointer; it is a copy
    } else {
      _storeNumber(&to, from.v.u);
    }
  }
  for (uint32_t i = count; i < destination->slotCount; ++i)
    if (destination->slots[i].state & _HLV_SLOT_DECLARED) equal = false;
  for (uint32_t i = count; i < source->slotCount; ++i)
    if (source->slots[i].state & _HLV_SLOT_DECLARED) equal = false;
  return equal ? 1 : 0;
}

// Adds up the sizes of the values, without names or ids. Fixed-size numbers count even when unset,
// texts and binaries only when set and without a terminator. A pack record with the name "a.txt"
// and no inner name gives 5 + 8 + 0 = 13.
size_t hlvContainerSize(HLV_CONTAINER* container) {
  if (!_hlvContainerValid(container)) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  size_t total = 0;
  for (uint32_t i = 0; i < container->slotCount; ++i) {
    const _HlvSlot& slot = container->slots[i];
    if (!(slot.state & _HLV_SLOT_DECLARED)) continue;
    switch (slot.type) {
      case HLV_TYPE_INT16:
      case HLV_TYPE_UINT16: total += 2; break;
      case HLV_TYPE_INT8:
      case HLV_TYPE_UINT8: total += 1; break;
      case HLV_TYPE_BINARY:
      case HLV_TYPE_STRING: total += (slot.state & _HLV_SLOT_SET) ? slot.length : 0; break;
      case HLV_TYPE_DOUBLE:
      case HLV_TYPE_UINT64: total += 8; break;
      // Pointers and arrays are declared but add nothing to the total.
      case HLV_TYPE_POINTER:
      case HLV_TYPE_ARRAY: break;
      default: total += 4; break;
    }
  }
  return total;
}
