// The registry: a typed value store of keys and values, kept per user.
//
// Keys are paths below the machine root, "\"-separated ("SOFTWARE\\Maker\\Product");
// key and value names compare without regard to letter case and keep the case
// they were created with. Values are strings, 32-bit and 64-bit numbers, or
// bytes. A leading "HKEY_LOCAL_MACHINE\\" or "HKLM\\" on a key path is
// accepted and ignored.
//
// The whole store is one file in the "registry" folder of the per-user base
// folder (hlvSettingsHome()). Every change rewrites it through a temporary
// file and a rename, mode 0600, under an exclusive flock of a lock file
// beside it, so two processes writing at once never lose each other's values
// and a reader never sees half a file.
#pragma once

#include <cstddef>
#include <cstdint>

class CStore;
struct HLV_REGISTRY_PATH;

// Value types (the numbers the stored file uses).
enum HLV_REGISTRY_TYPE {
  HLV_REG_NONE = 0,
  HLV_REG_SZ = 1,
  HLV_REG_BINARY = 3,
  HLV_REG_DWORD = 4,
  HLV_REG_QWORD = 11,
};

constexpr size_t HLV_REGISTRY_TEXT_MAX = 2048;

// Called when a write through a path record fails: (record, value name, message, user data).
typedef void (*HLV_REGISTRY_ERROR_CALLBACK)(const HLV_REGISTRY_PATH* path, const char* valueName,
                                            const char* message, void* user);

// A key of the store named from a product key: "SOFTWARE\\" + product key.
struct HLV_REGISTRY_PATH {
  char key[HLV_REGISTRY_TEXT_MAX];
  HLV_REGISTRY_ERROR_CALLBACK onError;
  void* user;
  int option;  // kept for the callers; the store has a single view
};

// A new record for "SOFTWARE\\<productKey>"; null for a null key or a key
// too long for the record. The key itself is created on the first write.
HLV_REGISTRY_PATH* hlvRegistryPathCreate(const char* productKey, int option);
void hlvRegistryPathFree(HLV_REGISTRY_PATH* path);
// A record for a full key path, without the "SOFTWARE\\" prefix added.
HLV_REGISTRY_PATH* hlvRegistryPathForKey(const char* keyPath, int option);

// --- values through a path record --------------------------------------------

// The string value in the caller's buffer of HLV_REGISTRY_TEXT_MAX bytes
// (cut to fit); null when the value is missing, empty or not a string.
char* hlvRegistryGetString(const HLV_REGISTRY_PATH* path, const char* name, char* buffer);
// The same as a copy owned by the store.
const char* hlvRegistryGetString(const HLV_REGISTRY_PATH* path, const char* name, CStore* store);
// True when the value exists (of any type).
int hlvRegistryIsPresent(const HLV_REGISTRY_PATH* path, const char* name);
// The 32-bit value, or -1 when it is absent or of another type.
int64_t hlvRegistryGetValue(const HLV_REGISTRY_PATH* path, const char* name);
// Writes a string value (null writes an empty string); true on success. A
// failure is logged and handed to the record's error callback.
int hlvRegistrySetString(const HLV_REGISTRY_PATH* path, const char* name, const char* text);
// Writes a 32-bit value; true on success.
int hlvRegistrySetValue(const HLV_REGISTRY_PATH* path, const char* name, uint32_t value);
// 64-bit values: absent or of another type reads as false.
int hlvRegistryGetValue64(const HLV_REGISTRY_PATH* path, const char* name, uint64_t* value);
int hlvRegistrySetValue64(const HLV_REGISTRY_PATH* path, const char* name, uint64_t value);
// Byte values: a copy owned by the store and its length; null when absent,
// empty or of another type.
const void* hlvRegistryGetBinary(const HLV_REGISTRY_PATH* path, const char* name, size_t* length,
                                 CStore* store);
int hlvRegistrySetBinary(const HLV_REGISTRY_PATH* path, const char* name, const void* bytes,
                         size_t length);
// The type of a value, HLV_REG_NONE when absent.
HLV_REGISTRY_TYPE hlvRegistryGetType(const HLV_REGISTRY_PATH* path, const char* name);

// Deletes the value of the key (or of its sub key when one is given); with a
// null value name deletes that key with every key and value below it. True
// when something was deleted; a failure is only logged.
int hlvRegistryDeleteKey(const HLV_REGISTRY_PATH* path, const char* subKey, const char* name);

// --- keys by their text -------------------------------------------------------

// Creates the key and every missing parent; true when it exists afterwards.
int hlvRegistryCreateKey(const char* keyPath);
// True when the key exists.
int hlvRegistryKeyExists(const char* keyPath);
// The string value owned by the store; null when the key or value is missing,
// empty or not a string. Reports no errors.
const char* hlvRegistryQueryString(const char* keyPath, const char* name, CStore* store);
// The key's value names, comma-separated in the order they were created,
// owned by the store; null when the key has none or does not exist.
const char* hlvRegistryGetValueNames(const char* keyPath, CStore* store);
// The names of the key's direct sub keys, comma-separated in name order,
// owned by the store; null when there are none.
const char* hlvRegistryGetSubKeyNames(const char* keyPath, CStore* store);

// The stand-in for asking the system's registry tool for one value: the
// value of the key as the tool prints it (strings as they are, 32-bit and
// 64-bit numbers as "0x%x", bytes as upper-case hexadecimal), owned by the
// store; null when the key or value is missing or the value is not of the
// type the type word names ("REG_SZ", "REG_DWORD", "REG_QWORD", "REG_BINARY").
const char* hlvRegExeQuery(const char* keyPath, const char* name, const char* typeWord, CStore* store);
