// Queued entries: project syncs started by the upload task and folder
// downloads the server asks for (566), prepared on threads of their own and
// run by the worker, at most one per hardware thread at once.
#include <climits>
#include <iostream>

#include "cloudapi/asio_control/control.h"
#include "cloudapi/asio_control/transfer_engine.h"
#include "halvex/core/clock.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/files/files.h"
#include "halvex/util/paths/paths.h"
#include "halvex/util/sync/machine.h"
#include "halvex/util/text/strings.h"

namespace {

uint32_t pollMs() {
  int64_t ms = hlvSettingInt(HLV_SETTING_ASIO_CONTROL_POLL_MS);
  return ms > 0 ? static_cast<uint32_t>(ms) : 1000;
}

}  // namespace

void cloudAsioControl::finishEntry(QueueEntry& entry, bool success, const std::string& error) {
  auto result = entry.result;
  // The exchange lets only the first caller through, so a later call can change neither the JSON
  // nor the success flag and cannot signal twice.
  if (!result || result->released.exchange(true)) return;
  // An empty error means that the JSON already in the result is to be kept, as runEntry() needs
  // for its summary.
  if (!error.empty()) {
    hlvJson failure = {{"result", "error"}, {"error", error}};
    result->json = hlvJsonDump(failure, 0);
  }
  result->success = success;
  // Comes last: a waiter woken by this reads json and success without a lock.
  result->done.signal();
}

std::shared_ptr<cloudAsioControl::XferResult> cloudAsioControl::startEntry(
    int32_t kind, const std::u16string& clientPath, const std::u16string& serverPath, int32_t fileCheckBits,
    const std::string& json, void (cloudAsioControl::*prepare)(std::shared_ptr<QueueEntry>)) {
  auto entry = std::make_shared<QueueEntry>();
  entry->kind = kind;
  entry->id = hlvUniqueId();
  entry->clientPath = clientPath;
  entry->serverPath = serverPath;
  // Zero means "not chosen" and takes the bits from the connect handshake, which are 3 when the
  // server named none.
  entry->fileCheckBits = fileCheckBits != 0 ? fileCheckBits : static_cast<int32_t>(fileCheckBits_.load());
  entry->json = json;
  entry->result = std::make_shared<XferResult>();
  auto result = entry->result;
  // The caller still gets a result, already released with the error, so waiting on it returns at
  // once instead of hanging.
  if (!started_ || stopping_) {
    finishEntry(*entry, false, "asio transfer control not ready");
    return result;
  }
  // The lambda holds its own reference to the entry, which keeps it alive after this function has
  // returned only the result.
  spawn([this, entry, prepare] { (this->*prepare)(entry); });
  return result;
}

std::shared_ptr<cloudAsioControl::XferResult> cloudAsioControl::startSync(const std::u16string& clientPath,
                                                                          const std::u16string& serverPath,
                                                                          int32_t fileCheckBits,
                                                                          const std::string& json) {
  return startEntry(ASIO_ENTRY_PROJECT_SYNC, clientPath, serverPath, fileCheckBits, json, &cloudAsioControl::syncRun);
}

void cloudAsioControl::onServerMessage(uint32_t code, const std::string& text) {
  // Requests that come before the worker runs wait for it; a control that
  // will never run drops them.
  while (!running_ && !stopping_ && !(startDone_ && !started_)) hlvSleepMs(pollMs());
  // The wait above also ends on stopping or on a failed start, so the state has to be looked at
  // again before the request is taken.
  if (!running_ || stopping_) return;
  if (code == TARVELON_MSG_TYPE_ASIO_SERVER_DOWNLOAD_DIRECTORY) queueServerDownload(text);
}

