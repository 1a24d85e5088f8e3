// The version-5 stream and the list stream (format in container.h and
// container_list.h): the encoder and the decoder that guards against
// hostile bytes.

#include <cstdlib>
#include <memory>
#include <mutex>

#include "halvex/container/container_internal.h"
#include "halvex/container/container_list.h"
#include "halvex/container/stream_view.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"

namespace {

constexpr uint32_t kVersion = 5;
constexpr uint32_t kEndMarker = 0xFFFFFFFFu;
constexpr uint32_t kUnsetLength = 0xFFFFFFFFu;
constexpr size_t kHeaderBytes = 12;
constexpr size_t kMinStream = kHeaderBytes + 4;
// A list item is at least its length word and the smallest stream.
constexpr size_t kMinListItem = 4 + kMinStream;

// Fixed value widths by type; 0 for types of variable length.
constexpr uint8_t kWidth[HLV_TYPE_LAST + 1] = {4, 4, 2, 2, 1, 1, 0, 0, 8, 8, 8, 0};

inline uint32_t loadBig32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}
inline uint64_t loadBig64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}
inline uint32_t loadHost32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// ---------------------------------------------------------------------------
// Encoder

struct Writer {
  uint8_t* p;
  uint8_t* end;
  bool ok = true;

  bool room(size_t n) {
    if (static_cast<size_t>(end - p) < n) ok = false;
    return ok;
  }
  void big32(uint32_t v) {
    if (!room(4)) return;
    v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
    p += 4;
  }
  void big64(uint64_t v) {
    if (!room(8)) return;
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
    p += 8;
  }
  void host32(uint32_t v) {
    if (!room(4)) return;
    std::memcpy(p, &v, 4);
    p += 4;
  }
  void bytes(const void* b, size_t n) {
    if (!room(n)) return;
    if (n) std::memcpy(p, b, n);
    p += n;
  }
};

size_t streamSizeLocked(HLV_CONTAINER* container, uint32_t depth, uint32_t depthLimit);

// Bytes of a list stream of the containers of a list; SIZE_MAX when a
// container is nested too deep (a list holding itself through arrays).
size_t listStreamSize(HLV_LIST* list, uint32_t depth, uint32_t depthLimit) {
  size_t total = 4;
  if (!list) return total;
  HLV_LIST_POS pos = nullptr;
  if (hlvListLock(list)) {
    while (void* item = hlvListNext(list, &pos)) {
      auto* nested = static_cast<HLV_CONTAINER*>(item);
      if (!_hlvContainerValid(nested)) continue;
      std::lock_guard<std::mutex> lock(nested->mutex);
      size_t size = streamSizeLocked(nested, depth + 1, depthLimit);
      if (size == SIZE_MAX) {
        total = SIZE_MAX;
        break;
      }
      total += 4 + size;
    }
    hlvListUnlock(list);
  }
  return total;
}

size_t streamSizeLocked(HLV_CONTAINER* container, uint32_t depth, uint32_t depthLimit) {
  if (depth > depthLimit) return SIZE_MAX;
  size_t total = kMinStream;
  for (uint32_t i = 0; i < container->slotCount; ++i) {
    const _HlvSlot& slot = container->slots[i];
    if (!(slot.state & _HLV_SLOT_DECLARED)) continue;
    total += 8;
    if (!(slot.state & _HLV_SLOT_SET)) continue;
    if (_hlvTypeHasBytes(slot.type)) {
      total += slot.length;
    } else if (slot.type == HLV_TYPE_ARRAY) {
      size_t size = listStreamSize(slot.v.list, depth, depthLimit);
      if (size == SIZE_MAX) return SIZE_MAX;
      total += size;
    } else {
      total += kWidth[slot.type];
    }
  }
  return total;
}

// A binary object of the top container whose bytes the stream leaves out:
// its length is written, and `at` is where its bytes would go.
struct Hole {
  HLV_CONTAINER_OID oid;
  size_t length;
  size_t at = SIZE_MAX;
};

