// Fuzzes the version-5 stream decoder and what reads nested streams out of
// binary objects. A stream that decodes must encode again, and that
// encoding must decode to the very same bytes. The same bytes read as a
// container table must be refused or accepted alike by the decoder and by
// the in-place view, with the same items.

#include <cstdlib>
#include <cstring>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/list.h"

static void probeBinaryObjects(HLV_CONTAINER* container) {
  uint32_t count = hlvContainerSlotCount(container);
  for (uint32_t i = 0; i < count; ++i) {
    HLV_CONTAINER_SLOT_INFO info;
    if (!hlvContainerSlotInfo(container, i, &info) || !info.set) continue;
    if (hlvContainerOidType(info.oid) != HLV_TYPE_BINARY) continue;
    if (HLV_CONTAINER* nested = hlvContainerBinaryGetCon(container, info.oid)) hlvContainerFree(nested);
    if (HLV_LIST* table = hlvContainerBinaryTableGet(container, info.oid)) hlvContainerListDestroy(table);
    if (void* bytes = hlvContainerCompressGet(container, info.oid)) hlvFree(bytes);
  }
}

static void compareTableReaders(const uint8_t* data, size_t size) {
  HLV_CONTAINER* holder = hlvContainerCreate(1);
  hlvContainerDeclare(holder, HLV_OID(HLV_TYPE_BINARY, 0));
  hlvContainerBinarySet(holder, HLV_OID(HLV_TYPE_BINARY, 0), data, size);
  HLV_LIST* decoded = hlvContainerListFromStream(data, size);
  const HLV_CONTAINER_OID texts[] = {HLV_OID(HLV_TYPE_STRING, 0), HLV_OID(HLV_TYPE_STRING, 1)};
  std::vector<HLV_TABLE_ITEM> items;
  bool viewed = hlvContainerBinaryTableView(holder, HLV_OID(HLV_TYPE_BINARY, 0), texts, 2, &items);
  if (viewed != (decoded != nullptr) || (decoded && hlvListCount(decoded) != items.size())) abort();
  size_t index = 0;
  for (HLV_CONTAINER* item : CHlvContainerList(decoded, false)) {
    for (size_t k = 0; k < 2; ++k) {
      const char* text = hlvContainerInternalGetStr(item, texts[k]);
      if (items[index].text[k] != (text ? text : "")) abort();
    }
    ++index;
  }
  if (decoded) hlvContainerListDestroy(decoded);
  hlvContainerFree(holder);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0) compareTableReaders(data, size);
  HLV_CONTAINER* container = hlvContainerFromStreamBuf(data, size);
  if (!container) return 0;
  size_t length = 0;
  uint8_t* stream = hlvContainerStreamCreate(container, &length);
  if (!stream) abort();
  HLV_CONTAINER* again = hlvContainerFromStreamBuf(stream, length);
  if (!again) abort();
  size_t length2 = 0;
  uint8_t* stream2 = hlvContainerStreamCreate(again, &length2);
  if (!stream2 || length2 != length || std::memcmp(stream, stream2, length) != 0) abort();
  probeBinaryObjects(container);
  hlvContainerStreamFree(stream);
  hlvContainerStreamFree(stream2);
  hlvContainerFree(again);
  hlvContainerFree(container);
  return 0;
}
