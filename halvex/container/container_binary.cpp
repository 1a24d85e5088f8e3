// Binary objects: raw bytes, nested containers, container tables, wide
// texts, compressed data and files.

#include <zlib.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "halvex/container/container_internal.h"
#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/growing_buffer.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/core/utf.h"

// Stores and reads binary objects of a container in several forms, all of which end as plain bytes
// in one slot. The setters turn their input into bytes first and pass them to _storeBinary, which
// takes the container's mutex, replaces or clears the slot and adds the mark for its kind. The
// getters take the same mutex themselves and decode straight from the slot's bytes. The slot
// lookup takes no lock, so its caller must already hold the mutex; it yields null for an unknown
// oid as well as for an object of another type. File access runs under a separate, shared file
// lock that is never held together with a container's mutex here.
static _HlvSlot* _binarySlot(HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  _HlvSlot* slot = _hlvContainerSlot(container, oid);
  return slot && slot->type == HLV_TYPE_BINARY ? slot : nullptr;
}

// Stores bytes in a binary object and marks what they hold; clears for no bytes.
static int _storeBinary(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const void* bytes,
                        size_t length, uint8_t kind, const char* caller) {
  // Validity is tested before the mutex is touched, because the mutex lives inside the container.
  if (!_hlvContainerValid(container)) return 0;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _binarySlot(container, oid);
  if (!slot) {
    hlvLogError("%s(): 0x%X is no binary object of '%s'\n", caller, oid,
                container->name ? container->name : "");
    return 0;
  }
  // Null or zero bytes mean "clear", which counts as success even if the object was already unset.
  // Only a slot that held a value is marked modified.
  if (!bytes || length == 0) {
    if (slot->state & _HLV_SLOT_SET) {
      _hlvSlotRelease(slot);
      slot->state |= _HLV_SLOT_MODIFIED;
    }
    return 1;
  }
  if (!_hlvSlotSetBytes(slot, bytes, length)) {
    hlvLogError("%s(): out of memory for %zu bytes\n", caller, length);
    return 0;
  }
  // The kind is added only once the bytes are in place, so a failed store leaves no new mark.
  // Plain bytes, texts, files and compressed data pass 0 and add nothing.
  slot->state |= kind;
  return 1;
}

// Returns the slot's own pointer rather than a copy, and the lock ends with the return. The caller
// must not free it, nor go on using it after the object is set again or cleared. The length is
// zeroed first, so it reads 0 on every null result.
const void* hlvContainerBinaryGet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, size_t* length) {
  if (length) *length = 0;
  if (!_hlvContainerValid(container)) return nullptr;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _binarySlot(container, oid);
  if (!slot || !(slot->state & _HLV_SLOT_SET) || slot->length == 0) return nullptr;
  if (length) *length = slot->length;
  return slot->v.bytes;
}

int hlvContainerBinarySet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const void* bytes,
                          size_t length) {
  return _storeBinary(container, oid, bytes, length, 0, "hlvContainerBinarySet");
}

int hlvContainerBinarySetCon(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, HLV_CONTAINER* nested) {
  if (!_hlvContainerValid(container) || !_hlvContainerValid(nested)) return 0;
  size_t length = 0;
  // The nested container is encoded before _storeBinary locks the outer one, so this function
  // holds no lock while encoding.
  uint8_t* stream = hlvContainerStreamCreate(nested, &length);
  if (!stream) return 0;
  int done = _storeBinary(container, oid, stream, length, _HLV_SLOT_CONTAINER, "hlvContainerBinarySetCon");
  hlvContainerStreamFree(stream);
  return done;
}

HLV_CONTAINER* hlvContainerBinaryGetCon(HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  if (!_hlvContainerValid(container)) return nullptr;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _binarySlot(container, oid);
  if (!slot || !(slot->state & _HLV_SLOT_SET) || slot->length == 0) return nullptr;
  // Each call decodes the bytes anew, and the result is not kept in the slot: changes to it reach
  // the object only through another hlvContainerBinarySetCon(). The slot's kind mark is not
  // consulted.
  return _hlvStreamDecode(slot->v.bytes, slot->length, false, nullptr, __FILE__, __LINE__);
}

