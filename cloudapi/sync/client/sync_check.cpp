// The sync check (which local files the server holds in the same state)
// with its report, and the summaries every sync run writes into its attempt
// log before COMPLETE.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/digest.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/core/text_log.h"
#include "halvex/core/thread.h"
#include "halvex/core/utf.h"
#include "halvex/files/files.h"
#include "halvex/files/paths.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/sqlite/sqlite.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/names/names.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/transfer/transfer.h"

namespace {


UDM_SYNC_CLIENT* asClient(void* argument) { return static_cast<UDM_SYNC_CLIENT*>(argument); }


uint32_t databaseRows() { return static_cast<uint32_t>(hlvSqliteTableCount(zqvCloudUdmSyncTable())); }

std::string thousands(uint64_t value) {
  CStore store;
  return hlvFormatThousands(value, &store);
}

std::string trimmed(std::string text) {
  text.erase(0, text.find_first_not_of(" \t\r\n"));
  text.erase(text.find_last_not_of(" \t\r\n") + 1);
  return text;
}

// "\n" and the name padded with "-" to 60 characters in all, then "\n".
void sectionHeader(HLV_TEXT_LOG* log, const char* name) {
  std::string text = std::string("\n") + name;
  if (text.size() < 60) text.append(60 - text.size(), '-');
  hlvTextLogPrint(log, "%s\n", text.c_str());
}

void writeClosingBlock(UDM_SYNC_CLIENT* client, uint64_t seconds) {
  FILE* report = client->reportFile;
  fprintf(report, "\n");
  fprintf(report, "Number of files   : %u\n", static_cast<uint32_t>(client->counters[UDM_SYNC_COUNTER_FILES_CHECKED]));
  fprintf(report, "Execute Time      : %u secs\n", static_cast<uint32_t>(seconds));
  fprintf(report, "Synced            : %s\n", thousands(client->synced).c_str());
  fprintf(report, "Not synced        : %s\n", thousands(client->notSynced).c_str());
  fprintf(report, "Size mismatch     : %s\n", thousands(client->sizeMismatch).c_str());
  fprintf(report, "Mod Time mismatch : %s\n", thousands(client->modTimeMismatch).c_str());
  fprintf(report, "Hash mismatch     : %s\n", thousands(client->hashMismatch).c_str());
  fprintf(report, "Missing files     : %s\n", thousands(client->missingFiles).c_str());
  fprintf(report, "Duplicate files   : %s\n", thousands(client->listDuplicates).c_str());
  fprintf(report, "Total file size   : %s\n", thousands(client->checkedBytes).c_str());
  fprintf(report, "\n");
}

// The report file in the cloud API's temporary folder, under a random name.
FILE* createReport(std::string& path) {
  CStore store;
  path = zqvCloudTempPath() + "/" + hlvRandomHex(5, &store) + ".txt";
  return hlvFileOpen(path.c_str(), "w");
}

std::string readWhole(const std::string& path) {
  std::string text;
  if (FILE* file = hlvFileOpen(path.c_str(), "rb")) {
    char buffer[65536];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, read);
    fclose(file);
  }
  return text;
}

char16_t* wideCopy(const std::string& text) {
  std::u16string wide;
  hlvUtf8ToUtf16(text.data(), text.size(), &wide);
  return hlvWcsdup(wide.c_str());
}

UDM_SYNC_CLIENT* checkClient(CLOUD_TRANSFER* connection, const char* cid, const char* path, FILE* report, int csv) {
  UDM_SYNC_CLIENT* client = zqvCloudUdmSyncClientCreate(nullptr, nullptr);
  if (!hlvIsDirectory(path)) client->checkListText = wideCopy(readWhole(path));
  zqvCloudUdmSyncClientSetText(&client->cid, cid);
  zqvCloudUdmSyncClientSetText(&client->name, path);
  CStore store;
  const char* normal = hlvPathNormalize(path, &store);
  zqvCloudUdmSyncClientSetText(&client->localPath, normal ? hlvPathToPosix(normal).c_str() : path);
  client->csvMode = csv ? 1 : 0;
  client->connection = connection;
  client->reportFile = report;
  return client;
}

