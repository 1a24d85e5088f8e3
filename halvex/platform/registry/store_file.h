// The registry's in-memory model and the one file that keeps it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "halvex/platform/registry/registry.h"

struct _RegValue {
  std::string name;
  HLV_REGISTRY_TYPE type = HLV_REG_NONE;
  uint64_t number = 0;  // HLV_REG_DWORD, HLV_REG_QWORD
  std::string bytes;    // HLV_REG_SZ, HLV_REG_BINARY
};

struct _RegKey {
  std::string path;  // as first created
  std::vector<_RegValue> values;  // in creation order

  _RegValue* find(std::string_view name);
  const _RegValue* find(std::string_view name) const;
  // Replaces the value of that name (keeping its position) or appends it.
  void put(_RegValue value);
  bool erase(std::string_view name);
};

// Keys by their folded path (ASCII lower case). A key's parents exist as keys
// of their own.
struct _RegStore {
  std::map<std::string, _RegKey> keys;

  _RegKey* find(std::string_view path);
  const _RegKey* find(std::string_view path) const;
  // The key, made with every missing parent.
  _RegKey& create(std::string_view path);
  // Removes the key and every key below it; true when it existed.
  bool eraseTree(std::string_view path);
  // Direct sub keys' last path components, in folded-name order.
  std::vector<std::string> subKeyNames(std::string_view path) const;
};

// A key path in its canonical form: machine root prefix removed, separators
// "\" single, none leading or trailing. Empty when nothing is left.
std::string _hlvRegistryCanonicalPath(std::string_view path);
std::string _hlvRegistryFold(std::string_view text);

std::string _hlvRegistrySerialize(const _RegStore& store);
// False when the text is not a store file (the store is then left unchanged).
bool _hlvRegistryParse(std::string_view text, _RegStore* store);

// Runs read against the current store (loaded when the file changed); false
// when the store file exists but cannot be read or parsed.
bool _hlvRegistryRead(const std::function<void(const _RegStore&)>& read);
// Under the store's exclusive lock, loads the newest file, lets change edit
// it and writes it back atomically when change returns true. The result is
// false when the store cannot be locked, read or written; *changed tells
// whether change reported a change.
bool _hlvRegistryUpdate(const std::function<bool(_RegStore&)>& change, bool* changed = nullptr);
// The path of the store file (for messages and tests).
std::string _hlvRegistryFilePath();
