// Uploads (operation 7) and downloads with resume (operation 8) of one file,
// and the server's file list.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "cloudapi/quic/client/quic_client.h"
#include "cloudapi/quic/client/quic_client_internal.h"
#include "cloudapi/quic/client/quic_send_block.h"
#include "halvex/core/clock.h"
#include "halvex/core/utf.h"

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// The suffix of the partial file a download writes before it takes the
// file's name.
constexpr const char* kPartialSuffix = ".vantrel-partial";

// The name is a file reached without a link, or nothing yet: a link
// planted where the file goes is refused (logged by the confined call), not
// replaced.
bool _plainOrAbsent(HLV_CONFINED* folder, const std::string& name) {
  int fd = -1;
  int found = hlvConfinedOpenFile(folder, name, HLV_CONFINED_READ, &fd);
  if (fd >= 0) ::close(fd);
  return found == HLV_CONFINED_OK || found == HLV_CONFINED_NOT_FOUND;
}

std::string _narrow(const std::u16string& path) {
  std::string out;
  hlvUtf16ToUtf8(path.data(), path.size(), &out);
  return out;
}

std::u16string _wide(const std::string& text) {
  std::u16string out;
  hlvUtf8ToUtf16(text.data(), text.size(), &out);
  return out;
}

// Full 64-bit size of a local file; -1 when it cannot be read.
int64_t _fileSize(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return -1;
  return static_cast<int64_t>(info.st_size);
}

uint64_t _steadyMs() {
  return static_cast<uint64_t>(
      std::chrono::duration_cast<milliseconds>(Clock::now().time_since_epoch()).count());
}

// Writes the bytes the I/O thread gathered, outside the state's lock, the
// next ones gathering meanwhile in the other buffer; false after a short
// write (what is left is dropped).
bool _writePending(hlvMsQuicClient::RecvState& state, std::unique_lock<std::mutex>& lock, FILE* file,
                   std::vector<uint8_t>& writing) {
  while (!state.pending.empty()) {
    writing.swap(state.pending);
    state.cv.notify_all();  // room again for a waiting I/O thread
    lock.unlock();
    size_t written = std::fwrite(writing.data(), 1, writing.size(), file);
    lock.lock();
    ++state.writes;
    if (written != writing.size()) {
      state.bytesWritten -= writing.size() - written + state.pending.size();
      state.pending.clear();
      writing.clear();
      return false;
    }
    writing.clear();
  }
  return true;
}

void _fillStats(hlvMsQuicTransferStats* stats, uint32_t chunkBytes, uint64_t bytes,
                uint64_t chunks, uint64_t startMs) {
  if (!stats) return;
  stats->chunkBytes = chunkBytes;
  stats->totalBytes = bytes;
  stats->chunks = chunks;
  stats->startMs = startMs;
  stats->endMs = _steadyMs();
  stats->seconds = static_cast<double>(stats->endMs - startMs) / 1000.0;
  stats->mbps = stats->seconds > 0 ? static_cast<double>(bytes) * 8.0 / (stats->seconds * 1e6) : 0;
}

}  // namespace

namespace {

// Runs the open again after a pause while the process has too many files
// open; any other failure is printed once and gives null.
template <typename Open>
FILE* _openRetrying(Open open, const std::string& shown, const char* failure) {
  for (;;) {
    FILE* file = open();
    if (file) return file;
    int error = errno;
    if (error == EMFILE) {
      hlvSleepMs(_hlvMsQuicSettingMs(HLV_SETTING_QUIC_FILE_OPEN_RETRY_MS));
      continue;
    }
    std::fprintf(stderr, "%s%s (errno=%d)\n", failure, shown.c_str(), error);
    return nullptr;
  }
}

// Whether the server took the upload: it neither reset its side of the
// stream nor answered with anything but an upload's reply (a server that
// answers nothing and ends its side cleanly takes it too).
bool _uploadTaken(hlvMsQuicClient::RecvState& state) {
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.peerAborted || state.error) return false;
  if (state.received.empty()) return true;
  if (state.received.size() < HLV_MSQUIC_HEADER_SIZE) return false;
  hlvMsQuicMsgHeader reply = hlvMsQuicHeaderRead(state.received.data());
  return reply.magic == HLV_MSQUIC_MAGIC && reply.operation == HLV_MSQUIC_OP_UPLOAD;
}

}  // namespace

