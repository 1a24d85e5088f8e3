// Pack files of the folder-sync upload: small files the server lacks are
// gathered into ".zqcat" container-list files in the UDM temporary folder
// and sent as one upload each.
//
// Each entry is appended to the open pack as soon as it is built, so that
// memory holds only the files the workers are reading, never a whole pack.
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/strings.h"
#include "halvex/core/text_log.h"
#include "halvex/core/utf.h"
#include "halvex/files/files.h"
#include "halvex/kit/chilkat/compress.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/sync/machine.h"
#include "halvex/util/text/format.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"

struct UDM_SYNC_PACK_RUN {
  std::mutex lock;  // the pack lock: the open pack and everything below
  FILE* pack = nullptr;
  std::string packPath;
  uint32_t pendingEntries = 0;
  uint64_t pendingBytes = 0;  // stored sizes of the open pack's entries
  uint64_t packLength = 0;    // bytes of the open pack written so far
  uint64_t packNumber = 0;
  uint32_t running = 0;       // workers of this run still working
  std::string prefix;
  std::string tempFolder;
  HLV_LIST* input = nullptr;   // records the server lacks (not owned)
  HLV_LIST* output = nullptr;  // records left unpacked (not owned)
};

namespace {

void logUpload(const char* format, auto... values) {
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_UDM_UPLOAD, HLV_LOG_INFO, format, values...);
}

uint64_t packLimit() { return static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_SYNC_CLIENT_PACK_LIMIT_BYTES)); }

std::string packName(const UDM_SYNC_PACK_RUN& run) {
  char number[32];
  snprintf(number, sizeof number, "%05" PRIu64, run.packNumber);
  return run.prefix + number + ".zqcat";
}

struct StreamFree {
  void operator()(uint8_t* stream) const { hlvContainerStreamFree(stream); }
};
using StreamPtr = std::unique_ptr<uint8_t, StreamFree>;

// One file's entry as its stream, with the stored size of its content.
struct BuiltEntry {
  StreamPtr stream;
  size_t length = 0;
  size_t stored = 0;
};

BuiltEntry buildEntry(UDM_SYNC_CLIENT* client, HLV_CONTAINER* record, const std::vector<uint8_t>& content) {
  hlvContainerPtr entry(tarvelonContainerPackEntry());
  hlvContainerBinarySetCon(entry.get(), ZQV_SYNC_PACK_RECORD, record);
  hlvContainerSet(entry.get(), ZQV_SYNC_PACK_PATH, zqvCloudUdmSyncRelativePath(record).c_str());
  HlvSharedBuffer packed;
  if (client->packCompression && !content.empty()) packed = hlvCompressToBuffer(HLV_COMPRESS_ZLIB, content.data(), content.size());
  bool compressed = packed && packed->size() < content.size();
  const std::vector<uint8_t>& stored = compressed ? *packed : content;
  hlvContainerBinarySet(entry.get(), ZQV_SYNC_PACK_CONTENT, stored.data(), stored.size());
  hlvContainerSet(entry.get(), ZQV_SYNC_PACK_FLAGS, uint32_t{compressed ? 1u : 0u});
  BuiltEntry built;
  built.stored = stored.size();
  built.stream.reset(hlvContainerStreamCreate(entry.get(), &built.length));
  return built;
}

