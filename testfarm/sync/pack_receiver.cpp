// The receiving side of pack files: an arrived pack is read record by record
// from disk (so that a large pack costs one entry of memory), each entry's
// file written where its own upload would have put it.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/growing_buffer.h"
#include "halvex/files/files.h"
#include "testfarm/sync/sync_records.h"
#include "testfarm/sync/sync_server.h"

using namespace testfarm_sync;

namespace {

constexpr uint32_t kEntryZlib = 0x1;

struct BlockFree {
  void operator()(uint8_t* block) const { hlvFree(block); }
};

// The next record's entry, or null at the end or on a bad record (*bad set).
HLV_CONTAINER* readEntry(FILE* pack, std::vector<uint8_t>& buffer, bool* bad) {
  uint32_t length = 0;
  size_t got = fread(&length, 1, 4, pack);
  if (got == 0) return nullptr;
  buffer.resize(length);
  if (got != 4 || fread(buffer.data(), 1, length, pack) != length) {
    *bad = true;
    return nullptr;
  }
  HLV_CONTAINER* entry = hlvContainerFromStreamBuf(buffer.data(), buffer.size());
  if (!entry) *bad = true;
  return entry;
}

}  // namespace

void TestFarmSync::unpack(const std::string& packPath, const std::string& serverPath) {
  std::string full = folder_ + "/" + packPath;
  Pack pack;
  pack.name = std::filesystem::path(packPath).filename().string();
  std::vector<std::string> hashes;
  {
    hlvFilePtr file(std::fopen(full.c_str(), "rb"));
    std::vector<uint8_t> buffer;
    bool bad = !file;
    while (file) {
      hlvContainerPtr entry(readEntry(file.get(), buffer, &bad));
      if (!entry) break;
      hlvContainerPtr record(hlvContainerBinaryGetCon(entry.get(), ZQV_SYNC_PACK_RECORD));
      std::string relative = hlvContainerGetText(entry.get(), ZQV_SYNC_PACK_PATH);
      size_t stored = 0;
      const void* content = hlvContainerBinaryGet(entry.get(), ZQV_SYNC_PACK_CONTENT, &stored);
      uint32_t flags = hlvContainerInternalGetUint(entry.get(), ZQV_SYNC_PACK_FLAGS);
      uint64_t size = record ? hlvContainerGetUint64(record.get(), UDM_SYNC_FILE_SIZE) : 0;
      pack.paths.push_back(relative);
      pack.flags.push_back(flags);
      pack.stored.push_back(stored);
      pack.sizes.push_back(size);
      std::unique_ptr<uint8_t, BlockFree> inflated;
      if (flags & kEntryZlib) inflated.reset(hlvInflateExact(content, stored, size, 0));
      const void* bytes = flags & kEntryZlib ? inflated.get() : content;
      bool whole = record && !relative.empty() && (flags & kEntryZlib ? inflated != nullptr : stored == size);
      std::replace(relative.begin(), relative.end(), '\\', '/');
      std::string path = serverPath.empty() ? relative : serverPath + "/" + relative;
      if (!whole || !writeBelow(folder_, path, bytes, size, false)) {
        pack.wellFormed = false;
        continue;
      }
      hashes.push_back(hlvContainerGetText(record.get(), UDM_SYNC_FILE_SHA1));
    }
    pack.wellFormed = pack.wellFormed && !bad;
  }
  std::filesystem::remove(full);
  std::lock_guard<std::mutex> lock(mutex_);
  hashes_.insert(hashes.begin(), hashes.end());
  seen_.packs.push_back(std::move(pack));
}