void writeStreamLocked(Writer& w, HLV_CONTAINER* container, uint32_t depth, Hole* hole = nullptr);

void writeList(Writer& w, HLV_LIST* list, uint32_t depth) {
  uint8_t* countAt = w.p;
  w.big32(0);
  uint32_t count = 0;
  HLV_LIST_POS pos = nullptr;
  if (list && hlvListLock(list)) {
    while (void* item = hlvListNext(list, &pos)) {
      auto* nested = static_cast<HLV_CONTAINER*>(item);
      if (!_hlvContainerValid(nested)) continue;
      uint8_t* lengthAt = w.p;
      w.big32(0);
      {
        std::lock_guard<std::mutex> lock(nested->mutex);
        writeStreamLocked(w, nested, depth + 1);
      }
      if (!w.ok) break;
      uint32_t length = __builtin_bswap32(static_cast<uint32_t>(w.p - lengthAt - 4));
      std::memcpy(lengthAt, &length, 4);
      ++count;
    }
    hlvListUnlock(list);
  }
  if (w.ok) {
    count = __builtin_bswap32(count);
    std::memcpy(countAt, &count, 4);
  }
}

void writeStreamLocked(Writer& w, HLV_CONTAINER* container, uint32_t depth, Hole* hole) {
  uint8_t* start = w.p;
  w.host32(kVersion);
  w.host32(container->slotCount);
  w.host32(0);  // total length, patched below
  for (uint32_t i = 0; i < container->slotCount && w.ok; ++i) {
    const _HlvSlot& slot = container->slots[i];
    if (!(slot.state & _HLV_SLOT_DECLARED)) continue;
    w.big32(slot.oid);
    if (hole && slot.oid == hole->oid) {
      // No bytes leave it unset, as storing no bytes does.
      w.big32(hole->length ? static_cast<uint32_t>(hole->length) : kUnsetLength);
      hole->at = static_cast<size_t>(w.p - start);
      continue;
    }
    if (!(slot.state & _HLV_SLOT_SET)) {
      w.big32(kUnsetLength);
      continue;
    }
    switch (slot.type) {
      case HLV_TYPE_INT32:
      case HLV_TYPE_UINT32:
        w.big32(4);
        w.big32(static_cast<uint32_t>(slot.v.u));
        break;
      case HLV_TYPE_INT16:
      case HLV_TYPE_UINT16: {
        w.big32(2);
        uint8_t b[2] = {static_cast<uint8_t>(slot.v.u >> 8), static_cast<uint8_t>(slot.v.u)};
        w.bytes(b, 2);
        break;
      }
      case HLV_TYPE_INT8:
      case HLV_TYPE_UINT8: {
        w.big32(1);
        uint8_t b = static_cast<uint8_t>(slot.v.u);
        w.bytes(&b, 1);
        break;
      }
      case HLV_TYPE_BINARY:
      case HLV_TYPE_STRING:
        w.big32(slot.length);
        w.bytes(slot.v.bytes, slot.length);
        break;
      case HLV_TYPE_POINTER:
        w.big32(8);
        w.big64(0);
        break;
      case HLV_TYPE_DOUBLE:
      case HLV_TYPE_UINT64:
        w.big32(8);
        w.big64(slot.v.u);
        break;
      case HLV_TYPE_ARRAY: {
        uint8_t* lengthAt = w.p;
        w.big32(0);
        writeList(w, slot.v.list, depth);
        if (w.ok) {
          uint32_t length = __builtin_bswap32(static_cast<uint32_t>(w.p - lengthAt - 4));
          std::memcpy(lengthAt, &length, 4);
        }
        break;
      }
    }
  }
  w.big32(kEndMarker);
  if (w.ok) {
    uint32_t total = static_cast<uint32_t>(w.p - start + (hole ? hole->length : 0));
    std::memcpy(start + 8, &total, 4);
  }
}

// ---------------------------------------------------------------------------
// Decoder

struct Decoder {
  size_t slotBudget;  // slots that may still be made (bounds memory per input byte)
  uint32_t depthLimit;
  size_t streamLimit;
};