void runCheckThreads(UDM_SYNC_CLIENT* client) {
  struct Body {
    const char* name;
    HLV_THREAD_PROC proc;
  };
  const Body bodies[] = {
      {"PTHREAD_CAPI_UDM_SYNC_CLIENT_CHECK_SCAN", zqvCloudUdmSyncScanThread},
      {"PTHREAD_CAPI_UDM_SYNC_CLIENT_CHECK_CHECK", zqvCloudUdmSyncCheckMoveThread},
      {"PTHREAD_CAPI_UDM_SYNC_CLIENT_CHECK_CHECK_2", zqvCloudUdmSyncCheckReportThread},
  };
  HLV_THREAD* threads[3] = {};
  for (size_t i = 0; i < 3; ++i) hlvThreadCreate(&threads[i], bodies[i].name, nullptr, bodies[i].proc, client);
  for (HLV_THREAD* thread : threads)
    if (thread) hlvThreadJoin(thread, nullptr);
}

void reportBatch(UDM_SYNC_CLIENT* client, HLV_LIST* batch, uint32_t& lineNumber) {
  hlvContainerPtr request(zqvCloudUdmSyncRequestCreate(client, ZQV_SYNC_OP_CHECK_LIST));
  hlvContainerBinaryTableSet(request.get(), ZQV_SYNC_REQ_PAYLOAD, batch);
  hlvContainerPtr reply;
  {
    std::lock_guard<std::mutex> lock(client->requestLock);
    reply.reset(zqvCloudUdmSyncRequest(client, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, request.get()));
  }
  if (zqvCloudUdmSyncReplyStatus(reply.get()) != 1) return;
  hlvContainerListPtr returned(hlvContainerBinaryTableGet(reply.get(), ZQV_SYNC_REQ_PAYLOAD));
  if (!returned) return;
  uint32_t replyFlags = hlvContainerInternalGetUint(reply.get(), ZQV_SYNC_REQ_FLAGS);
  HLV_LIST_POS pos = nullptr;
  if (!hlvListLock(returned.get())) return;
  while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(returned.get(), &pos))) {
    std::string local = zqvCloudUdmSyncLocalPath(client, record);
    uint32_t flags = hlvContainerInternalGetUint(record, UDM_SYNC_FILE_FLAGS) | (replyFlags & ZQV_SYNC_FILE_NOT_SYNCED);
    std::string words = zqvCloudUdmSyncStatusWords(client, flags);
    if (client->csvMode) {
      fprintf(client->reportFile, "%s,%s\n", local.c_str(), words.c_str());
    } else {
      std::string size = thousands(hlvContainerGetUint64(record, UDM_SYNC_FILE_SIZE));
      fprintf(client->reportFile, "%-6u %-125.125s %-20.20s   %s\n", ++lineNumber, local.c_str(), size.c_str(),
              words.c_str());
    }
    zqvCloudUdmSyncCountSigned(client->counters[UDM_SYNC_COUNTER_FILES_CHECKED]);
    int64_t localSize = hlvFileSize64(local.c_str());
    if (localSize > 0) zqvCloudUdmSyncCount64(client->checkedBytes, static_cast<uint64_t>(localSize));
  }
  hlvListUnlock(returned.get());
}

}  // namespace

std::string zqvCloudUdmSyncStatusWords(UDM_SYNC_CLIENT* client, uint32_t flags) {
  if (flags & ZQV_SYNC_FILE_NOT_SYNCED) {
    zqvCloudUdmSyncCount(client->notSynced);
    return "notSynced";
  }
  struct Word {
    uint32_t flag;
    const char* text;
    uint32_t UDM_SYNC_CLIENT::*counter;
  };
  static const Word kWords[] = {
      {ZQV_SYNC_FILE_SIZE_MISMATCH, "sizeMismatch", &UDM_SYNC_CLIENT::sizeMismatch},
      {ZQV_SYNC_FILE_MOD_TIME_MISMATCH, "modtimeMismatch", &UDM_SYNC_CLIENT::modTimeMismatch},
      {ZQV_SYNC_FILE_HASH_MISMATCH, "HashMismatch", &UDM_SYNC_CLIENT::hashMismatch},
  };
  std::string words;
  for (const Word& word : kWords) {
    if (!(flags & word.flag)) continue;
    if (!words.empty()) words += ",";
    words += word.text;
    zqvCloudUdmSyncCount(client->*word.counter);
  }
  if (!words.empty()) return words;
  zqvCloudUdmSyncCount(client->synced);
  return "synced";
}