bool openNextPack(UDM_SYNC_PACK_RUN& run) {
  run.packPath = run.tempFolder + "/" + packName(run);
  // Private like every container-list file: the pack holds the user's files.
  int fd = open(run.packPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  run.pack = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  run.packLength = 0;
  if (fd >= 0 && !run.pack) close(fd);
  if (!run.pack) hlvLogError("Cannot create pack file: %s\n", run.packPath.c_str());
  return run.pack != nullptr;
}

// Writes the parts whole to the descriptor at its offset.
bool writeAllOf(int fd, iovec* parts, int count) {
  while (count > 0) {
    ssize_t n = writev(fd, parts, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    auto left = static_cast<size_t>(n);
    for (; count > 0 && left >= parts->iov_len; ++parts, --count) left -= parts->iov_len;
    if (count > 0) {
      parts->iov_base = static_cast<uint8_t*>(parts->iov_base) + left;
      parts->iov_len -= left;
    }
  }
  return true;
}

// Appends one record of the container-list file format in one write; a
// record that does not go out whole is cut off again, so that the pack
// stays readable. The pack is written through its descriptor alone, so its
// stream holds nothing to flush.
bool appendEntry(UDM_SYNC_PACK_RUN& run, const BuiltEntry& entry) {
  if (!entry.stream || entry.length > UINT32_MAX) return false;
  auto before = static_cast<off_t>(run.packLength);
  auto word = static_cast<uint32_t>(entry.length);
  iovec parts[2] = {{&word, 4}, {entry.stream.get(), entry.length}};
  int fd = fileno(run.pack);
  bool written = writeAllOf(fd, parts, 2);
  if (written) {
    run.packLength += 4 + entry.length;
  } else if (ftruncate(fd, before) != 0 || lseek(fd, before, SEEK_SET) != before) {
    hlvLogError("Pack file left damaged: %s\n", run.packPath.c_str());
  }
  return written;
}

// Under the pack lock: the entry joins the open pack (a new one when it
// would pass the limit); false when it could not be written.
bool addEntry(UDM_SYNC_CLIENT* client, UDM_SYNC_PACK_RUN& run, const BuiltEntry& entry) {
  if (run.pendingEntries && run.pendingBytes + entry.stored > packLimit()) zqvCloudUdmSyncPackClose(client, &run);
  if (!run.pack && !openNextPack(run)) return false;
  if (!appendEntry(run, entry)) return false;
  run.pendingBytes += entry.stored;
  ++run.pendingEntries;
  return true;
}

void packOne(UDM_SYNC_CLIENT* client, UDM_SYNC_PACK_RUN& run, HLV_CONTAINER* record) {
  std::string path = hlvContainerGetText(record, UDM_SYNC_FILE_PARENT_KEY);
  auto size = static_cast<size_t>(hlvContainerGetUint64(record, UDM_SYNC_FILE_SIZE));
  if (size >= uint64_t{client->packSizeMiB} * 1048576) {
    hlvTextLogPrint(client->attemptLog, "not adding to packfile (too large): %s    fileSize: %zu\n", path.c_str(), size);
    hlvListAdd(run.output, record);
    return;
  }
  std::u16string wide;
  hlvUtf8ToUtf16(path.data(), path.size(), &wide);
  std::shared_ptr<std::vector<uint8_t>> content = hlvReadFileBytes(wide);
  if (!content) {
    hlvTextLogPrint(client->attemptLog, "not adding to packfile (can't load): %s    fileSize: %zu\n", path.c_str(), size);
    hlvListAdd(run.output, record);
    return;
  }
  BuiltEntry entry = buildEntry(client, record, *content);
  content.reset();
  bool added;
  {
    std::lock_guard<std::mutex> lock(run.lock);
    added = addEntry(client, run, entry);
  }
  if (!added) {
    hlvListAdd(run.output, record);  // sent on its own instead
    return;
  }
  hlvTextLogPrint(client->attemptLog,
                  "adding to packfile: %s    Relpath: %s  OrigSize: %zu    PackedSize: %u   PackPct: %s\n",
                  path.c_str(), zqvCloudUdmSyncRelativePath(record).c_str(), size,
                  static_cast<uint32_t>(entry.stored),
                  hlvPercentText(static_cast<double>(entry.stored), static_cast<double>(size), false).c_str());
  zqvCloudUdmSyncCount64(client->transferSize, size);
  hlvContainerFree(record);
}

}  // namespace

void zqvCloudUdmSyncPackWorker(UDM_SYNC_CLIENT* client, UDM_SYNC_PACK_RUN* run) {
  if (!client || !run) return;
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListPopHead(run->input))) {
    if (zqvCloudUdmSyncAborted(client)) {
      hlvContainerFree(record);
      continue;
    }
    packOne(client, *run, record);
  }
  std::lock_guard<std::mutex> lock(run->lock);
  // Empty files add no bytes: the entries decide whether a pack is open.
  if (--run->running == 0 && run->pendingEntries) zqvCloudUdmSyncPackClose(client, run);
}