FILE* hlvMsQuicClient::openFile(const std::u16string& localPath, const char* mode) {
  std::string path = _narrow(localPath);
  return _openRetrying(
      [&]() -> FILE* {
        if (!path.empty()) return std::fopen(path.c_str(), mode);
        errno = EINVAL;
        return nullptr;
      },
      path, "[client] _wfopen failed: ");
}

bool hlvMsQuicClient::beginTransferAttempt(const std::u16string& localPath,
                                           const std::string& serverPath, uint64_t offset,
                                           uint64_t* nextOffset, uint64_t* bytes,
                                           uint64_t* pieces) {
  if (nextOffset) *nextOffset = offset;
  if (bytes) *bytes = 0;
  if (pieces) *pieces = 0;
  if (closed_ || localPath.empty() || serverPath.empty()) return false;
  {
    std::shared_lock<std::shared_mutex> lock(connectionUse_);
    if (!connection_) return false;
  }
  return waitStreamSlot(0);
}

// ---------------------------------------------------------------------------
// Upload

bool hlvMsQuicClient::uploadFileOnce(uint32_t code, const std::u16string& localPath,
                                     const std::string& serverPath, uint64_t offset,
                                     uint64_t* nextOffset, uint64_t* bytesSent,
                                     uint64_t* chunks) {
  _hlvMsQuicCallGuard guard(activeCalls_);
  if (!beginTransferAttempt(localPath, serverPath, offset, nextOffset, bytesSent, chunks)) return false;

  FILE* file = openFile(localPath, "rb");
  if (!file) {
    giveBackSlot();
    return false;
  }
  int64_t size = _fileSize(_narrow(localPath));
  if (size < 0 || static_cast<uint64_t>(size) < offset ||
      fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0) {
    std::fclose(file);
    giveBackSlot();
    return false;
  }
  const uint64_t fileSize = static_cast<uint64_t>(size);

  auto state = std::make_shared<RecvState>();
  HLV_QUIC_STREAM* stream =
      openStream(_hlvMsQuicSettingMs(HLV_SETTING_QUIC_TRANSFER_STREAM_OPEN_MS), state);
  if (!stream) {
    std::fclose(file);
    return false;
  }
  auto fail = [&] {
    abortStream(state, stream);
    std::fclose(file);
    releaseStream(stream);
    return false;
  };

  const uint64_t chunkSize =
      std::max<int64_t>(1, hlvSettingInt(HLV_SETTING_QUIC_UPLOAD_CHUNK_BYTES));
  hlvMsQuicUploadMeta meta;
  meta.code = code;
  meta.fileSize = fileSize;
  meta.chunkSize = static_cast<uint32_t>(chunkSize);
  meta.offset = offset;
  meta.serverPath = serverPath;
  std::string record = hlvMsQuicUploadMetaEncode(meta);
  hlvMsQuicMsgHeader header = hlvMsQuicHeaderRead(reinterpret_cast<const uint8_t*>(record.data()));
  HLV_QUIC_STATUS status =
      sendMessage(state, stream, header, record.data() + HLV_MSQUIC_HEADER_SIZE,
                  record.size() - HLV_MSQUIC_HEADER_SIZE,
                  offset == fileSize ? HLV_QUIC_SEND_FLAG_FIN : HLV_QUIC_SEND_FLAG_NONE);
  if (hlvQuicFailed(status)) {
    _HLV_MSQUIC_VERBOSE("StreamSend(meta) failed: 0x%x\n", static_cast<unsigned>(status));
    return fail();
  }

  // Only a few chunks are held at once: each waits in memory until the peer
  // has acknowledged it, so a multi-GB file must not be queued whole.
  auto window = std::make_shared<_hlvMsQuicSendWindow>();
  const uint64_t maxInFlight =
      std::max<int64_t>(1, hlvSettingInt(HLV_SETTING_QUIC_UPLOAD_CHUNKS_IN_FLIGHT));
  const auto step = milliseconds(_hlvMsQuicSettingMs(HLV_SETTING_QUIC_WAIT_STEP_MS));
  uint64_t position = offset;
  uint64_t sent = 0;
  uint64_t sentChunks = 0;
  while (position < fileSize) {
    {
      std::unique_lock<std::mutex> lock(window->mutex);
      while (window->inFlight >= maxInFlight && !window->canceled && !closed_ && !state->done)
        window->cv.wait_for(lock, step);
      if (window->canceled || closed_ || state->done) break;
    }
    const size_t want = static_cast<size_t>(std::min(chunkSize, fileSize - position));
    _hlvMsQuicSendBlock* block = _hlvMsQuicBlockTake(*window, want);
    if (!block) {
      _HLV_MSQUIC_VERBOSE("StreamSend(chunk) failed: 0x%x\n",
                          static_cast<unsigned>(HLV_QUIC_STATUS_OUT_OF_MEMORY));
      return fail();
    }
    size_t got = std::fread(block->data(), 1, want, file);
    if (got != want) {
      // The file shrank (or broke) under us: the size announced can no
      // longer be met, so the server must not be left waiting for it.
      std::fprintf(stderr, "[client] upload source ended before its size: %s\n",
                   _narrow(localPath).c_str());
      _hlvMsQuicBlockComplete(block, true);
      return fail();
    }
    _hlvMsQuicBlockAttach(block, window);
    const bool last = position + want == fileSize;
    status = HLV_QUIC_STATUS_ABORTED;
    withStream(state, stream, [&](HLV_QUIC_STREAM* open) {
      status = hlvQuicStreamSend(open, &block->buffer, 1,
                                 last ? HLV_QUIC_SEND_FLAG_FIN : HLV_QUIC_SEND_FLAG_NONE, block);
    });
    if (hlvQuicFailed(status)) {
      _hlvMsQuicBlockComplete(block, true);
      _HLV_MSQUIC_VERBOSE("StreamSend(chunk) failed: 0x%x\n", static_cast<unsigned>(status));
      return fail();
    }
    position += want;
    sent += want;
    ++sentChunks;
  }
  std::fclose(file);
  if (position < fileSize) {
    abortStream(state, stream);
    releaseStream(stream);
    return false;
  }

  {
    std::unique_lock<std::mutex> lock(state->mutex);
    while (!state->done && !closed_) state->cv.wait_for(lock, step);
  }
  // Every chunk must have been acknowledged: a reset stream gives sends back
  // canceled, which is no upload.
  bool canceled;
  {
    std::unique_lock<std::mutex> lock(window->mutex);
    while (window->inFlight > 0 && !closed_) window->cv.wait_for(lock, step);
    canceled = window->canceled || window->inFlight > 0;
  }
  if (closed_ || canceled) return false;
  if (!_uploadTaken(*state)) {
    std::fprintf(stderr, "[client] upload refused by the server: %s\n", serverPath.c_str());
    return false;
  }
  if (bytesSent) *bytesSent = sent;
  if (chunks) *chunks = sentChunks;
  if (nextOffset) *nextOffset = offset + sent;
  return true;
}