size_t zqvCloudUdmSyncCheckListParse(UDM_SYNC_CLIENT* client) {
  if (!client || !client->checkListText) return 0;
  std::string text;
  hlvUtf16ToUtf8(client->checkListText, std::char_traits<char16_t>::length(client->checkListText), &text);
  std::unordered_set<std::string> seen;
  size_t records = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line[0] == '#') continue;
    std::string path = trimmed(line.substr(0, line.find(',')));
    if (!seen.insert(path).second) {
      zqvCloudUdmSyncCount(client->listDuplicates);
      continue;
    }
    if (hlvFileAccess(path.c_str(), 0) != 0 || hlvIsDirectory(path.c_str())) {
      zqvCloudUdmSyncCount(client->missingFiles);
      continue;
    }
    int64_t size = hlvFileSize64(path.c_str());
    if (hlvFileAccess(path.c_str(), 4) != 0 || size < 0) {
      zqvCloudUdmSyncCount(client->unaccessibleFiles);
      continue;
    }
    HLV_CONTAINER* record = tarvelonContainerUdmSyncFile();
    hlvContainerSet(record, UDM_SYNC_FILE_PARENT_KEY, path.c_str());
    hlvContainerSet(record, UDM_SYNC_FILE_MOD_TIME, hlvFileModTime(path.c_str()));
    hlvContainerSetUint64(record, UDM_SYNC_FILE_SIZE, static_cast<uint64_t>(size));
    CStore store;
    hlvContainerSet(record, UDM_SYNC_FILE_USER_PATH_SHA1, hlvSha1Key(path.c_str(), &store));
    hlvContainerSet(record, UDM_SYNC_FILE_FLAGS, uint32_t{ZQV_SYNC_FILE_ABSOLUTE});
    hlvListAdd(client->hashQueue, record);
    ++records;
  }
  return records;
}

void* zqvCloudUdmSyncCheckMoveThread(void* argument) {
  UDM_SYNC_CLIENT* client = asClient(argument);
  auto passMs = static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_SYNC_CLIENT_PASS_MS));
  for (;;) {
    while (auto* record = static_cast<HLV_CONTAINER*>(hlvListPopHead(client->checkQueue))) {
      if (hlvContainerIsFlagSet2(record, UDM_SYNC_FILE_FLAGS, ZQV_SYNC_FILE_NOT_FILE))
        hlvContainerFree(record);
      else
        hlvListAdd(client->transferQueue, record);
    }
    if (hlvListCount(client->hashQueue) == 0 && hlvListCount(client->checkQueue) == 0 && zqvCloudUdmSyncPhaseDone(client->scanDone) &&
        zqvCloudUdmSyncPhaseDone(client->hashDone))
      break;
    hlvSleepMs(passMs);
  }
  zqvCloudUdmSyncPhaseSet(client->checkDone);
  return nullptr;
}

void* zqvCloudUdmSyncCheckReportThread(void* argument) {
  UDM_SYNC_CLIENT* client = asClient(argument);
  if (!client->csvMode) fprintf(client->reportFile, "Local Database Size: %u\n", databaseRows());
  auto passMs = static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_SYNC_CLIENT_CHECK_PASS_MS));
  uint32_t lineNumber = 0;
  for (;;) {
    bool last = hlvListCount(client->hashQueue) == 0 && hlvListCount(client->checkQueue) == 0 &&
                zqvCloudUdmSyncPhaseDone(client->checkDone) && zqvCloudUdmSyncPhaseDone(client->hashDone);
    hlvContainerListPtr batch(hlvContainerListCreate());
    hlvContainerListCopy(batch.get(), client->transferQueue, 1);
    if (hlvListCount(batch.get()) != 0) reportBatch(client, batch.get(), lineNumber);
    if (last && hlvListCount(client->transferQueue) == 0) break;
    hlvSleepMs(passMs);
  }
  return nullptr;
}

const char* zqvCloudUdmSyncCheck(const char* host, uint32_t port, const char* cid, const char* path,
                                 CStore* store, int csv) {
  if (!store || !path) return nullptr;
  // The check sends a folder's paths, sizes and hashes to the host it is
  // given: only a farm server this client signed in to may receive them.
  if (!zqvCloudUdmServerKnown(host)) return nullptr;
  std::string reportPath;
  FILE* report = createReport(reportPath);
  if (!report) {
    zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_SYNC_CLNT, HLV_LOG_ERROR, "Sync check of '%s': cannot write its report '%s'\n",
                     path, reportPath.c_str());
    return nullptr;
  }
  CLOUD_TRANSFER* connection = zqvCloudTransferOpen(host, port);
  UDM_SYNC_CLIENT* client = nullptr;
  if (connection) {
    zqvCloudUdmSyncDbOpen(0);
    if (zqvCloudUdmSyncTable()) client = checkClient(connection, cid, path, report, csv);
  }
  if (client) {
    hlvContainerPtr init(zqvCloudUdmSyncRequestCreate(client, ZQV_SYNC_OP_INIT));
    hlvContainerPtr reply(zqvCloudUdmSyncRequest(client, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, init.get()));
    if (reply) {
      uint64_t start = hlvTickMs64();
      runCheckThreads(client);
      if (!client->csvMode) writeClosingBlock(client, (hlvTickMs64() - start) / 1000);
      zqvCloudUdmSyncSummary(client, false);
    }
    client->reportFile = nullptr;
    zqvCloudUdmSyncClientFree(client);
  } else if (connection) {
    zqvCloudTransferClose(connection);
  }
  fclose(report);
  std::string text = readWhole(reportPath);
  hlvFileDelete(reportPath.c_str());
  return store->strdup(text.c_str());
}

