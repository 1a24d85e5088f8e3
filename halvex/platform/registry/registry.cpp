// The registry calls over the value store.
#include "halvex/platform/registry/registry.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <new>

#include "halvex/core/alloc.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/platform/registry/store_file.h"

namespace {

std::string _keyOf(const HLV_REGISTRY_PATH* path, const char* subKey = nullptr) {
  if (!path) return std::string();
  std::string key = path->key;
  if (subKey && *subKey) key += std::string("\\") + subKey;
  return _hlvRegistryCanonicalPath(key);
}

bool _validName(const char* name) { return name && *name; }

// A copy of one value, taken under the store's read lock.
bool _lookup(const std::string& key, const char* name, _RegValue* out) {
  if (key.empty() || !_validName(name)) return false;
  bool found = false;
  _hlvRegistryRead([&](const _RegStore& store) {
    const _RegKey* entry = store.find(key);
    const _RegValue* value = entry ? entry->find(name) : nullptr;
    if (value) {
      *out = *value;
      found = true;
    }
  });
  return found;
}

void _reportWriteFailure(const HLV_REGISTRY_PATH* path, const char* name, const char* message) {
  hlvLogError("registry: %s '%s' of '%s'\n", message, name ? name : "(null)", path ? path->key : "(null)");
  if (path && path->onError) path->onError(path, name, message, path->user);
}

int _put(const HLV_REGISTRY_PATH* path, const char* name, _RegValue value) {
  std::string key = _keyOf(path);
  if (key.empty() || !_validName(name)) {
    _reportWriteFailure(path, name, "cannot write a value without a key or a name:");
    return 0;
  }
  value.name = name;
  bool ok = _hlvRegistryUpdate([&](_RegStore& store) {
    store.create(key).put(std::move(value));
    return true;
  });
  if (!ok) _reportWriteFailure(path, name, "cannot write the value");
  return ok ? 1 : 0;
}

const char* _joined(const std::vector<std::string>& names, CStore* store) {
  if (names.empty() || !store) return nullptr;
  std::string out;
  for (const std::string& name : names) {
    if (!out.empty()) out += ",";
    out += name;
  }
  return store->strndup(out.data(), out.size());
}

const char* _typeWord(HLV_REGISTRY_TYPE type) {
  switch (type) {
    case HLV_REG_SZ: return "REG_SZ";
    case HLV_REG_BINARY: return "REG_BINARY";
    case HLV_REG_DWORD: return "REG_DWORD";
    case HLV_REG_QWORD: return "REG_QWORD";
    default: return "REG_NONE";
  }
}

HLV_REGISTRY_PATH* _newPath(const std::string& key, int option) {
  if (key.size() >= HLV_REGISTRY_TEXT_MAX) {
    hlvLogError("registry: key path too long (%zu bytes)\n", key.size());
    return nullptr;
  }
  auto* path = static_cast<HLV_REGISTRY_PATH*>(hlvCalloc(1, sizeof(HLV_REGISTRY_PATH)));
  if (!path) return nullptr;
  memcpy(path->key, key.c_str(), key.size() + 1);
  path->option = option;
  return path;
}

}  // namespace

HLV_REGISTRY_PATH* hlvRegistryPathCreate(const char* productKey, int option) {
  if (!productKey) return nullptr;
  return _newPath(std::string("SOFTWARE\\") + productKey, option);
}

HLV_REGISTRY_PATH* hlvRegistryPathForKey(const char* keyPath, int option) {
  if (!keyPath) return nullptr;
  return _newPath(keyPath, option);
}

void hlvRegistryPathFree(HLV_REGISTRY_PATH* path) {
  if (path) hlvFree(path);
}

char* hlvRegistryGetString(const HLV_REGISTRY_PATH* path, const char* name, char* buffer) {
  if (!buffer) return nullptr;
  _RegValue value;
  if (!_lookup(_keyOf(path), name, &value) || value.type != HLV_REG_SZ || value.bytes.empty()) return nullptr;
  snprintf(buffer, HLV_REGISTRY_TEXT_MAX, "%s", value.bytes.c_str());
  return buffer[0] ? buffer : nullptr;
}

const char* hlvRegistryGetString(const HLV_REGISTRY_PATH* path, const char* name, CStore* store) {
  if (!store) return nullptr;
  char buffer[HLV_REGISTRY_TEXT_MAX];
  const char* text = hlvRegistryGetString(path, name, buffer);
  return text ? store->strdup(text) : nullptr;
}

int hlvRegistryIsPresent(const HLV_REGISTRY_PATH* path, const char* name) {
  _RegValue value;
  return _lookup(_keyOf(path), name, &value) ? 1 : 0;
}

HLV_REGISTRY_TYPE hlvRegistryGetType(const HLV_REGISTRY_PATH* path, const char* name) {
  _RegValue value;
  return _lookup(_keyOf(path), name, &value) ? value.type : HLV_REG_NONE;
}

int64_t hlvRegistryGetValue(const HLV_REGISTRY_PATH* path, const char* name) {
  _RegValue value;
  if (!_lookup(_keyOf(path), name, &value) || value.type != HLV_REG_DWORD) return -1;
  return int64_t(uint32_t(value.number));
}

int hlvRegistryGetValue64(const HLV_REGISTRY_PATH* path, const char* name, uint64_t* out) {
  _RegValue value;
  if (!_lookup(_keyOf(path), name, &value) || value.type != HLV_REG_QWORD) return 0;
  if (out) *out = value.number;
  return 1;
}