std::shared_ptr<cloudAsioControl::XferResult> cloudAsioControl::queueServerDownload(const std::string& text) {
  hlvJson request = hlvJsonParse(text);
  if (!request.is_object()) {
    hlvLogError("asio control: server download request is not a JSON object");
    return nullptr;
  }
  // Guards the conversions of both paths: a name that cannot be converted refuses this one request
  // and does not let the exception escape into the message handler's caller.
  try {
    std::u16string clientPath = hlvUtf8ToWide(hlvJsonGetStr(request, "clientPath"));
    std::u16string serverPath = hlvUtf8ToWide(hlvJsonGetStr(request, "serverPath"));
    // The whole request text becomes the entry's JSON, which is how runEntry() later finds its
    // "downloadComplete" code. The 0 selects the check bits of the handshake.
    return addDownloadEntry(serverPath, clientPath, 0, text);
  } catch (const std::exception& error) {
    hlvLogError("asio control: server download request refused: %s", error.what());
    return nullptr;
  }
}

std::shared_ptr<cloudAsioControl::XferResult> cloudAsioControl::addDownloadEntry(const std::u16string& serverPath,
                                                                                  const std::u16string& clientPath,
                                                                                  int32_t fileCheckBits,
                                                                                  const std::string& json) {
  std::string local;
  try {
    local = hlvWideToUtf8(clientPath);
  } catch (const std::exception&) {
  }
  // The server names the folder to create and fill: only below the folders
  // this account downloads to, never through a link.
  std::u16string folder = local.empty() ? std::u16string() : createDownloadFolder(clientPath);
  // Also reached when the path did not convert, as local is empty then. A refusal returns null
  // rather than a failed result, so callers must test the pointer before they wait on it.
  if (folder.empty()) {
    hlvLogError("asio control: server download into '%s' refused: not below a download folder", local.c_str());
    return nullptr;
  }
  // From here on the entry uses the path that createDownloadFolder() returned, not the text the
  // server sent.
  return startEntry(ASIO_ENTRY_SERVER_DOWNLOAD, folder, serverPath, fileCheckBits, json,
                    &cloudAsioControl::processEntry);
}

void cloudAsioControl::processEntry(std::shared_ptr<QueueEntry> entry) {
  // Has to come first: it sets the channel from which entryClient() picks, and it completes the
  // JSON that the accepted report carries.
  entry->channelIndex = selectFileServer(*entry);
  auto client = entryClient(*entry);
  if (!client) {
    finishEntry(*entry, false, "no connection on the transfer channel");
    return;
  }
  client->report(entry->id, ASIO_STATE_DOWNLOAD_ACCEPTED, entry->json, 0, 0);
  client->report(entry->id, ASIO_STATE_LISTING, "", 0, 0);
  if (client->serverFileList(entry->id, entry->serverPath, entry->files)) {
    // Reported before the push, because the worker may run the entry at once on another thread,
    // and its "started" report could then overtake this one.
    client->report(entry->id, ASIO_STATE_QUEUED, "", 0, 0);
    work_.push(entry, 0);
    return;
  }
  std::string folder;
  try {
    folder = hlvWideToUtf8(entry->serverPath);
  } catch (const std::exception&) {
  }
  std::cerr << "Can't get file list for folder: " << folder << "\n";
  finishEntry(*entry, false, "can't get file list for folder: " + folder);
}

void cloudAsioControl::startWorker() {
  // A second call does nothing while the first worker is joinable. Without a successful start no
  // worker is made and running_ stays false.
  if (!started_ || worker_.joinable() || stopping_) return;
  worker_ = std::thread([this] { workerThread(); });
}