bool hlvMsQuicClient::uploadFile(uint32_t code, const std::u16string& localPath,
                                 const std::string& serverPath, hlvMsQuicTransferStats* stats) {
  if (closed_ || localPath.empty() || serverPath.empty()) return false;
  {
    std::shared_lock<std::shared_mutex> lock(connectionUse_);
    if (!connection_) return false;
  }
  const uint64_t startMs = _steadyMs();
  const int64_t attempts = std::max<int64_t>(1, hlvSettingInt(HLV_SETTING_QUIC_TRANSFER_ATTEMPTS));
  const uint32_t pause = _hlvMsQuicSettingMs(HLV_SETTING_QUIC_TRANSFER_RETRY_MS);
  uint64_t totalBytes = 0;
  uint64_t totalChunks = 0;
  for (int64_t attempt = 1; attempt <= attempts; ++attempt) {
    uint64_t next = 0, bytes = 0, chunks = 0;
    bool ok = uploadFileOnce(code, localPath, serverPath, 0, &next, &bytes, &chunks);
    totalBytes += bytes;
    totalChunks += chunks;
    if (ok) {
      _fillStats(stats, static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_QUIC_UPLOAD_CHUNK_BYTES)),
                 totalBytes, totalChunks, startMs);
      return true;
    }
    if (closed_) break;
    hlvSleepMs(pause * static_cast<uint32_t>(attempt));
  }
  return false;
}

// ---------------------------------------------------------------------------
// Download