// An empty text does not clear the object, since its terminator is still stored: u"" becomes 1
// byte, u"é" becomes 3 (two of UTF-8 plus the zero).
int hlvContainerBinarySetWide(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const char16_t* text) {
  if (!_hlvContainerValid(container) || !text) return 0;
  std::u16string_view wide(text);
  std::string narrow;
  if (!hlvUtf16ToUtf8(wide.data(), wide.size(), &narrow)) return 0;
  // The terminator travels with the text; readers on the other side rely on it.
  return _storeBinary(container, oid, narrow.c_str(), narrow.size() + 1, 0, "hlvContainerBinarySetWide");
}

const char16_t* hlvContainerBinaryGetWide(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, CStore* store) {
  if (!_hlvContainerValid(container) || !store) return nullptr;
  std::u16string wide;
  {
    std::lock_guard<std::mutex> lock(container->mutex);
    _HlvSlot* slot = _binarySlot(container, oid);
    if (!slot || !(slot->state & _HLV_SLOT_SET) || slot->length == 0) return nullptr;
    // The bytes may have come from another setter and lack a terminator, so the search for it is
    // bounded by the slot's length.
    size_t length = strnlen(slot->v.bytes, slot->length);
    if (length == 0) return nullptr;
    if (!hlvUtf8ToUtf16(slot->v.bytes, length, &wide)) return nullptr;
  }
  // The text is already in a local string, so the store is called after the container's mutex has
  // been released.
  return store->wcsdup(wide.c_str());
}

int hlvContainerBinaryTableSet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, HLV_LIST* list) {
  if (!_hlvContainerValid(container)) return 0;
  // A null or empty list clears the object, and hlvContainerBinaryTableGet() then returns null for
  // it, not an empty list.
  if (!list || hlvListCount(list) == 0)
    return _storeBinary(container, oid, nullptr, 0, 0, "hlvContainerBinaryTableSet");
  size_t length = 0;
  uint8_t* stream = _hlvListStreamEncode(list, &length);
  if (!stream) return 0;
  int done = _storeBinary(container, oid, stream, length, _HLV_SLOT_TABLE, "hlvContainerBinaryTableSet");
  hlvContainerStreamFree(stream);
  return done;
}

HLV_LIST* hlvContainerBinaryTableGet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid) {
  if (!_hlvContainerValid(container)) return nullptr;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _binarySlot(container, oid);
  if (!slot || !(slot->state & _HLV_SLOT_SET) || slot->length == 0) return nullptr;
  HLV_LIST* list = _hlvListStreamDecode(slot->v.bytes, slot->length);
  // Set bytes that give no list are logged and answered with a fresh empty list, while a decoded
  // list without entries is logged too but returned as it is.
  if (!list || hlvListCount(list) == 0) {
    hlvLogError("hlvContainerBinaryTableGet(): NULL stream list. Name: '%s' NumObjects: %u Oid: %u  basePtr = 0x%X",
                container->name ? container->name : "", container->slotCount, oid,
                static_cast<unsigned>(reinterpret_cast<uintptr_t>(slot->v.bytes)));
    if (!list) list = hlvContainerListCreate();
  }
  return list;
}

bool hlvContainerBinaryTableView(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const HLV_CONTAINER_OID* texts,
                                 size_t textCount, std::vector<HLV_TABLE_ITEM>* items) {
  if (!items) return false;
  // Cleared ahead of the remaining checks, so that entries of an earlier call do not survive a
  // refused one.
  items->clear();
  if (!_hlvContainerValid(container) || (textCount && !texts) || textCount > HLV_TABLE_ITEM_TEXTS) return false;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _binarySlot(container, oid);
  // An existing binary object without bytes counts as an empty table and gives true with no items;
  // a missing object or one of another type gives false.
  if (!slot || !(slot->state & _HLV_SLOT_SET) || slot->length == 0) return slot != nullptr;
  if (_hlvListStreamView(slot->v.bytes, slot->length, texts, textCount, items)) return true;
  hlvLogError("hlvContainerBinaryTableView(): 0x%X of '%s' holds no container table\n", oid,
              container->name ? container->name : "");
  return false;
}