void zqvCloudUdmSyncPackClose(UDM_SYNC_CLIENT* client, UDM_SYNC_PACK_RUN* run) {
  if (!client || !run || !run->pack) return;
  fclose(run->pack);
  run->pack = nullptr;
  int64_t onDisk = hlvFileSize64(run->packPath.c_str());
  auto size = static_cast<uint64_t>(onDisk < 0 ? 0 : onDisk);
  HLV_CONTAINER* record = tarvelonContainerUdmSyncFile();
  hlvContainerSet(record, UDM_SYNC_FILE_PARENT_KEY, run->packPath.c_str());
  std::string name = hlvPathFileName(run->packPath);
  hlvContainerBinarySet(record, UDM_SYNC_FILE_REF_PATH_UTF8, name.data(), name.size());
  hlvContainerSetUint64(record, UDM_SYNC_FILE_SIZE, size);
  hlvContainerSet(record, UDM_SYNC_FILE_FLAGS, uint32_t{ZQV_SYNC_FILE_PACK | ZQV_SYNC_FILE_ABSOLUTE});
  zqvCloudUdmSyncCount64(client->packBytes, size);
  hlvTextLogPrint(client->attemptLog, "Closing packfile: %s Size: %llu\n", run->packPath.c_str(),
                  static_cast<unsigned long long>(size));
  zqvCloudUdmSyncCount(client->detectedFiles);
  zqvCloudUdmSyncCount(client->packFiles);
  // The send thread waits for every file it was promised.
  zqvCloudUdmSyncCount(client->filesToUpload);
  zqvCloudUdmSyncCount(client->transferredFiles);
  hlvListAdd(client->transferQueue, record);
  zqvCloudUdmSyncCount(client->packedFiles, run->pendingEntries);
  run->pendingEntries = 0;
  run->pendingBytes = 0;
  ++run->packNumber;
  zqvCloudUdmSyncStamp(client);
}

void zqvCloudUdmSyncPackRun(UDM_SYNC_CLIENT* client, HLV_LIST* input, HLV_LIST* output) {
  if (!client || !input || !output) return;
  UDM_SYNC_PACK_RUN run;
  run.prefix = hlvRandomName(10) + "_";
  run.tempFolder = zqvCloudUdmClientTempPath();
  run.input = input;
  run.output = output;
  unsigned workers = zqvCloudUdmSyncWorkersFor(client->threadPercent);
  run.running = workers;
  logUpload("Packing sync list using: %u threads\n", workers);
  std::vector<std::thread> threads;
  if (!zqvCloudUdmSyncStartWorkers(workers, [client, &run] { zqvCloudUdmSyncPackWorker(client, &run); }, &threads)) {
    // The workers that started pack everything; without one the records go
    // unpacked.
    std::lock_guard<std::mutex> lock(run.lock);
    run.running -= workers - static_cast<unsigned>(threads.size());
    if (threads.empty())
      while (void* record = hlvListPopHead(input)) hlvListAdd(output, record);
    else if (run.running == 0 && run.pendingEntries)
      zqvCloudUdmSyncPackClose(client, &run);
  }
  for (std::thread& thread : threads) thread.join();
}

void zqvCloudUdmSyncRemoveUnsentPacks(UDM_SYNC_CLIENT* client) {
  if (!client || !hlvListLock(client->transferQueue)) return;
  HLV_LIST_POS pos = nullptr;
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(client->transferQueue, &pos)))
    if (hlvContainerIsFlagSet2(record, UDM_SYNC_FILE_FLAGS, ZQV_SYNC_FILE_PACK))
      hlvRemoveFileRetry(hlvContainerGetText(record, UDM_SYNC_FILE_PARENT_KEY), 60);
  hlvListUnlock(client->transferQueue);
}
