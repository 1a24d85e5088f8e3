// Inside the container module: the record layout in memory and the helpers
// the module's files share. Not for use outside halvex/container (tests
// aside).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "halvex/container/container.h"

// Slot state bits.
enum : uint8_t {
  _HLV_SLOT_DECLARED = 0x01,
  _HLV_SLOT_SET = 0x02,
  _HLV_SLOT_MODIFIED = 0x04,
  _HLV_SLOT_HEAP = 0x08,       // v.bytes is a block of its own (else an arena or static)
  _HLV_SLOT_CONTAINER = 0x10,  // a binary object that holds a nested container
  _HLV_SLOT_TABLE = 0x20,      // a binary object that holds a container table
};

// One object. Texts and bytes are always followed by a zero byte, so a text
// can be handed out as a C string.
struct _HlvSlot {
  HLV_CONTAINER_OID oid;
  uint8_t type;
  uint8_t state;
  uint16_t reserved;
  uint32_t flags;   // declaration flags
  uint32_t length;  // bytes of a text or binary object
  const char* name;
  union {
    int64_t i;
    uint64_t u;
    double d;
    void* p;
    char* bytes;
    HLV_LIST* list;
  } v;
};

// Blocks that hold the texts and bytes of many slots at once (a decoded
// stream, a duplicate); chained so that two containers' arenas can merge.
struct _HlvArena {
  _HlvArena* next;
  // data follows
};

constexpr uint32_t _HLV_CONTAINER_MAGIC = 0x484C5643;  // "HLVC"
constexpr uint32_t _HLV_CONTAINER_DEAD = 0xDEADC0DE;

struct HLV_CONTAINER {
  uint32_t magic = _HLV_CONTAINER_MAGIC;
  uint32_t slotCount = 0;
  std::mutex mutex;
  const char* name = nullptr;  // interned or from a static layout table
  _HlvSlot* slots = nullptr;
  _HlvArena* arena = nullptr;
  const char* file = nullptr;
  int line = 0;
  bool tracked = false;  // made while the tracker was on
};

inline bool _hlvContainerValid(const HLV_CONTAINER* container) {
  return container != nullptr && container->magic == _HLV_CONTAINER_MAGIC;
}

// The slot declared with exactly this id, or null (caller holds the lock).
inline _HlvSlot* _hlvContainerSlot(HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  uint32_t index = oid & 0xFFFF;
  if (index >= container->slotCount) return nullptr;
  _HlvSlot* slot = &container->slots[index];
  if (!(slot->state & _HLV_SLOT_DECLARED) || slot->oid != oid) return nullptr;
  return slot;
}

inline bool _hlvTypeIsInteger(uint32_t type) {
  return type <= HLV_TYPE_UINT8 || type == HLV_TYPE_UINT64;
}
inline bool _hlvTypeHasBytes(uint32_t type) {
  return type == HLV_TYPE_BINARY || type == HLV_TYPE_STRING;
}

// Cut a number to the width of an integer type (signed types sign-extended).
uint64_t _hlvContainerCutToType(uint32_t type, uint64_t value);

// The static empty text that set, empty objects point at.
extern char _hlvEmptyBytes[1];

// Allocation and release of a container's pieces (no tracking, no queue).
HLV_CONTAINER* _hlvContainerAllocate(uint32_t count, const char* name, const char* file, int line);
void _hlvContainerDestroy(HLV_CONTAINER* container);
// Releases a slot's value (text, bytes, array) and marks it unset; keeps the
// declaration. Caller holds the lock.
void _hlvSlotRelease(_HlvSlot* slot);
// Stores a copy of bytes (a zero byte appended) in the slot; false when
// memory runs out. Marks modified when the value changed.
bool _hlvSlotSetBytes(_HlvSlot* slot, const void* bytes, size_t length);
// A block of size bytes chained into the container's arenas.
char* _hlvContainerArenaAlloc(HLV_CONTAINER* container, size_t size);
// Moves the arenas of from onto into.
void _hlvContainerArenaMerge(HLV_CONTAINER* into, HLV_CONTAINER* from);

// An interned copy of a name, valid for the life of the process.
const char* _hlvContainerInternName(const char* name);

// ASCII letter case folded comparison of two texts (null equals only null).
bool _hlvTextEqualNoCase(const char* first, const char* second);
int _hlvTextCompareNoCase(const char* first, const char* second);

// Settings read once.
size_t _hlvContainerStreamLimit();
uint32_t _hlvContainerNestingLimit();

// Streams. Encode: the stream of a locked container into a new buffer made
// by _hlvMalloc with the caller's file and line. Decode: a new container,
// null (logged) for invalid bytes; the stream's total length must be at most
// length, or exactly length when exact is set.
uint8_t* _hlvStreamEncodeLocked(HLV_CONTAINER* container, size_t* length, const char* file,
                                int line);
HLV_CONTAINER* _hlvStreamDecode(const void* bytes, size_t length, bool exact, const char* name,
                                const char* file, int line);
// Slots that length input bytes may make, whatever their streams announce.
size_t _hlvStreamSlotBudget(size_t length);
// Decodes a stream of exactly length bytes that is one of several sharing a
// budget (the records of one file): the slots it makes are taken off
// *slotBudget, and it is refused when they would not fit.
HLV_CONTAINER* _hlvStreamDecodeShared(const void* bytes, size_t length, size_t* slotBudget);
// List streams of a list (locks the list and each container).
uint8_t* _hlvListStreamEncode(HLV_LIST* list, size_t* length);
HLV_LIST* _hlvListStreamDecode(const void* bytes, size_t length);
// The items of a list stream in place, each checked as _hlvListStreamDecode
// checks it (see hlvContainerBinaryTableView); false and no items when it
// would not decode.
bool _hlvListStreamView(const void* bytes, size_t length, const HLV_CONTAINER_OID* texts, size_t textCount,
                        std::vector<HLV_TABLE_ITEM>* items);

// The library's file lock: container files are never written and read at
// the same moment.
std::mutex& _hlvContainerFileLock();
// Whole-file helpers (caller holds the file lock). Read: false when the file
// cannot be opened or read. Write: created or truncated, mode 0600.
bool _hlvReadWholeFile(const char* path, std::string* bytes);
bool _hlvWriteWholeFile(const char* path, const void* bytes, size_t length);

// Duplicates of the containers of a list, as a new container list; null on failure.
HLV_LIST* _hlvContainerListDuplicate(HLV_LIST* list);
// A container list from the bytes of a container list file (see
// container_list.h), each record brought to the builder's layout when one is
// given; null when any record is bad.
HLV_LIST* _hlvContainerListFromFileBytes(const void* bytes, size_t size, HLV_CONTAINER_BUILDER builder,
                                         int* updated);
// Item-free function of container lists.
void _hlvContainerListItemFree(void* item);

// Brings the container to the builder's layout; *differed tells whether the
// layouts' ids or slot counts were not the same.
int _hlvContainerUpdateLayout(HLV_CONTAINER* container, HLV_CONTAINER_BUILDER builder,
                              bool* differed);

// The tracker's note of a new container (a no-op while the tracker is off).
void _hlvContainerTrackCreate(HLV_CONTAINER* container);

// Free thread, for tests: releases waiting; holding the thread back (while
// held it takes nothing off its queue); waiting until everything queued has
// been released; containers alive now.
size_t _hlvContainerFreePending();
void _hlvContainerFreeHold(int hold);
void _hlvContainerFreeDrain();
size_t _hlvContainerLiveCount();
