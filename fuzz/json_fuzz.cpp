// Fuzzes the JSON helpers on a text from outside: parsing (with its nesting
// limit), the numeric getters, the count reader of the transfer engine, the
// locked map and the container JSON form. Every value that parses is dumped
// and parsed again, and must come back equal.

#include <exception>
#include <string>

#include "cloudapi/asio_control/transfer_engine.h"
#include "halvex/container/container.h"
#include "halvex/util/json/json.h"

static const HLV_CONTAINER_FIELD kFields[] = {
    {HLV_OID(HLV_TYPE_INT32, 0), "i32", 0},   {HLV_OID(HLV_TYPE_UINT32, 1), "u32", 0},
    {HLV_OID(HLV_TYPE_INT16, 2), "i16", 0},   {HLV_OID(HLV_TYPE_UINT16, 3), "u16", 0},
    {HLV_OID(HLV_TYPE_INT8, 4), "i8", 0},     {HLV_OID(HLV_TYPE_UINT8, 5), "u8", 0},
    {HLV_OID(HLV_TYPE_BINARY, 6), "bin", 0},  {HLV_OID(HLV_TYPE_STRING, 7), "str", 0},
    {HLV_OID(HLV_TYPE_DOUBLE, 8), "dbl", 0},  {HLV_OID(HLV_TYPE_UINT64, 9), "u64", 0},
};
static const HLV_CONTAINER_LAYOUT kLayout = {"FUZZ_JSON", 10, kFields, 10};
static HLV_CONTAINER* buildRow() { return hlvContainerCreateLayout(&kLayout); }

template <typename Get>
static void quietly(Get get) {
  try {
    get();
  } catch (const std::exception&) {
  }
}

static void readMembers(const hlvJson& object) {
  for (auto it = object.begin(); it != object.end(); ++it) {
    const char* key = it.key().c_str();
    quietly([&] { hlvJsonGetInt(object, key); });
    quietly([&] { hlvJsonGetUint(object, key); });
    quietly([&] { hlvJsonGetUint64(object, key); });
    quietly([&] { hlvJsonGetBool(object, key); });
    quietly([&] { hlvJsonGetStr(object, key); });
    hlvAsioJsonUnsigned(object, key);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  hlvJson value = hlvJsonParse(text);
  if (value.is_object()) readMembers(value);
  if (!value.is_null()) {
    std::string dumped;
    try {
      dumped = hlvJsonDump(value, -1);
    } catch (const std::exception&) {
      dumped.clear();  // strings that are not UTF-8 do not dump
    }
    if (!dumped.empty() && hlvJsonParse(dumped) != value) __builtin_trap();
  }
  quietly([&] { hlvJsonParseStr(text.c_str()); });

  hlvSafeJsonMap map;
  map.loadJson(text);
  if (value.is_object())
    for (auto it = value.begin(); it != value.end(); ++it) map.getInt(it.key());

  if (HLV_CONTAINER* container = hlvContainerFromJson(text.c_str(), buildRow)) hlvContainerFree(container);
  return 0;
}