const void* hlvRegistryGetBinary(const HLV_REGISTRY_PATH* path, const char* name, size_t* length,
                                 CStore* store) {
  if (length) *length = 0;
  _RegValue value;
  if (!store || !_lookup(_keyOf(path), name, &value) || value.type != HLV_REG_BINARY || value.bytes.empty())
    return nullptr;
  if (length) *length = value.bytes.size();
  return store->memdup(value.bytes.data(), value.bytes.size());
}

int hlvRegistrySetString(const HLV_REGISTRY_PATH* path, const char* name, const char* text) {
  _RegValue value;
  value.type = HLV_REG_SZ;
  value.bytes = text ? text : "";
  return _put(path, name, std::move(value));
}

int hlvRegistrySetValue(const HLV_REGISTRY_PATH* path, const char* name, uint32_t number) {
  _RegValue value;
  value.type = HLV_REG_DWORD;
  value.number = number;
  return _put(path, name, std::move(value));
}

int hlvRegistrySetValue64(const HLV_REGISTRY_PATH* path, const char* name, uint64_t number) {
  _RegValue value;
  value.type = HLV_REG_QWORD;
  value.number = number;
  return _put(path, name, std::move(value));
}

int hlvRegistrySetBinary(const HLV_REGISTRY_PATH* path, const char* name, const void* bytes, size_t length) {
  if (!bytes && length) {
    _reportWriteFailure(path, name, "no bytes for the value");
    return 0;
  }
  _RegValue value;
  value.type = HLV_REG_BINARY;
  if (length) value.bytes.assign(static_cast<const char*>(bytes), length);
  return _put(path, name, std::move(value));
}

int hlvRegistryDeleteKey(const HLV_REGISTRY_PATH* path, const char* subKey, const char* name) {
  std::string key = _keyOf(path, subKey);
  if (key.empty()) {
    hlvLogError("registry: nothing to delete without a key\n");
    return 0;
  }
  bool deleted = false;
  bool ok = _hlvRegistryUpdate(
      [&](_RegStore& store) {
        if (!name) return store.eraseTree(key);
        _RegKey* entry = store.find(key);
        return entry && entry->erase(name);
      },
      &deleted);
  if (!ok) hlvLogError("registry: cannot delete '%s' of '%s'\n", name ? name : "(key)", key.c_str());
  return ok && deleted ? 1 : 0;
}

int hlvRegistryCreateKey(const char* keyPath) {
  std::string key = keyPath ? _hlvRegistryCanonicalPath(keyPath) : std::string();
  if (key.empty()) return 0;
  bool ok = _hlvRegistryUpdate([&](_RegStore& store) {
    if (store.find(key)) return false;
    store.create(key);
    return true;
  });
  if (!ok) hlvLogError("registry: cannot create the key '%s'\n", key.c_str());
  return ok ? 1 : 0;
}

int hlvRegistryKeyExists(const char* keyPath) {
  std::string key = keyPath ? _hlvRegistryCanonicalPath(keyPath) : std::string();
  if (key.empty()) return 0;
  bool exists = false;
  _hlvRegistryRead([&](const _RegStore& store) { exists = store.find(key) != nullptr; });
  return exists ? 1 : 0;
}

const char* hlvRegistryQueryString(const char* keyPath, const char* name, CStore* store) {
  if (!keyPath || !store) return nullptr;
  _RegValue value;
  if (!_lookup(_hlvRegistryCanonicalPath(keyPath), name, &value) || value.type != HLV_REG_SZ ||
      value.bytes.empty())
    return nullptr;
  return store->strndup(value.bytes.data(), value.bytes.size());
}

const char* hlvRegistryGetValueNames(const char* keyPath, CStore* store) {
  std::string key = keyPath ? _hlvRegistryCanonicalPath(keyPath) : std::string();
  if (key.empty()) return nullptr;
  std::vector<std::string> names;
  _hlvRegistryRead([&](const _RegStore& registry) {
    if (const _RegKey* entry = registry.find(key))
      for (const _RegValue& value : entry->values) names.push_back(value.name);
  });
  return _joined(names, store);
}

const char* hlvRegistryGetSubKeyNames(const char* keyPath, CStore* store) {
  std::string key = keyPath ? _hlvRegistryCanonicalPath(keyPath) : std::string();
  if (key.empty()) return nullptr;
  std::vector<std::string> names;
  _hlvRegistryRead([&](const _RegStore& registry) { names = registry.subKeyNames(key); });
  return _joined(names, store);
}

const char* hlvRegExeQuery(const char* keyPath, const char* name, const char* typeWord, CStore* store) {
  if (!keyPath || !typeWord || !store) return nullptr;
  _RegValue value;
  if (!_lookup(_hlvRegistryCanonicalPath(keyPath), name, &value)) return nullptr;
  if (strcasecmp(typeWord, _typeWord(value.type)) != 0) return nullptr;
  switch (value.type) {
    case HLV_REG_SZ:
      return value.bytes.empty() ? nullptr : store->strndup(value.bytes.data(), value.bytes.size());
    case HLV_REG_DWORD:
    case HLV_REG_QWORD:
      return store->format("0x%" PRIx64, value.number);
    case HLV_REG_BINARY: {
      std::string hex;
      static const char kHex[] = "0123456789ABCDEF";
      for (unsigned char c : value.bytes) {
        hex.push_back(kHex[c >> 4]);
        hex.push_back(kHex[c & 15]);
      }
      return hex.empty() ? nullptr : store->strndup(hex.data(), hex.size());
    }
    default:
      return nullptr;
  }
}
