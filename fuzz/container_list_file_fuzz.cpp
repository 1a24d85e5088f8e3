// Fuzzes the container list file reader (the bytes of a file, with and
// without bringing records to a layout) and the list stream decoder.

#include "halvex/container/container.h"
#include "halvex/container/container_internal.h"
#include "halvex/container/container_list.h"

static const HLV_CONTAINER_FIELD kFields[] = {
    {HLV_OID(HLV_TYPE_STRING, 0), "Key", 16},
    {HLV_OID(HLV_TYPE_UINT32, 1), "Flags", 0},
    {HLV_OID(HLV_TYPE_BINARY, 2), "Data", 0},
    {HLV_OID(HLV_TYPE_UINT64, 3), "Size", 0},
};
static const HLV_CONTAINER_LAYOUT kLayout = {"FUZZ_ROW", 4, kFields, 4};
static HLV_CONTAINER* buildRow() { return hlvContainerCreateLayout(&kLayout); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (HLV_LIST* list = _hlvContainerListFromFileBytes(data, size, nullptr, nullptr))
    hlvContainerListDestroy(list);
  int updated = 0;
  if (HLV_LIST* list = _hlvContainerListFromFileBytes(data, size, buildRow, &updated))
    hlvContainerListDestroy(list);
  if (HLV_LIST* list = hlvContainerListFromStream(data, size)) hlvContainerListDestroy(list);
  return 0;
}