uint32_t zqvCloudUdmSyncTransferDetails(UDM_SYNC_CLIENT* client) {
  HLV_TEXT_LOG* log = client->attemptLog;
  auto zeroBytes = static_cast<uint32_t>(client->counters[UDM_SYNC_COUNTER_ZERO_BYTE_FILES]);
  hlvTextLogPrint(log, "\n");
  sectionHeader(log, "Transfer Details:");
  hlvTextLogPrint(log, "numFilesDetected      : %u\n", client->detectedFiles);
  hlvTextLogPrint(log, "numFilesPacked        : %u\n", client->packedFiles);
  hlvTextLogPrint(log, "numFilesUploaded      : %u\n", client->uploadedFiles);
  hlvTextLogPrint(log, "numFilesDuplicate     : %u\n", client->duplicateFiles);
  hlvTextLogPrint(log, "numFilesUploadIgnored : %u\n", client->ignoredFiles);
  hlvTextLogPrint(log, "numFilesZeroBytes     : %u\n", zeroBytes);
  // Files sent from prepared lists were never detected: accounting for more
  // files than were detected leaves nothing missing, not a wrapped count.
  uint64_t accounted = uint64_t{client->uploadedFiles} + client->duplicateFiles + client->ignoredFiles + zeroBytes +
                       client->packedFiles;
  return accounted >= client->detectedFiles ? 0 : static_cast<uint32_t>(client->detectedFiles - accounted);
}

