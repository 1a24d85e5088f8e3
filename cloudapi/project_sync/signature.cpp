#include "cloudapi/project_sync/signature.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "halvex/container/container_list.h"
#include "halvex/container/pack.h"
#include "halvex/core/digest.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/files/confined.h"
#include "halvex/files/file_list.h"
#include "halvex/files/files.h"
#include "tarvelon/layouts/requests.h"

namespace {

constexpr size_t kHashLength = 40;

#define SYNC_LOG(...) zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_SYNC, HLV_LOG_INFO, __VA_ARGS__)

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// The path's components, the drive letter of "x:" in upper case; false for a
// "." or ".." component.
bool components(const std::string& path, std::vector<std::string>* parts) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    std::string part = path.substr(start, end - start);
    if (part == "." || part == "..") return false;
    if (!part.empty()) parts->push_back(part);
    start = end + 1;
  }
  if (!parts->empty() && (*parts)[0].size() == 2 && (*parts)[0][1] == ':')
    (*parts)[0][0] = static_cast<char>(std::toupper(static_cast<unsigned char>((*parts)[0][0])));
  return true;
}

struct Entry {
  std::string name;
  std::string extension;
  uint64_t size;
  char hash[kHashLength + 1];
};

struct Listing {
  std::string prefix;
  std::vector<Entry> entries;
  uint64_t total = 0;
};

int collect(const HLV_FILE_LIST* node, void* user) {
  auto* listing = static_cast<Listing*>(user);
  if (node->isFolder || strcasecmp(node->name, "thumbs.db") == 0) return 1;
  Entry entry;
  entry.name = listing->prefix.empty() ? node->relPath : listing->prefix + "\\" + node->relPath;
  entry.extension = node->extension ? node->extension : "";
  entry.size = node->size;
  char text[4096 + 64];
  int length = snprintf(text, sizeof text, "%s %" PRIu64 " %" PRIu64, entry.name.c_str(), entry.size,
                        static_cast<uint64_t>(node->modTime));
  std::string long_text;
  const char* hashed = text;
  if (length < 0) return 1;
  if (static_cast<size_t>(length) >= sizeof text) {
    long_text = entry.name + " " + std::to_string(entry.size) + " " + std::to_string(node->modTime);
    hashed = long_text.c_str();
    length = static_cast<int>(long_text.size());
  }
  hlvSha1HexBuf(hashed, static_cast<size_t>(length), entry.hash, sizeof entry.hash);
  listing->total += entry.size;
  listing->entries.push_back(std::move(entry));
  return 1;
}

// SHA-1 over the entry hashes in ascending order of their text.
void folderSignature(const std::vector<Entry>& entries, char* signature, size_t size) {
  std::vector<const char*> hashes;
  hashes.reserve(entries.size());
  for (const Entry& entry : entries) hashes.push_back(entry.hash);
  std::sort(hashes.begin(), hashes.end(), [](const char* a, const char* b) { return strcasecmp(a, b) < 0; });
  std::string joined;
  joined.reserve(hashes.size() * kHashLength);
  for (const char* hash : hashes) joined.append(hash, kHashLength);
  hlvSha1HexBuf(joined.data(), joined.size(), signature, size);
}

HLV_CONTAINER* entryRecord(const Entry& entry) {
  HLV_CONTAINER* record = tarvelonContainerSyncFile();
  hlvContainerSet(record, SYNC_FILE_HASH, entry.hash);
  hlvContainerSet(record, SYNC_FILE_NAME, entry.name.c_str());
  hlvContainerSetUint64(record, SYNC_FILE_SIZE, entry.size);
  hlvContainerSet(record, SYNC_FILE_FLAGS, uint32_t{ZQV_SYNC_FILE_NEW});
  hlvContainerSet(record, SYNC_FILE_EXTENSION, entry.extension.c_str());
  return record;
}