bool reject(const char* reason, size_t offset, uint32_t value) {
  hlvLogError("Container stream rejected: %s (offset %zu, value 0x%X)\n", reason, offset, value);
  return false;
}

// The header of one stream: version 5, a slot count the input can justify
// (taken off the budget) and a total length that fits.
bool checkHeader(const uint8_t* base, size_t available, bool exact, Decoder& d, uint32_t* slotsOut,
                 uint32_t* totalOut) {
  if (available < kMinStream) return reject("shorter than a header", 0, static_cast<uint32_t>(available));
  uint32_t version = loadHost32(base);
  uint32_t slots = loadHost32(base + 4);
  uint32_t total = loadHost32(base + 8);
  if (version != kVersion) return reject("not version 5", 0, version);
  if (slots == 0 || slots > HLV_CONTAINER_MAX_SLOTS) return reject("slot count out of range", 4, slots);
  if (total < kMinStream || total > available || (exact && total != available) || total > d.streamLimit)
    return reject("total length does not fit", 8, total);
  if (slots > d.slotBudget) return reject("more slots than the input can justify", 4, slots);
  d.slotBudget -= slots;
  *slotsOut = slots;
  *totalOut = total;
  return true;
}

// One record as it stands in a stream; length is kUnsetLength for an unset
// object, and value then points past the record's header.
struct Record {
  uint32_t oid, type, index, length;
  const uint8_t* value;
  size_t offset;
};

// Walks the records of a stream whose header was checked, with every check
// of their bounds, types and widths; onRecord(const Record&) may refuse one.
template <class OnRecord>
bool scanRecords(const uint8_t* base, uint32_t total, uint32_t slots, uint32_t depth, const Decoder& d,
                 OnRecord&& onRecord) {
  const uint8_t* p = base + kHeaderBytes;
  const uint8_t* end = base + total - 4;  // where the end marker must stand
  while (true) {
    size_t offset = static_cast<size_t>(p - base);
    if (p > end) return reject("no end marker", offset, 0);
    uint32_t oid = loadBig32(p);
    if (oid == kEndMarker) return p == end || reject("end marker before the end", offset, total);
    if (static_cast<size_t>(end - p) < 8) return reject("record header past the end", offset, oid);
    Record record{oid, oid >> 16, oid & 0xFFFF, loadBig32(p + 4), p + 8, offset};
    p += 8;
    if (record.type > HLV_TYPE_LAST) return reject("object type out of range", offset, oid);
    if (record.index >= slots) return reject("slot outside the slot count", offset, oid);
    if (record.length != kUnsetLength) {
      if (record.length > static_cast<size_t>(end - p)) return reject("value past the end", offset, record.length);
      if (kWidth[record.type] != 0 && record.length != kWidth[record.type])
        return reject("numeric value of the wrong width", offset, record.length);
      if (record.type == HLV_TYPE_ARRAY && depth + 1 > d.depthLimit)
        return reject("arrays of containers nested too deep", offset, depth + 1);
    }
    if (!onRecord(record)) return false;
    if (record.length != kUnsetLength) p += record.length;
  }
}

// Walks the items of a list stream: a count the bytes can hold, each item's
// length within the list and no bytes after the last; onItem(bytes, length)
// may refuse one.
template <class OnItem>
bool scanList(const uint8_t* p, size_t length, OnItem&& onItem) {
  if (length < 4) return reject("list shorter than its count", 0, static_cast<uint32_t>(length));
  uint32_t count = loadBig32(p);
  if (count > (length - 4) / kMinListItem) return reject("list count cannot fit its bytes", 0, count);
  size_t at = 4;
  for (uint32_t i = 0; i < count; ++i) {
    if (length - at < 4) return reject("list item past the end", at, i);
    uint32_t itemLength = loadBig32(p + at);
    at += 4;
    if (itemLength > length - at) return reject("list item longer than the list", at, itemLength);
    if (!onItem(p + at, itemLength)) return false;
    at += itemLength;
  }
  return at == length || reject("bytes after the last list item", at, static_cast<uint32_t>(length - at));
}

