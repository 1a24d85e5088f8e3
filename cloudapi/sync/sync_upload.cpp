#include "cloudapi/sync/sync_upload.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "halvex/container/container.h"
#include "halvex/core/alloc.h"
#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "halvex/core/utf.h"
#include "halvex/files/files.h"
#include "halvex/util/paths/dir_scan.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/sync/machine.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/transfer/transfer.h"

struct ZQV_CLOUD_SYNC_UPLOAD_RUN {
  const char* host = nullptr;
  uint32_t port = 0;
  std::string baseFolder;
  ZQV_CLOUD_SYNC_PROGRESS progress = nullptr;
  void* user = nullptr;
  hlvFileQueue lines;
  std::atomic<uint64_t> bytesUploaded{0};
  std::atomic<uint64_t> filesUploaded{0};
};

namespace {

constexpr uint32_t kLastPiece = 0x2;

struct TransferCloser {
  void operator()(CLOUD_TRANSFER* transfer) const { zqvCloudTransferClose(transfer); }
};

bool announce(HLV_SSL* ssl, HLV_CONTAINER* request) {
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_ERROR;
  hlvContainerPtr reply(zqvCloudSendConGetCon(ssl, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE, &status,
                                           nullptr, request));
  return reply && hlvContainerInternalGetUint(reply.get(), ZQV_SYNC_REQ_STATUS) == 1;
}

// Writes one piece and drops the server's answer; false when either fails.
bool sendPiece(HLV_SSL* ssl, HLV_CONTAINER* request) {
  size_t length = 0;
  uint8_t* stream = hlvContainerStreamCreate(request, &length);
  if (!stream) return false;
  ZQV_CLOUD_STATUS written =
      zqvCloudWriteMsg(ssl, TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE, 1, 0, stream, length);
  hlvContainerStreamFree(stream);
  if (written != ZQV_CLOUD_STATUS_OK) return false;
  uint8_t* answer = zqvCloudReadMsg(ssl, nullptr, nullptr, nullptr, nullptr);
  hlvFree(answer);
  return answer != nullptr;
}

// The file's bytes in pieces; true when every piece went out and was
// answered, with the bytes sent in *sent.
bool sendPieces(HLV_SSL* ssl, HLV_CONTAINER* request, FILE* file, uint64_t size,
                ZQV_CLOUD_SYNC_PROGRESS progress, void* user, uint64_t* sent) {
  const auto pieceBytes = static_cast<size_t>(hlvSettingInt(HLV_SETTING_SYNC_UPLOAD_PIECE_BYTES));
  std::vector<uint8_t> buffer(pieceBytes);
  for (bool last = false; !last;) {
    hlvContainerSet(request, ZQV_SYNC_REQ_STATUS, 1u);
    hlvContainerClear(request, ZQV_SYNC_REQ_PAYLOAD);
    size_t read = fread(buffer.data(), 1, buffer.size(), file);
    if (read < buffer.size() && ferror(file)) return false;
    if (read) hlvContainerBinarySet(request, ZQV_SYNC_REQ_PAYLOAD, buffer.data(), read);
    *sent += read;
    hlvContainerSetUint64(request, ZQV_SYNC_REQ_FILE_BYTES, *sent);
    last = read < buffer.size();
    if (last) hlvContainerFlagSet2(request, ZQV_SYNC_REQ_FLAGS, kLastPiece);
    if (!sendPiece(ssl, request)) return false;
    if (progress) progress(*sent, size, user);
  }
  return true;
}

}  // namespace

int zqvCloudUdmSyncUploadFile(const char* host, uint32_t port, const char* localFile,
                              const char* serverPath, ZQV_CLOUD_SYNC_PROGRESS progress, void* user) {
  int64_t size = hlvFileSize64(localFile);
  if (size < 0 || !serverPath) return 0;
  std::unique_ptr<CLOUD_TRANSFER, TransferCloser> transfer(zqvCloudTransferOpen(host, port));
  hlvContainerPtr request(tarvelonContainerUdmSyncRequest());
  if (!transfer || !request) return 0;
  hlvContainerSetUint64(request.get(), ZQV_SYNC_REQ_FILE_BYTES, static_cast<uint64_t>(size));
  hlvContainerSet(request.get(), ZQV_SYNC_REQ_SERVER_PATH, serverPath);
  if (!announce(transfer->ssl, request.get())) return 0;
  hlvFilePtr file(hlvFileOpen(localFile, "rb"));
  if (!file) return 0;
  uint64_t sent = 0;
  bool complete = sendPieces(transfer->ssl, request.get(), file.get(), static_cast<uint64_t>(size), progress,
                             user, &sent);
  return complete && sent == static_cast<uint64_t>(size) ? 1 : 0;
}