HLV_CONTAINER* newList(const char* signature, const char* path, HLV_LIST* entries, uint64_t total) {
  HLV_CONTAINER* list = tarvelonContainerSyncFileList();
  hlvContainerSet(list, SYNC_FILE_LIST_SIGNATURE, signature);
  hlvContainerSet(list, SYNC_FILE_LIST_PATH, path);
  hlvContainerBinaryTableSet(list, SYNC_FILE_LIST_ENTRIES, entries);
  hlvContainerSetUint64(list, SYNC_FILE_LIST_TOTAL, total);
  return list;
}

// The entries of a list as an owning holder (empty when it has none).
std::unique_ptr<CHlvContainerList> entriesOf(HLV_CONTAINER* list) {
  HLV_LIST* table = hlvContainerBinaryTableGet(list, SYNC_FILE_LIST_ENTRIES);
  auto holder = std::make_unique<CHlvContainerList>(table, true);
  hlvContainerListDestroy(table);
  return holder;
}

const char* text(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) {
  const char* value = hlvContainerInternalGetStr(record, oid);
  return value ? value : "";
}

// Whether the file the server list names still exists below its folder.
class ServerFolder {
 public:
  explicit ServerFolder(const char* path) {
    HLV_CONFINED* root = nullptr;
    if (path && *path && hlvIsDirectory(path) && hlvConfinedOpenRoot(path, 0, &root) == HLV_CONFINED_OK)
      root_.reset(root);
  }
  bool holds(const char* name) const {
    struct stat info;
    return root_ && hlvConfinedStat(root_.get(), name, &info) == HLV_CONFINED_OK;
  }

 private:
  hlvConfinedRootPtr root_;
};

// Relative names compared without regard to letter case. The lists are read
// in place (a 100,000-entry list makes no container per entry); each
// entry's name is hashed once, both lists are sorted by (hash, name) and
// walked side by side, so a large list costs one sort, not a probe per entry.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr HLV_CONTAINER_OID kEntryTexts[] = {SYNC_FILE_NAME, SYNC_FILE_HASH};
enum : size_t { kNameText, kHashText };

struct Keyed {
  uint64_t hash;
  std::string_view name;
  size_t index;  // position in its list
};

int compareNames(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char x = lowerAscii(a[i]), y = lowerAscii(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compareKeys(const Keyed& a, const Keyed& b) {
  if (a.hash != b.hash) return a.hash < b.hash ? -1 : 1;
  return compareNames(a.name, b.name);
}

// The entries of a list read in place, with their names in search order
// (none when the list holds no readable table).
struct Entries {
  std::vector<HLV_TABLE_ITEM> items;
  std::vector<Keyed> keys;
};

Entries entriesInPlace(HLV_CONTAINER* list) {
  Entries entries;
  hlvContainerBinaryTableView(list, SYNC_FILE_LIST_ENTRIES, kEntryTexts, std::size(kEntryTexts), &entries.items);
  entries.keys.reserve(entries.items.size());
  for (const HLV_TABLE_ITEM& item : entries.items) {
    std::string_view name = item.text[kNameText];
    uint64_t hash = 1469598103934665603ull;
    for (char c : name) hash = (hash ^ static_cast<unsigned char>(lowerAscii(c))) * 1099511628211ull;
    entries.keys.push_back({hash, name, entries.keys.size()});
  }
  std::sort(entries.keys.begin(), entries.keys.end(),
            [](const Keyed& a, const Keyed& b) { return compareKeys(a, b) < 0; });
  return entries;
}

// For each entry of either list, the position of its namesake in the other
// (kNone when it has none).
constexpr size_t kNone = SIZE_MAX;
struct Matches {
  std::vector<size_t> ofLocal, ofServer;
};
Matches match(const std::vector<Keyed>& mine, const std::vector<Keyed>& theirs) {
  Matches matches{std::vector<size_t>(mine.size(), kNone), std::vector<size_t>(theirs.size(), kNone)};
  size_t i = 0, j = 0;
  while (i < mine.size() && j < theirs.size()) {
    int order = compareKeys(mine[i], theirs[j]);
    if (order < 0) {
      ++i;
    } else if (order > 0) {
      ++j;
    } else {
      // Names equal but for letter case may repeat on either side: each
      // pairs with the first of the other side.
      size_t first = j;
      for (; i < mine.size() && compareKeys(mine[i], theirs[first]) == 0; ++i)
        matches.ofLocal[mine[i].index] = theirs[first].index;
      for (; j < theirs.size() && compareKeys(theirs[j], mine[i - 1]) == 0; ++j)
        matches.ofServer[theirs[j].index] = mine[i - 1].index;
    }
  }
  return matches;
}

bool sameHash(std::string_view a, std::string_view b) {
  return a.size() == b.size() && compareNames(a, b) == 0;
}

// A container of the entry with the difference's flag, logged as line says.
HLV_CONTAINER* flaggedEntry(const HLV_TABLE_ITEM& item, uint32_t flags, const char* line) {
  HLV_CONTAINER* entry = hlvContainerFromStreamBuf(item.stream, item.length);
  if (!entry) return nullptr;
  hlvContainerSet(entry, SYNC_FILE_FLAGS, flags);
  SYNC_LOG(line, std::string(item.text[kNameText]).c_str());
  return entry;
}

const char* kindOf(uint32_t flags) {
  if (flags & ZQV_SYNC_FILE_NEW) return "New:     ";
  if (flags & ZQV_SYNC_FILE_MODIFIED) return "Modified:";
  if (flags & ZQV_SYNC_FILE_DELETED) return "Deleted: ";
  return "none";
}

void printEntries(const CHlvContainerList& entries) {
  uint32_t number = 0;
  for (HLV_CONTAINER* entry : entries)
    SYNC_LOG("%06u %s  ../%s  Size: %" PRIu64 "\n", ++number,
             kindOf(hlvContainerInternalGetUint(entry, SYNC_FILE_FLAGS)), text(entry, SYNC_FILE_NAME),
             hlvContainerGetUint64(entry, SYNC_FILE_SIZE));
}

}  // namespace

std::string zqvCloudSyncTidyPath(const char* path) {
  std::string tidy = path ? path : "";
  while (tidy.size() > 1 && isSeparator(tidy.back())) tidy.pop_back();
  if (tidy.size() >= 2 && tidy[1] == ':')
    tidy[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(tidy[0])));
  return tidy;
}