HLV_LIST* decodeList(const uint8_t* p, size_t length, uint32_t depth, Decoder& d);

// Fills the slot of one record; false when memory runs out or a nested list
// does not decode.
bool storeRecord(HLV_CONTAINER* container, const Record& record, size_t arenaBytes, char*& arena, uint32_t depth,
                 Decoder& d) {
  _HlvSlot* slot = &container->slots[record.index];
  if (slot->state & _HLV_SLOT_DECLARED) {
    hlvLogError("Container stream: object 0x%X comes twice; the last value wins\n", record.oid);
    _hlvSlotRelease(slot);
  }
  slot->oid = record.oid;
  slot->type = static_cast<uint8_t>(record.type);
  slot->state = _HLV_SLOT_DECLARED;
  if (record.length == kUnsetLength) return true;
  const uint8_t* p = record.value;
  switch (record.type) {
    case HLV_TYPE_INT32: slot->v.i = static_cast<int32_t>(loadBig32(p)); break;
    case HLV_TYPE_UINT32: slot->v.u = loadBig32(p); break;
    case HLV_TYPE_INT16: slot->v.i = static_cast<int16_t>((p[0] << 8) | p[1]); break;
    case HLV_TYPE_UINT16: slot->v.u = static_cast<uint16_t>((p[0] << 8) | p[1]); break;
    case HLV_TYPE_INT8: slot->v.i = static_cast<int8_t>(p[0]); break;
    case HLV_TYPE_UINT8: slot->v.u = p[0]; break;
    case HLV_TYPE_POINTER: slot->v.u = 0; break;
    case HLV_TYPE_DOUBLE:
    case HLV_TYPE_UINT64: slot->v.u = loadBig64(p); break;
    case HLV_TYPE_BINARY:
    case HLV_TYPE_STRING:
      if (record.length == 0) {
        slot->v.bytes = _hlvEmptyBytes;
        break;
      }
      // Texts and bytes go to one arena; every record spends 8 header
      // bytes, so the values and their terminators never need more than
      // the stream's size.
      if (!arena) {
        arena = _hlvContainerArenaAlloc(container, arenaBytes);
        if (!arena) return reject("out of memory", record.offset, static_cast<uint32_t>(arenaBytes));
      }
      std::memcpy(arena, p, record.length);
      arena[record.length] = 0;
      slot->v.bytes = arena;
      slot->length = record.length;
      arena += record.length + 1;
      break;
    case HLV_TYPE_ARRAY: {
      HLV_LIST* list = decodeList(p, record.length, depth + 1, d);
      if (!list) return false;
      slot->v.list = list;
      break;
    }
  }
  slot->state |= _HLV_SLOT_SET;
  return true;
}

HLV_CONTAINER* decodeStream(const uint8_t* base, size_t available, bool exact, uint32_t depth,
                            Decoder& d, const char* name, const char* file, int line) {
  uint32_t slots = 0, total = 0;
  if (!checkHeader(base, available, exact, d, &slots, &total)) return nullptr;
  HLV_CONTAINER* container = _hlvContainerAllocate(slots, name, file, line);
  if (!container) {
    reject("out of memory", 0, slots);
    return nullptr;
  }
  std::unique_ptr<HLV_CONTAINER, void (*)(HLV_CONTAINER*)> guard(container, _hlvContainerDestroy);
  char* arena = nullptr;
  bool stored = scanRecords(base, total, slots, depth, d, [&](const Record& record) {
    return storeRecord(container, record, total, arena, depth, d);
  });
  return stored ? guard.release() : nullptr;
}

