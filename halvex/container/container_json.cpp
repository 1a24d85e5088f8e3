// JSON: the JSON-carrying container and the container JSON form; lookup of
// containers in hash tables.

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "halvex/container/container_internal.h"
#include "halvex/core/base64.h"
#include "halvex/core/hash.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"

namespace {

const HLV_CONTAINER_FIELD kJsonFields[] = {{HLV_CONTAINER_JSON_STRING, "JsonString", 0}};
const HLV_CONTAINER_LAYOUT kJsonLayout = {"HLV_CONTAINER_JSON", 1, kJsonFields, 1};

// A flag word from an object of booleans keyed by bit masks ("4", "0x10").
bool flagWordFromObject(const nlohmann::json& value, uint32_t* word) {
  uint32_t bits = 0;
  for (auto it = value.begin(); it != value.end(); ++it) {
    if (!it.value().is_boolean()) return false;
    const std::string& key = it.key();
    char* end = nullptr;
    unsigned long mask = std::strtoul(key.c_str(), &end, 0);
    if (key.empty() || *end != 0 || mask > 0xFFFFFFFFul) return false;
    if (it.value().get<bool>()) bits |= static_cast<uint32_t>(mask);
  }
  *word = bits;
  return true;
}

struct IntegerRange {
  int64_t low;
  uint64_t high;
};

IntegerRange rangeOf(uint32_t type) {
  switch (type) {
    case HLV_TYPE_INT32: return {INT32_MIN, INT32_MAX};
    case HLV_TYPE_UINT32: return {0, UINT32_MAX};
    case HLV_TYPE_INT16: return {INT16_MIN, INT16_MAX};
    case HLV_TYPE_UINT16: return {0, UINT16_MAX};
    case HLV_TYPE_INT8: return {INT8_MIN, INT8_MAX};
    case HLV_TYPE_UINT8: return {0, UINT8_MAX};
    default: return {0, UINT64_MAX};
  }
}

// The number as the 64 bits an integer object of that type keeps; false when
// it lies outside the type, so that nothing is cut or wrapped. Fractions are
// cut toward zero.
bool integerOf(const nlohmann::json& value, uint32_t type, uint64_t* number) {
  const IntegerRange range = rangeOf(type);
  if (value.is_boolean()) {
    *number = value.get<bool>() ? 1 : 0;
  } else if (value.is_number_unsigned()) {
    *number = value.get<uint64_t>();
    if (*number > range.high) return false;
  } else if (value.is_number_integer()) {
    int64_t signedNumber = value.get<int64_t>();
    if (signedNumber < range.low || (signedNumber > 0 && static_cast<uint64_t>(signedNumber) > range.high))
      return false;
    *number = static_cast<uint64_t>(signedNumber);
  } else if (value.is_number_float()) {
    double real = value.get<double>();
    // The bounds are exact doubles but for UINT64_MAX, which rounds to 2^64:
    // still the first value that does not fit.
    if (!(real > static_cast<double>(range.low) - 1.0 && real < static_cast<double>(range.high) + 1.0))
      return false;  // NaN too
    *number = real < 0 ? static_cast<uint64_t>(static_cast<int64_t>(real)) : static_cast<uint64_t>(real);
  } else {
    return false;
  }
  return true;
}

// Sets one named object from its JSON member; false when the value does not
// fit the object's type.
bool setFromJson(HLV_CONTAINER* container, const HLV_CONTAINER_SLOT_INFO& info, const nlohmann::json& value) {
  uint32_t type = hlvContainerOidType(info.oid);
  switch (type) {
    case HLV_TYPE_STRING:
      return value.is_string() && hlvContainerSet(container, info.oid, value.get_ref<const std::string&>().c_str());
    case HLV_TYPE_DOUBLE:
      return value.is_number() && hlvContainerSetDouble(container, info.oid, value.get<double>());
    case HLV_TYPE_BINARY: {
      if (!value.is_string()) return false;
      CStore store;
      size_t length = 0;
      const char* bytes = hlvBase64DecodeToStore(value.get_ref<const std::string&>().c_str(), &store, &length);
      return bytes && hlvContainerBinarySet(container, info.oid, bytes, length);
    }
    case HLV_TYPE_POINTER:
    case HLV_TYPE_ARRAY:
      return true;  // nothing a JSON text can carry
    default: {
      uint64_t number = 0;
      if (type == HLV_TYPE_UINT32 && value.is_object()) {
        uint32_t word = 0;
        if (!flagWordFromObject(value, &word)) return false;
        number = word;
      } else if (!integerOf(value, type, &number)) {
        return false;
      }
      return _hlvContainerSetNumber(container, info.oid, number) == 1;
    }
  }
}

}  // namespace

HLV_CONTAINER* hlvContainerJsonCreate(const char* text) {
  HLV_CONTAINER* container = hlvContainerCreateLayout(&kJsonLayout);
  if (!container) return nullptr;
  if (text && !hlvContainerSet(container, HLV_CONTAINER_JSON_STRING, text)) {
    hlvContainerFree(container);
    return nullptr;
  }
  return container;
}

const char* hlvContainerJsonGet(HLV_CONTAINER* container) {
  if (!_hlvContainerValid(container)) return nullptr;
  std::lock_guard<std::mutex> lock(container->mutex);
  _HlvSlot* slot = _hlvContainerSlot(container, HLV_CONTAINER_JSON_STRING);
  return slot && (slot->state & _HLV_SLOT_SET) ? slot->v.bytes : nullptr;
}

HLV_CONTAINER* hlvContainerFromJson(const char* text, HLV_CONTAINER_BUILDER builder) {
  if (!text || !builder) return nullptr;
  nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object() || !document.contains("__numitems__")) {
    hlvLogError("hlvContainerFromJson(): not a container JSON object\n");
    return nullptr;
  }
  HLV_CONTAINER* container = builder();
  if (!_hlvContainerValid(container)) return nullptr;
  uint32_t count = hlvContainerSlotCount(container);
  for (uint32_t i = 0; i < count; ++i) {
    HLV_CONTAINER_SLOT_INFO info;
    if (!hlvContainerSlotInfo(container, i, &info) || !info.declared || !info.name) continue;
    auto member = document.find(info.name);
    if (member == document.end() || member->is_null()) continue;
    if (!setFromJson(container, info, *member)) {
      hlvLogError("hlvContainerFromJson(): member '%s' does not fit object 0x%X\n", info.name, info.oid);
      hlvContainerFree(container);
      return nullptr;
    }
  }
  return container;
}

HLV_CONTAINER* hlvContainerHashFindStr(HLV_HASH* table, HLV_CONTAINER_OID oid, const char* text) {
  if (!table || !text || hlvContainerOidType(oid) != HLV_TYPE_STRING) return nullptr;
  HLV_CONTAINER* found = nullptr;
  HLV_HASH_POS pos = nullptr;
  if (hlvHashLock(table)) {
    while (void* item = hlvHashNext(table, &pos)) {
      auto* container = static_cast<HLV_CONTAINER*>(item);
      if (!_hlvContainerValid(container)) continue;
      std::lock_guard<std::mutex> lock(container->mutex);
      _HlvSlot* slot = _hlvContainerSlot(container, oid);
      if (slot && (slot->state & _HLV_SLOT_SET) && _hlvTextEqualNoCase(slot->v.bytes, text)) {
        found = container;
        break;
      }
    }
    hlvHashUnlock(table);
  }
  return found;
}