bool zqvCloudSyncPathWithin(const char* folder, const char* subFolder, std::string* below) {
  std::vector<std::string> outer, inner;
  if (!folder || !subFolder || !components(folder, &outer) || !components(subFolder, &inner)) return false;
  if (inner.size() < outer.size() || !std::equal(outer.begin(), outer.end(), inner.begin())) return false;
  std::string rest;
  for (size_t i = outer.size(); i < inner.size(); ++i) rest += (rest.empty() ? "" : "\\") + inner[i];
  if (below) *below = rest;
  return true;
}

HLV_CONTAINER* zqvCloudSyncFileList(const char* folder, const char* subFolder) {
  if (!folder || !hlvIsDirectory(folder)) return nullptr;
  std::string root = zqvCloudSyncTidyPath(folder), listed = root;
  Listing listing;
  if (subFolder) {
    listed = zqvCloudSyncTidyPath(subFolder);
    if (!zqvCloudSyncPathWithin(root.c_str(), listed.c_str(), &listing.prefix)) return nullptr;
  }
  SYNC_LOG("Generating file list ...\n");
  hlvFileListWalk(listed.c_str(), collect, &listing, 1);
  if (listing.entries.empty()) return nullptr;
  SYNC_LOG("Creating main sync container (size: %u, Total: %" PRIu64 ")...\n",
           static_cast<uint32_t>(listing.entries.size()), listing.total);
  char signature[kHashLength + 1];
  folderSignature(listing.entries, signature, sizeof signature);
  std::sort(listing.entries.begin(), listing.entries.end(), [](const Entry& a, const Entry& b) {
    int order = strcasecmp(a.name.c_str(), b.name.c_str());
    return order ? order < 0 : a.name < b.name;
  });
  HLV_LIST* entries = hlvContainerListCreate();
  for (const Entry& entry : listing.entries) hlvListAdd(entries, entryRecord(entry));
  HLV_CONTAINER* list = newList(signature, root.c_str(), entries, listing.total);
  hlvContainerListDestroy(entries);
  return list;
}