// The stream's container but for one binary object, which stays in the
// stream: the last set record of its slot gives *left, and the slot is left
// declared and unset. Every record is checked as decodeStream checks it.
HLV_CONTAINER* decodeLeaving(const uint8_t* base, size_t available, HLV_CONTAINER_OID oid, Decoder& d,
                             HLV_STREAM_LEFT* left) {
  uint32_t slots = 0, total = 0;
  if (!checkHeader(base, available, false, d, &slots, &total)) return nullptr;
  const Record* found = nullptr;
  Record last{};
  bool walked = scanRecords(base, total, slots, 0, d, [&](const Record& record) {
    if (record.index == (oid & 0xFFFF)) {
      last = record;
      found = record.oid == oid && record.length != kUnsetLength ? &last : nullptr;
    }
    return true;
  });
  if (!walked) return nullptr;
  size_t leftBytes = found ? found->length : 0;
  HLV_CONTAINER* container = _hlvContainerAllocate(slots, nullptr, __FILE__, __LINE__);
  if (!container) {
    reject("out of memory", 0, slots);
    return nullptr;
  }
  std::unique_ptr<HLV_CONTAINER, void (*)(HLV_CONTAINER*)> guard(container, _hlvContainerDestroy);
  char* arena = nullptr;
  bool stored = scanRecords(base, total, slots, 0, d, [&](const Record& record) {
    if (!found || record.offset != found->offset) {
      // An earlier record of the left slot only decides nothing: the last one does.
      if (found && record.index == found->index) return true;
      return storeRecord(container, record, total - leftBytes, arena, 0, d);
    }
    Record unset = record;
    unset.length = kUnsetLength;
    return storeRecord(container, unset, 0, arena, 0, d);
  });
  if (!stored) return nullptr;
  left->bytes = found ? found->value : nullptr;
  left->length = leftBytes;
  return guard.release();
}

HLV_LIST* decodeList(const uint8_t* p, size_t length, uint32_t depth, Decoder& d) {
  std::unique_ptr<HLV_LIST, void (*)(HLV_LIST*)> list(hlvContainerListCreate(), hlvListDestroy);
  if (!list) return nullptr;
  bool decoded = scanList(p, length, [&](const uint8_t* item, uint32_t itemLength) {
    HLV_CONTAINER* container = decodeStream(item, itemLength, true, depth, d, nullptr, __FILE__, __LINE__);
    if (!container) return false;
    _hlvContainerTrackCreate(container);
    hlvListAdd(list.get(), container);
    return true;
  });
  return decoded ? list.release() : nullptr;
}

// The checks of decodeStream and decodeList without making anything.
bool checkList(const uint8_t* p, size_t length, uint32_t depth, Decoder& d);

template <class Seen>
bool checkStream(const uint8_t* base, size_t length, uint32_t depth, Decoder& d, Seen&& seen) {
  uint32_t slots = 0, total = 0;
  if (!checkHeader(base, length, true, d, &slots, &total)) return false;
  return scanRecords(base, total, slots, depth, d, [&](const Record& record) {
    seen(record);
    if (record.type != HLV_TYPE_ARRAY || record.length == kUnsetLength) return true;
    return checkList(record.value, record.length, depth + 1, d);
  });
}

bool checkList(const uint8_t* p, size_t length, uint32_t depth, Decoder& d) {
  return scanList(p, length, [&](const uint8_t* item, uint32_t itemLength) {
    return checkStream(item, itemLength, depth, d, [](const Record&) {});
  });
}

Decoder makeDecoder(size_t length) {
  return Decoder{_hlvStreamSlotBudget(length), _hlvContainerNestingLimit(), _hlvContainerStreamLimit()};
}

}  // namespace

// ---------------------------------------------------------------------------
// Entry points

uint8_t* _hlvStreamEncodeLocked(HLV_CONTAINER* container, size_t* length, const char* file, int line) {
  if (length) *length = 0;
  size_t size = streamSizeLocked(container, 0, _hlvContainerNestingLimit());
  if (size == SIZE_MAX || size > _hlvContainerStreamLimit()) {
    hlvLogError("hlvContainerStreamCreate(): '%s' does not fit a stream (%zu bytes)\n",
                container->name ? container->name : "", size);
    return nullptr;
  }
  auto* buffer = static_cast<uint8_t*>(_hlvMalloc(size, file, line));
  if (!buffer) return nullptr;
  Writer w{buffer, buffer + size};
  writeStreamLocked(w, container, 0);
  if (!w.ok || static_cast<size_t>(w.p - buffer) != size) {
    hlvLogError("hlvContainerStreamCreate(): '%s' changed while it was written\n",
                container->name ? container->name : "");
    _hlvFree(buffer, file, line);
    return nullptr;
  }
  if (length) *length = size;
  return buffer;
}

