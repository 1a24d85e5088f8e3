// Fuzzes the version-5 stream decoder and what reads nested streams out of
// binary objects. A stream that decodes must encode again, and that
// encoding must decode to the very same bytes.

#include <cstdlib>
#include <cstring>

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