HLV_CONTAINER* zqvCloudSyncDiff(HLV_CONTAINER* local, HLV_CONTAINER* server) {
  if (!local || !server) return nullptr;
  Entries theirs;
  std::thread preparing([&] { theirs = entriesInPlace(server); });
  Entries mine = entriesInPlace(local);
  preparing.join();
  Matches matches = match(mine.keys, theirs.keys);

  HLV_LIST* differences = hlvContainerListCreate();
  uint64_t total = 0;
  auto add = [&](HLV_CONTAINER* entry) {
    if (!entry) return;
    total += hlvContainerGetUint64(entry, SYNC_FILE_SIZE);
    hlvListAdd(differences, entry);
  };
  for (size_t i = 0; i < mine.items.size(); ++i)
    if (matches.ofLocal[i] == kNone) add(flaggedEntry(mine.items[i], ZQV_SYNC_FILE_NEW, "NEW FILE: %s\n"));
  ServerFolder serverFolder(text(server, SYNC_FILE_LIST_PATH));
  for (size_t j = 0; j < theirs.items.size(); ++j)
    if (matches.ofServer[j] == kNone && !serverFolder.holds(std::string(theirs.items[j].text[kNameText]).c_str()))
      add(flaggedEntry(theirs.items[j], ZQV_SYNC_FILE_DELETED, "REMOVED FILE: %s\n"));
  for (size_t i = 0; i < mine.items.size(); ++i) {
    size_t namesake = matches.ofLocal[i];
    if (namesake != kNone && !sameHash(mine.items[i].text[kHashText], theirs.items[namesake].text[kHashText]))
      add(flaggedEntry(mine.items[i], ZQV_SYNC_FILE_MODIFIED, "MODIFIED FILE: %s\n"));
  }
  HLV_CONTAINER* result = nullptr;
  if (hlvListCount(differences))
    result = newList(text(local, SYNC_FILE_LIST_SIGNATURE), text(local, SYNC_FILE_LIST_PATH), differences, total);
  hlvContainerListDestroy(differences);
  return result;
}

void zqvCloudSyncPrint(HLV_CONTAINER* list, uint32_t form) {
  if (!list || form != 0) return;
  SYNC_LOG("\n");
  SYNC_LOG("Path : %s   Size: %" PRIu64 "\n", text(list, SYNC_FILE_LIST_PATH),
           hlvContainerGetUint64(list, SYNC_FILE_LIST_TOTAL));
  fputs("\n", stdout);
  printEntries(*entriesOf(list));
  SYNC_LOG("\n");
}

void zqvCloudSyncPrintDiff(HLV_LIST* entries, uint32_t form) {
  if (!entries || form != 0) return;
  printEntries(CHlvContainerList(entries));
}

const char* zqvCloudSyncWriteUploadList(HLV_CONTAINER* list, CStore* store) {
  if (!list || !store) return nullptr;
  std::string folder = zqvCloudTempPath();
  if (folder.empty()) return nullptr;
  HLV_LIST* packs = hlvContainerListCreate();
  std::unique_ptr<CHlvContainerList> entries = entriesOf(list);
  for (HLV_CONTAINER* entry : *entries) {
    if (!(hlvContainerInternalGetUint(entry, SYNC_FILE_FLAGS) & (ZQV_SYNC_FILE_NEW | ZQV_SYNC_FILE_MODIFIED)))
      continue;
    HLV_CONTAINER* pack = hlvPackCreateContainer();
    hlvContainerSet(pack, HLV_PACK_NAME, text(entry, SYNC_FILE_NAME));
    hlvContainerSetUint64(pack, HLV_PACK_SIZE, hlvContainerGetUint64(entry, SYNC_FILE_SIZE));
    hlvContainerSet(pack, HLV_PACK_INNER_NAME, text(entry, SYNC_FILE_NAME));
    hlvListAdd(packs, pack);
  }
  const char* path = nullptr;
  if (hlvListCount(packs)) {
    path = store->format("%s/%s.dat", folder.c_str(), hlvRandomHex(6, store));
    if (!hlvContainerListFileSave(packs, path)) path = nullptr;
  }
  hlvContainerListDestroy(packs);
  return path;
}