int hlvContainerBinaryGetToFile(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const char* path) {
  if (!_hlvContainerValid(container) || !path) return 0;
  // The bytes are copied out first: the file lock is never taken while a
  // container is locked (list files take them the other way round).
  std::string bytes;
  {
    std::lock_guard<std::mutex> lock(container->mutex);
    _HlvSlot* slot = _binarySlot(container, oid);
    // Leaves before the file is touched, so an unset object does not truncate or replace an
    // existing file.
    if (!slot || !(slot->state & _HLV_SLOT_SET) || slot->length == 0) return 0;
    bytes.assign(slot->v.bytes, slot->length);
  }
  bool written;
  {
    std::lock_guard<std::mutex> fileLock(_hlvContainerFileLock());
    written = _hlvWriteWholeFile(path, bytes.data(), bytes.size());
  }
  if (!written) {
    hlvLogError("hlvContainerBinaryGetToFile(): cannot write '%s'\n", path);
    return 0;
  }
  return 1;
}

// The file lock is released before _storeBinary locks the container, which keeps the two from
// nesting. An empty file reads as zero bytes and therefore clears the object, with success.
int hlvContainerBinarySetFromFile(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const char* path) {
  if (!_hlvContainerValid(container) || !path) return 0;
  std::string bytes;
  bool read;
  {
    std::lock_guard<std::mutex> fileLock(_hlvContainerFileLock());
    read = _hlvReadWholeFile(path, &bytes);
  }
  if (!read) {
    hlvLogError("hlvContainerBinarySetFromFile(): cannot read '%s'\n", path);
    return 0;
  }
  return _storeBinary(container, oid, bytes.data(), bytes.size(), 0, "hlvContainerBinarySetFromFile");
}

// ---------------------------------------------------------------------------
// Compressed objects: u32 big-endian original length, then a zlib stream.

int hlvContainerCompressSet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, const void* data, size_t length) {
  if (!_hlvContainerValid(container)) return 0;
  if (!data || length == 0) return _storeBinary(container, oid, nullptr, 0, 0, "hlvContainerCompressSet");
  // hlvContainerCompressGet() refuses sizes above the same limit, so larger data could be stored
  // but never read back.
  if (length > _hlvContainerStreamLimit()) {
    hlvLogError("hlvContainerCompressSet(): %zu bytes is above the stream limit\n", length);
    return 0;
  }
  // compressBound() gives the worst case, which sizes the buffer. compress2() then overwrites
  // packedLength with the size really used, so the store below passes 4 + packedLength and not
  // packed.size().
  uLongf packedLength = compressBound(static_cast<uLong>(length));
  std::string packed(4 + packedLength, '\0');
  // On a little-endian host the swap puts the high byte first: a length of 1000 (0x3E8) is stored
  // as 00 00 03 E8.
  uint32_t original = __builtin_bswap32(static_cast<uint32_t>(length));
  std::memcpy(packed.data(), &original, 4);
  if (compress2(reinterpret_cast<Bytef*>(packed.data() + 4), &packedLength,
                static_cast<const Bytef*>(data), static_cast<uLong>(length), Z_DEFAULT_COMPRESSION) != Z_OK) {
    hlvLogError("hlvContainerCompressSet(): compression failed\n");
    return 0;
  }
  return _storeBinary(container, oid, packed.data(), 4 + packedLength, 0, "hlvContainerCompressSet");
}

void* hlvContainerCompressGet(HLV_CONTAINER* container, HLV_CONTAINER_OID oid, size_t* length) {
  if (length) *length = 0;
  if (!_hlvContainerValid(container)) return nullptr;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _binarySlot(container, oid);
  // Fewer than 4 bytes cannot hold the length prefix, and the subtraction of 4 further down would
  // wrap around.
  if (!slot || !(slot->state & _HLV_SLOT_SET) || slot->length < 4) return nullptr;
  uint32_t original;
  std::memcpy(&original, slot->v.bytes, 4);
  original = __builtin_bswap32(original);
  // The prefix is only a claim made by the stored bytes, so it is checked before any inflating
  // starts.
  if (original > _hlvContainerStreamLimit()) {
    hlvLogError("hlvContainerCompressGet(): 0x%X claims %u bytes, above the stream limit\n", oid, original);
    return nullptr;
  }
  // The announced size is a limit: the buffer grows with what inflates.
  auto* out = reinterpret_cast<char*>(hlvInflateExact(slot->v.bytes + 4, slot->length - 4, original, 0));
  if (!out) {
    hlvLogError("hlvContainerCompressGet(): 0x%X holds no compressed data of %u bytes\n", oid, original);
    return nullptr;
  }
  // Set only on success; every earlier exit leaves the 0 written at the top.
  if (length) *length = original;
  return out;
}