bool hlvMsQuicClient::downloadFileOnce(uint32_t code, const std::string& serverPath,
                                       const hlvLocalTargetW& localPath, uint64_t offset,
                                       uint64_t* nextOffset, uint64_t* bytesWritten,
                                       uint64_t* writes) {
  _hlvMsQuicCallGuard guard(activeCalls_);
  if (!beginTransferAttempt(localPath.path(), serverPath, offset, nextOffset, bytesWritten, writes))
    return false;

  // Appended to from its present size: the download resumes where the file ends.
  hlvConfinedRootPtr folder = localPath.openFolder();
  FILE* file = !folder ? nullptr
                       : _openRetrying(
                             [&] {
                               return hlvConfinedFopen(folder.get(), localPath.name(),
                                                       HLV_CONFINED_APPEND);
                             },
                             _narrow(localPath.path()), "[client] _wfopen failed (download target): ");
  struct stat existing;
  if (!file || fstat(fileno(file), &existing) != 0) {
    if (file) std::fclose(file);
    giveBackSlot();
    return false;
  }
  offset = static_cast<uint64_t>(existing.st_size);
  auto state = std::make_shared<RecvState>();
  state->fileMode = true;
  state->file = file;
  state->expectedOperation = HLV_MSQUIC_OP_DOWNLOAD;
  state->lastActivity = hlvTimeMs64();
  HLV_QUIC_STREAM* stream =
      openStream(_hlvMsQuicSettingMs(HLV_SETTING_QUIC_TRANSFER_STREAM_OPEN_MS), state);
  if (!stream) {
    std::fclose(file);
    return false;
  }

  hlvMsQuicDownloadRequest requestRecord;
  requestRecord.code = code;
  requestRecord.offset = offset;
  requestRecord.serverPath = serverPath;
  std::string record = hlvMsQuicDownloadRequestEncode(requestRecord);
  hlvMsQuicMsgHeader header = hlvMsQuicHeaderRead(reinterpret_cast<const uint8_t*>(record.data()));
  HLV_QUIC_STATUS status =
      sendMessage(state, stream, header, record.data() + HLV_MSQUIC_HEADER_SIZE,
                  record.size() - HLV_MSQUIC_HEADER_SIZE, HLV_QUIC_SEND_FLAG_FIN);
  bool ok = !hlvQuicFailed(status);
  if (!ok) {
    _HLV_MSQUIC_VERBOSE("StreamSend failed: 0x%x\n", static_cast<unsigned>(status));
    abortStream(state, stream);
    releaseStream(stream);
  } else {
    // A silent server fails the attempt after a few windows without data.
    const uint64_t window = hlvScaleMs(static_cast<uint64_t>(
        std::max<int64_t>(1, hlvSettingInt(HLV_SETTING_QUIC_DOWNLOAD_SILENCE_MS))));
    const int64_t strikesAllowed =
        std::max<int64_t>(1, hlvSettingInt(HLV_SETTING_QUIC_DOWNLOAD_SILENT_WINDOWS));
    const auto step = milliseconds(std::min<uint64_t>(
        _hlvMsQuicSettingMs(HLV_SETTING_QUIC_WAIT_STEP_MS), std::max<uint64_t>(1, window / 4)));
    uint64_t seen = state->lastActivity;
    uint64_t windowStart = hlvTimeMs64();
    int64_t strikes = 0;
    std::unique_lock<std::mutex> lock(state->mutex);
    std::vector<uint8_t> writing;
    auto write = [&] {
      if (_writePending(*state, lock, file, writing)) return true;
      std::fprintf(stderr, "[client][strm %p] Short write to the download target\n",
                   static_cast<void*>(stream));
      state->error = true;
      if (!state->handleGone) hlvQuicStreamShutdown(stream, HLV_QUIC_STREAM_SHUTDOWN_ABORT, 0);
      return false;
    };
    while (!state->done && !closed_) {
      if (state->pending.empty()) state->cv.wait_for(lock, step);
      if (!write()) break;
      if (state->done || closed_) break;
      uint64_t now = hlvTimeMs64();
      if (state->lastActivity != seen) {
        seen = state->lastActivity;
        strikes = 0;
        windowStart = now;
      } else if (now - windowStart >= window) {
        windowStart = now;
        if (++strikes >= strikesAllowed) {
          state->error = true;
          if (!state->handleGone) hlvQuicStreamShutdown(stream, HLV_QUIC_STREAM_SHUTDOWN_ABORT, 0);
          break;
        }
      }
    }
    // What arrived before the end still goes into the file (a resumed
    // attempt keeps it); then the I/O thread lets go of the file and stops
    // waiting for room.
    write();
    state->file = nullptr;
    state->cv.notify_all();
    const bool flushed = std::fflush(file) == 0;
    // stdio counts bytes it only buffered as written; after a failed write
    // the file itself says how much arrived.
    struct stat landed;
    if ((!flushed || state->error) && fstat(fileno(file), &landed) == 0)
      state->bytesWritten =
          std::min<uint64_t>(state->bytesWritten, static_cast<uint64_t>(landed.st_size) - offset);
    ok = flushed && !closed_ && state->headerComplete && !state->error &&
         (state->expectedPayload == 0 || state->bytesWritten == state->expectedPayload);
    if (bytesWritten) *bytesWritten = state->bytesWritten;
    if (writes) *writes = state->writes;
  }
  std::fclose(file);
  if (!ok && offset == 0) hlvConfinedRemove(folder.get(), localPath.name());
  if (nextOffset) {
    struct stat after;
    int found = hlvConfinedStat(folder.get(), localPath.name(), &after);
    if (found == HLV_CONFINED_OK && S_ISREG(after.st_mode))
      *nextOffset = static_cast<uint64_t>(after.st_size);
    else
      *nextOffset = found == HLV_CONFINED_NOT_FOUND ? offset : UINT64_MAX;
  }
  return ok;
}