size_t _hlvStreamSlotBudget(size_t length) {
  // Slots cost memory that the input does not carry (a 16-byte stream may
  // ask for 65534 of them); one container's worth plus one per input byte
  // keeps every real stream and bounds what hostile bytes can make.
  return HLV_CONTAINER_MAX_SLOTS + length;
}

HLV_CONTAINER* _hlvStreamDecode(const void* bytes, size_t length, bool exact, const char* name,
                                const char* file, int line) {
  if (!bytes || length == 0) return nullptr;
  Decoder d = makeDecoder(length);
  HLV_CONTAINER* container = decodeStream(static_cast<const uint8_t*>(bytes), length, exact, 0, d,
                                          name, file, line);
  if (container) _hlvContainerTrackCreate(container);
  return container;
}

HLV_CONTAINER* _hlvStreamDecodeShared(const void* bytes, size_t length, size_t* slotBudget) {
  if (!bytes || length == 0 || !slotBudget) return nullptr;
  Decoder d = makeDecoder(length);
  d.slotBudget = *slotBudget;
  HLV_CONTAINER* container =
      decodeStream(static_cast<const uint8_t*>(bytes), length, true, 0, d, nullptr, __FILE__, __LINE__);
  *slotBudget = d.slotBudget;
  if (container) _hlvContainerTrackCreate(container);
  return container;
}

uint8_t* _hlvListStreamEncode(HLV_LIST* list, size_t* length) {
  if (length) *length = 0;
  size_t size = listStreamSize(list, 0, _hlvContainerNestingLimit());
  if (size == SIZE_MAX || size > _hlvContainerStreamLimit()) {
    hlvLogError("hlvContainerListStreamCreate(): the list does not fit a stream\n");
    return nullptr;
  }
  auto* buffer = static_cast<uint8_t*>(hlvMalloc(size));
  if (!buffer) return nullptr;
  Writer w{buffer, buffer + size};
  writeList(w, list, 0);
  if (!w.ok || static_cast<size_t>(w.p - buffer) != size) {
    hlvLogError("hlvContainerListStreamCreate(): the list changed while it was written\n");
    hlvFree(buffer);
    return nullptr;
  }
  if (length) *length = size;
  return buffer;
}

HLV_LIST* _hlvListStreamDecode(const void* bytes, size_t length) {
  if (!bytes || length == 0 || length > _hlvContainerStreamLimit()) return nullptr;
  Decoder d = makeDecoder(length);
  return decodeList(static_cast<const uint8_t*>(bytes), length, 0, d);
}

bool _hlvListStreamView(const void* bytes, size_t length, const HLV_CONTAINER_OID* texts, size_t textCount,
                        std::vector<HLV_TABLE_ITEM>* items) {
  items->clear();
  if (!bytes || length == 0 || length > _hlvContainerStreamLimit() || textCount > HLV_TABLE_ITEM_TEXTS)
    return false;
  Decoder d = makeDecoder(length);
  bool viewed = scanList(static_cast<const uint8_t*>(bytes), length, [&](const uint8_t* item, uint32_t itemLength) {
    HLV_TABLE_ITEM viewedItem{item, itemLength, {}};
    // As in a decoded container, the last record of a slot decides what
    // the slot holds.
    auto pick = [&](const Record& record) {
      for (size_t k = 0; k < textCount; ++k) {
        if (record.index != (texts[k] & 0xFFFF)) continue;
        bool text = record.oid == texts[k] && record.length != kUnsetLength;
        auto* value = reinterpret_cast<const char*>(record.value);
        viewedItem.text[k] = text ? std::string_view(value, strnlen(value, record.length)) : std::string_view();
      }
    };
    if (!checkStream(item, itemLength, 0, d, pick)) return false;
    items->push_back(viewedItem);
    return true;
  });
  if (!viewed) items->clear();
  return viewed;
}