void cloudAsioControl::workerThread() {
  const uint64_t limit = hlvHardwareThreads();
  // Lets the server requests go on that are waiting in onServerMessage().
  running_ = true;
  while (!stopping_) {
    {
      std::unique_lock<std::mutex> lock(work_.mutex());
      // The block ends right after the wait, so the queue's mutex is free again for the calls
      // below.
      work_.waitNotEmpty(lock);
    }
    while (work_.size() > 0 && !stopping_) {
      // At the limit the entry stays in the queue and the count is read again after a pause: with
      // 8 hardware threads, a ninth entry waits until one of the eight has ended.
      if (active_ >= limit) {
        hlvSleepMs(pollMs());
        continue;
      }
      std::shared_ptr<QueueEntry> entry;
      // A null entry is the destructor's wake-up call and is passed over.
      if (!work_.tryPop(entry) || !entry) continue;
      // Counted here and not in runEntry(), so that the next pass already sees it; a thread that
      // counted itself could do so too late, and the limit would be exceeded.
      uint64_t now = ++active_;
      uint64_t peak = peakActive_;
      // A failed exchange loads the current peak into peak, so the loop ends once the value is
      // stored or a higher one is already there.
      while (now > peak && !peakActive_.compare_exchange_weak(peak, now)) {
      }
      spawn([this, entry] { runEntry(entry); });
    }
  }
}

void cloudAsioControl::runEntry(std::shared_ptr<QueueEntry> entry) {
  // Normally the connection that carried the earlier reports; if it was lost while the entry was
  // queued, another of the same channel takes its place.
  auto client = entryClient(*entry);
  if (!client) {
    finishEntry(*entry, false, "no connection on the transfer channel");
    // Each way out of this function has to give the slot back, or the worker would run fewer
    // entries at once from then on.
    --active_;
    return;
  }
  auto& result = *entry->result;
  bool ok = false;
  uint32_t checkBits = static_cast<uint32_t>(entry->fileCheckBits);
  if (entry->kind == ASIO_ENTRY_PROJECT_SYNC) {
    uint32_t started = hlvTimeSeconds();
    hlvKeyedLogPrintf(&entry->log, "Upload", "Starting upload of %zu files. Bytes: %zu...\n", entry->uploads.size(),
                      static_cast<size_t>(std::max(entry->files.totalBytes(), entry->uploads.totalBytes())));
    ok = hlvAsioUploadDir(client->client(), entry->id, entry->clientPath, entry->uploads, entry->serverPath,
                          checkBits, entry->json, result.json);
    hlvKeyedLogPrintf(&entry->log, "Upload", "Completed Total time: %u secs\n", hlvTimeSeconds() - started);
  } else {
    client->report(entry->id, ASIO_STATE_DOWNLOAD_STARTED, "", 0, 0);
    ok = hlvAsioDownloadDir(client->client(), entry->id, entry->serverPath, entry->files, entry->clientPath,
                            checkBits, entry->json, result.json);
  }
  // Sent after a failed transfer as well; the outcome itself is in the result's JSON.
  client->report(entry->id, ASIO_STATE_FINISHED, "", 0, 0);

  hlvJson summary = hlvJsonParse(result.json);
  // A transfer that left no JSON object still gets a summary, built from an empty one.
  if (!summary.is_object()) summary = hlvJson::object();
  summary["result"] = ok ? "success" : "error";
  if (entry->kind == ASIO_ENTRY_PROJECT_SYNC) summary["syncListLog"] = hlvKeyedLogToJson(&entry->log, 0);
  result.json = hlvJsonDump(summary, 0);

  hlvJson request = hlvJsonParse(entry->json);
  // Only an entry whose JSON names a completion code gets a further message, and that goes over
  // the control connection, not the transfer channel.
  if (request.is_object() && request.contains("downloadComplete")) {
    uint64_t code = hlvAsioJsonUnsigned(request, "downloadComplete");
    request["state"] = hlvAsioJsonUnsigned(request, "successState");
    request["transferSize"] = hlvAsioJsonUnsigned(summary, "bytesTransferred");
    request["transferTime"] = hlvAsioJsonUnsigned(summary, "transfer(sec)");
    // The code must fit the 32-bit message type: 564 is posted as it is, while 0 or 4294967296
    // posts nothing.
    if (code > 0 && code <= UINT32_MAX) post(static_cast<uint32_t>(code), hlvJsonDump(request, 0));
  }
  // The summary must be complete by now, since a waiter may read result.json as soon as this
  // returns.
  finishEntry(*entry, ok, "");
  --active_;
}