bool hlvMsQuicClient::downloadFile(uint32_t code, const std::string& serverPath,
                                   const hlvLocalTargetW& localPath,
                                   hlvMsQuicTransferStats* stats) {
  if (closed_ || !localPath.valid() || serverPath.empty()) return false;
  {
    std::shared_lock<std::shared_mutex> lock(connectionUse_);
    if (!connection_) return false;
  }
  const uint64_t startMs = _steadyMs();
  const int64_t attempts = std::max<int64_t>(1, hlvSettingInt(HLV_SETTING_QUIC_TRANSFER_ATTEMPTS));
  const uint32_t pause = _hlvMsQuicSettingMs(HLV_SETTING_QUIC_TRANSFER_RETRY_MS);
  // The bytes go to a partial file of this call's own, which takes the
  // file's name once complete: a file already there (an older one of the
  // same name, whoever wrote it) is never appended to, and a retry resumes
  // only what this call wrote.
  const hlvLocalTargetW partial(_wide(localPath.folder()), _wide(localPath.name() + kPartialSuffix));
  hlvConfinedRootPtr folder = partial.valid() ? partial.openFolder() : hlvConfinedRootPtr();
  if (!folder || !_plainOrAbsent(folder.get(), localPath.name())) return false;
  hlvConfinedRemove(folder.get(), partial.name());
  uint64_t offset = 0;
  uint64_t totalBytes = 0;
  uint64_t totalWrites = 0;
  for (int64_t attempt = 1; attempt <= attempts; ++attempt) {
    uint64_t next = offset, bytes = 0, writes = 0;
    bool ok = downloadFileOnce(code, serverPath, partial, offset, &next, &bytes, &writes);
    totalBytes += bytes;
    totalWrites += writes;
    if (ok) {
      if (hlvConfinedRename(folder.get(), partial.name(), localPath.name()) != HLV_CONFINED_OK) break;
      _fillStats(stats, 0, totalBytes, totalWrites, startMs);
      return true;
    }
    offset = next == UINT64_MAX ? 0 : next;
    if (closed_) break;
    hlvSleepMs(pause * static_cast<uint32_t>(attempt));
  }
  hlvConfinedRemove(folder.get(), partial.name());
  return false;
}

// ---------------------------------------------------------------------------
// Server file list

std::vector<std::u16string> hlvMsQuicClient::serverFileList(uint32_t code,
                                                           const std::u16string& serverFolder,
                                                           uint32_t timeoutMs) {
  std::vector<std::u16string> paths;
  if (serverFolder.empty()) return paths;
  nlohmann::json request = nlohmann::json::object();
  request["quic::serverPath"] = _narrow(serverFolder);
  nlohmann::json reply;
  if (!requestJson(code, request, reply, timeoutMs)) return paths;

  auto take = [&](const nlohmann::json& entry) {
    if (entry.is_string()) {
      paths.push_back(_wide(entry.get<std::string>()));
    } else if (entry.is_object()) {
      auto path = entry.find("path");
      auto relative = entry.find("relativePath");
      if (path != entry.end() && path->is_string())
        paths.push_back(_wide(path->get<std::string>()));
      else if (relative != entry.end() && relative->is_string())
        paths.push_back(_wide(relative->get<std::string>()));
    }
  };
  if (reply.is_array()) {
    for (const auto& entry : reply) take(entry);
  } else if (reply.is_object()) {
    auto files = reply.find("files");
    if (files != reply.end() && files->is_array()) {
      for (const auto& entry : *files) take(entry);
    } else {
      take(reply);
    }
  }
  return paths;
}