void zqvCloudUdmSyncSummary(UDM_SYNC_CLIENT* client, bool retryFollows) {
  if (!client) return;
  hlvContainerPtr request(zqvCloudUdmSyncRequestCreate(client, ZQV_SYNC_OP_COMPLETE));
  if (!request) return;
  if (HLV_TEXT_LOG* log = client->attemptLog) {
    uint32_t delta = zqvCloudUdmSyncTransferDetails(client);
    int32_t* counters = client->counters;
    bool download = client->record && hlvContainerIsFlagSet2(client->record, UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_DOWNLOAD);
    hlvTextLogPrint(log, "\n");
    hlvTextLogPrint(log, "%s Sync Complete:\n", download ? "Download" : "Upload");
    sectionHeader(log, "Project Info:");
    hlvTextLogPrint(log, "\tLocal path              : %s\n", client->localPath ? client->localPath : "");
    hlvTextLogPrint(log, "\tDetected files          : %-12u\n", client->detectedFiles);
    hlvTextLogPrint(log, "\tUnaccessible files      : %-12u\n", client->unaccessibleFiles);
    hlvTextLogPrint(log, "\tNo SHA1 files           : %-12u\n", client->noSha1Files);
    hlvTextLogPrint(log, "\tServer path             : %s\n", client->serverPath ? client->serverPath : "");
    sectionHeader(log, "SHA1 Hash:");
    hlvTextLogPrint(log, "\tHash checked            : %-12u\n", client->hashChecked);
    hlvTextLogPrint(log, "\tHash new                : %-12u\n", client->hashNew);
    hlvTextLogPrint(log, "\tHash updated            : %-12u\n", client->hashUpdated);
    hlvTextLogPrint(log, "\tHash matched            : %-12u\n", client->hashMatched);
    hlvTextLogPrint(log, "\tHash queue size         : %-12u\n", static_cast<uint32_t>(hlvListCount(client->hashQueue)));
    sectionHeader(log, "File Transfer check:");
    hlvTextLogPrint(log, "\tFiles checked           : %-12u\n", static_cast<uint32_t>(counters[UDM_SYNC_COUNTER_FILES_CHECKED]));
    hlvTextLogPrint(log, "\tFiles empty             : %-12u\n", static_cast<uint32_t>(counters[UDM_SYNC_COUNTER_ZERO_BYTE_FILES]));
    sectionHeader(log, "File Transfer Actual:");
    hlvTextLogPrint(log, "\tFiles to upload         : %-12u\n", client->filesToUpload);
    hlvTextLogPrint(log, "\tFiles dequeued          : %-12u\n", client->filesDequeued);
    hlvTextLogPrint(log, "\n");
    sectionHeader(log, "Transfer Results:");
    hlvTextLogPrint(log, "\tTransferred files       : %u  Size: %llu\n", client->transferredFiles,
                    static_cast<unsigned long long>(client->transferSize));
    if (client->missingFiles) hlvTextLogPrint(log, "\tSync list files missing : %-12u\n", client->missingFiles);
    hlvTextLogPrint(log, "\tSync list duplicates    : %-12u\n", client->listDuplicates);
    hlvTextLogPrint(log, "\tUploaded files          : %-12u\n", client->uploadedFiles);
    hlvTextLogPrint(log, "\tIgnored files           : %-12u\n", client->ignoredFiles);
    hlvTextLogPrint(log, "\tDuplicate files         : %-12u\n", client->duplicateFiles);
    hlvTextLogPrint(log, "\tUpload delta            : %-12u\n", delta);
    hlvTextLogPrint(log, "\tFie queue size          : %-12u\n", static_cast<uint32_t>(hlvListCount(client->checkQueue)));
    hlvTextLogPrint(log, "\tTransfer queue size     : %-12u\n", static_cast<uint32_t>(hlvListCount(client->transferQueue)));
    hlvTextLogPrint(log, "\tRemoval queue size      : %-12u\n", static_cast<uint32_t>(hlvListCount(client->removalQueue)));
    hlvTextLogPrint(log, "\tRename queue size       : %-12u\n", static_cast<uint32_t>(hlvListCount(client->renameQueue)));
    if (client->uploadedFiles == 0 && client->ignoredFiles == 0 && client->duplicateFiles == 0) {
      hlvTextLogPrint(log, "\tWarning: no uploads, ignored or duplicate files !!!\n");
      hlvTextLogPrint(log, "\n");
      zqvCloudUdmSyncCountFailure(client, ZQV_SYNC_OP_UPLOAD_NONE);
    }
    sectionHeader(log, "Network Comms:");
    uint32_t retries = client->record ? hlvContainerInternalGetUint(client->record, UDM_TRANSFER_ERROR_COUNT) : 0;
    hlvTextLogPrint(log, "\tTransfer retry count    : %u\n", retries);
    hlvTextLogPrint(log, "\tNetwork errors          : %-12u\n", client->networkErrors);
    hlvTextLogPrint(log, "\tNetwork msg sent        : %-12u\n", static_cast<uint32_t>(counters[UDM_SYNC_COUNTER_MESSAGES_SENT]));
    hlvTextLogPrint(log, "\tNetwork msg recieved    : %-12u\n", static_cast<uint32_t>(counters[UDM_SYNC_COUNTER_MESSAGES_RECEIVED]));
    hlvTextLogPrint(log, "\tNetwork msg retries     : %-12u\n", static_cast<uint32_t>(counters[UDM_SYNC_COUNTER_MESSAGE_RETRIES]));
    hlvTextLogPrint(log, "\tCRC Errors              : %-12u\n", static_cast<uint32_t>(counters[UDM_SYNC_COUNTER_CRC_ERRORS]));
    if (client->networkErrors) {
      sectionHeader(log, "Error List:");
      for (uint32_t op = 0; op < UDM_SYNC_COUNTER_OPS; ++op)
        if (counters[op]) hlvTextLogPrint(log, "\t\t%s : %u\n", udmSyncOpName(static_cast<UDM_SYNC_OP>(op)), static_cast<uint32_t>(counters[op]));
    }
    hlvTextLogPrint(log, "\n");
    size_t length = 0;
    if (char* text = hlvTextLogRead(log, &length)) {
      hlvContainerBinarySet(request.get(), ZQV_SYNC_REQ_PAYLOAD, text, length + 1);
      hlvFree(text);
    }
  }
  if (!retryFollows) hlvContainerFlagSet2(request.get(), ZQV_SYNC_REQ_FLAGS, ZQV_SYNC_REQ_FLAG_FINAL);
  hlvContainerPtr reply(zqvCloudUdmSyncRequest(client, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC, request.get()));
}