namespace {

std::u16string trimmed(std::u16string_view text) {
  auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::u16string(text);
}

void uploadListedFile(ZQV_CLOUD_SYNC_UPLOAD_RUN& run, const std::string& path, const std::string& subFolder) {
  int64_t size = hlvFileSize64(path.c_str());
  if (size <= 0 || run.baseFolder.empty()) return;
  std::string serverPath = run.baseFolder + "/" + subFolder + "/" + hlvPathFileName(path);
  if (!zqvCloudUdmSyncUploadFile(run.host, run.port, path.c_str(), serverPath.c_str(), nullptr, nullptr))
    return;
  uint64_t uploaded = run.bytesUploaded += static_cast<uint64_t>(size);
  ++run.filesUploaded;
  if (run.progress) run.progress(uploaded, run.lines.totalBytes(), run.user);
}

// A folder's files go back into the shared queue with the folder's line's sub-folder.
void expandFolder(ZQV_CLOUD_SYNC_UPLOAD_RUN& run, const std::u16string& folder, const std::u16string& subFolder) {
  hlvFileQueue files;
  hlvDirScanToQueue(folder, files, true);
  std::u16string file;
  while (files.tryPop(file)) run.lines.push(file + u"," + subFolder);
}

void takeLine(ZQV_CLOUD_SYNC_UPLOAD_RUN& run, const std::u16string& raw) {
  std::u16string line = trimmed(raw);
  if (line.empty() || line[0] == u'#') return;
  size_t comma = line.find(u',');
  std::u16string local = trimmed(std::u16string_view(line).substr(0, comma));
  std::u16string subFolder =
      comma == std::u16string::npos ? std::u16string() : trimmed(std::u16string_view(line).substr(comma + 1));
  if (hlvIsDirectoryW(local)) return expandFolder(run, local, subFolder);
  std::string localUtf8, subUtf8;
  if (!hlvUtf16ToUtf8(local.data(), local.size(), &localUtf8) ||
      !hlvUtf16ToUtf8(subFolder.data(), subFolder.size(), &subUtf8))
    return;
  uploadListedFile(run, localUtf8, subUtf8);
}

}  // namespace

void zqvCloudUdmSyncListUploadWorker(ZQV_CLOUD_SYNC_UPLOAD_RUN& run) {
  const auto pollMs = static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_SYNC_QUEUE_POLL_MS));
  std::u16string line;
  while (true) {
    bool closed = run.lines.isClosed();
    if (run.lines.tryPop(line)) {
      takeLine(run, line);
      continue;
    }
    if (closed) return;
    hlvSleepMs(pollMs);
  }
}

uint64_t zqvCloudUdmSyncListUpload(const char* host, uint32_t port, const char* listText,
                                   const char* baseFolder, ZQV_CLOUD_SYNC_PROGRESS progress, void* user) {
  if (!listText) return 0;
  ZQV_CLOUD_SYNC_UPLOAD_RUN run;
  run.host = host;
  run.port = port;
  run.baseFolder = baseFolder ? baseFolder : "";
  run.progress = progress;
  run.user = user;
  std::string_view text(listText);
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::u16string wide;
    if (!line.empty() && hlvUtf8ToUtf16(line.data(), line.size(), &wide)) run.lines.push(std::move(wide));
  }
  run.lines.close();
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < hlvHardwareThreads(); ++i)
    workers.emplace_back(zqvCloudUdmSyncListUploadWorker, std::ref(run));
  for (std::thread& worker : workers) worker.join();
  return run.filesUploaded;
}