uint8_t* hlvContainerStreamCreate(HLV_CONTAINER* container, size_t* length, const char* file, int line) {
  if (length) *length = 0;
  if (!_hlvContainerValid(container)) return nullptr;
  std::lock_guard<std::mutex> lock(container->mutex);
  return _hlvStreamEncodeLocked(container, length, file, line);
}

void hlvContainerStreamFree(void* stream) {
  if (stream) hlvFree(stream);
}

std::shared_ptr<uint8_t[]> hlvContainerStreamShared(HLV_CONTAINER* container, size_t* length) {
  uint8_t* stream = hlvContainerStreamCreate(container, length);
  if (!stream) return nullptr;
  return std::shared_ptr<uint8_t[]>(stream, [](uint8_t* bytes) { hlvContainerStreamFree(bytes); });
}

HLV_CONTAINER* hlvContainerFromStreamLeaving(const void* stream, size_t length, HLV_CONTAINER_OID oid,
                                            HLV_STREAM_LEFT* left) {
  if (!left) return nullptr;
  *left = HLV_STREAM_LEFT{};
  if (!stream || length == 0 || (oid >> 16) != HLV_TYPE_BINARY) return nullptr;
  Decoder d = makeDecoder(length);
  HLV_CONTAINER* container = decodeLeaving(static_cast<const uint8_t*>(stream), length, oid, d, left);
  if (container) _hlvContainerTrackCreate(container);
  return container;
}

bool hlvContainerStreamAround(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, size_t length,
                              HLV_STREAM_AROUND* around) {
  if (!around) return false;
  around->before.clear();
  around->after.clear();
  if (!_hlvContainerValid(container) || (oid >> 16) != HLV_TYPE_BINARY) return false;
  std::lock_guard<std::mutex> lock(container->mutex);
  const _HlvSlot* slot = _hlvContainerSlot(container, oid);
  size_t size = slot ? streamSizeLocked(container, 0, _hlvContainerNestingLimit()) : SIZE_MAX;
  if (size != SIZE_MAX && (slot->state & _HLV_SLOT_SET)) size -= slot->length;  // its own bytes stay out
  if (size == SIZE_MAX || length > _hlvContainerStreamLimit() || size > _hlvContainerStreamLimit() - length) {
    hlvLogError("hlvContainerStreamAround(): '%s' has no object 0x%X or does not fit a stream with %zu bytes in it\n",
                container->name ? container->name : "", oid, length);
    return false;
  }
  std::vector<uint8_t> stream(size);
  Writer w{stream.data(), stream.data() + size};
  Hole hole{oid, length};
  writeStreamLocked(w, container, 0, &hole);
  if (!w.ok || static_cast<size_t>(w.p - stream.data()) != size || hole.at > size) return false;
  around->after.assign(stream.begin() + static_cast<std::ptrdiff_t>(hole.at), stream.end());
  stream.resize(hole.at);
  around->before = std::move(stream);
  return true;
}

HLV_CONTAINER* hlvContainerFromStreamBuf(const void* buffer, size_t length) {
  return _hlvStreamDecode(buffer, length, false, nullptr, __FILE__, __LINE__);
}

HLV_CONTAINER* hlvContainerExtractStream(const void* bytes, size_t length, const char* name,
                                         const char* file, int line) {
  return _hlvStreamDecode(bytes, length, false, _hlvContainerInternName(name), file, line);
}

uint8_t* hlvContainerListStreamCreate(HLV_LIST* list, size_t* length) {
  return _hlvListStreamEncode(list, length);
}

HLV_LIST* hlvContainerListFromStream(const void* bytes, size_t length) {
  return _hlvListStreamDecode(bytes, length);
}
