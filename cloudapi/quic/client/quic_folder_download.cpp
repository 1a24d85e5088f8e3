// Folder downloads over the server's file list: one worker thread per round,
// retry rounds and per-file progress reports for the driver; statistics and
// the container request.
#include <algorithm>
#include <atomic>
#include <chrono>

#include "cloudapi/quic/client/quic_client.h"
#include "cloudapi/quic/client/quic_client_internal.h"
#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/thread.h"
#include "halvex/core/utf.h"
#include "halvex/util/sync/safe_queue.h"
#include "halvex/util/text/format.h"

using Clock = std::chrono::steady_clock;

namespace {

// The steady clock never runs backwards, so the unsigned differences taken from these values
// cannot wrap when the wall clock is changed.
uint64_t _steadyMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   Clock::now().time_since_epoch())
                                   .count());
}

std::string _narrow(const std::u16string& text) {
  std::string out;
  hlvUtf16ToUtf8(text.data(), text.size(), &out);
  return out;
}

// A drive letter with a colon counts as absolute even without a separator after it, so "C:a" is
// treated like "C:\a".
bool _isAbsoluteEntry(const std::string& entry) {
  if (entry.empty()) return false;
  if (entry[0] == '/' || entry[0] == '\\') return true;
  return entry.size() >= 2 && entry[1] == ':' &&
         ((entry[0] >= 'A' && entry[0] <= 'Z') || (entry[0] >= 'a' && entry[0] <= 'z'));
}

// The server's own path of an entry: an absolute entry stands for itself,
// a relative one is joined to the folder in the folder's separator style.
std::string _serverPathFor(const std::string& folder, const std::string& entry) {
  if (_isAbsoluteEntry(entry) || folder.empty()) return entry;
  char last = folder.back();
  if (last == '/' || last == '\\') return folder + entry;
  // Only a folder written purely with backslashes is joined with one: "D:\data" and "a.txt" give
  // "D:\data\a.txt". A folder with both kinds of separator, or with neither, gets "/".
  bool backslashes = folder.find('\\') != std::string::npos && folder.find('/') == std::string::npos;
  return folder + (backslashes ? "\\" : "/") + entry;
}

// One folder download or driver run: what its rounds share with their worker.
struct _DownloadRun {
  hlvMsQuicClient* client = nullptr;
  uint32_t code = 0;
  std::string serverFolder;
  std::u16string localFolder;
  // The worker thread raises these four counters; the thread that started the round reads them
  // after the join.
  std::atomic<uint64_t> files{0};
  std::atomic<uint64_t> bytes{0};
  std::atomic<uint64_t> writes{0};
  std::atomic<uint64_t> errors{0};
  uint64_t startMs = 0;
  // Driver only.
  bool driver = false;
  uint32_t progressCode = 0;
  // Borrowed from the caller of the driver, so it must outlive every round.
  const nlohmann::json* context = nullptr;
  // Set once by _listInto before the first round. It stays the full count during retry rounds, so
  // the percentage does not start over.
  uint64_t listed = 0;
  // Takes the paths that failed in a round that is not the last one; null for a plain folder
  // download.
  hlvFileQueue* retry = nullptr;
};

// Lives on the stack of _runRound, which joins the worker before it returns.
struct _RoundJob {
  _DownloadRun* run;
  hlvFileQueue* queue;
  bool lastRound;
};

// Test and removal happen under one hold of the queue's mutex. False means only that nothing is
// waiting now; whether more can come is for the caller to find out from the closed state.
bool _takeFront(hlvFileQueue& queue, std::u16string& out) {
  std::lock_guard<std::mutex> lock(queue.mutex());
  auto& items = queue.itemsLocked();
  if (items.empty()) return false;
  out = std::move(items.front());
  items.pop_front();
  return true;
}

// A missing key gives an empty text, and the number 42 becomes "42".
std::string _contextText(const nlohmann::json& context, const char* key) {
  auto it = context.find(key);
  if (it == context.end()) return "";
  // Numbers or other kinds are sent as their JSON text rather than dropped.
  return it->is_string() ? it->get<std::string>() : hlvMsQuicJsonText(*it);
}

// The peer's announced total as an integer (up to 2^64 - 1 exactly); a
// negative one is 0, a fraction is cut, one past the range is the largest.
uint64_t _announcedBytes(const nlohmann::json& value) {
  // Unsigned values are read first because a total above 2^63 - 1 would not fit the signed read
  // below.
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer()) return static_cast<uint64_t>(std::max<int64_t>(value.get<int64_t>(), 0));
  double total = value.get<double>();
  // Written as a negation so that NaN, which fails every comparison, also ends as 0.
  if (!(total > 0)) return 0;
  // The bound is 2^64, the first double out of range. It is tested before the cast because
  // converting a double that does not fit is undefined. 1536.9 gives 1536, and 1e30 gives
  // UINT64_MAX.
  return total < 18446744073709551616.0 ? static_cast<uint64_t>(total) : UINT64_MAX;
}

// Relies on its caller having checked that the context is an object and that listed is not 0,
// since it divides by listed. It runs on the download worker, so the next file starts only after
// this request has returned.
void _sendProgress(_DownloadRun& run, uint64_t fileBytes) {
  const nlohmann::json& context = *run.context;
  const uint64_t files = run.files.load();
  const uint64_t bytes = run.bytes.load();
  const double elapsed = static_cast<double>(_steadyMs() - run.startMs) / 1000.0;
  nlohmann::json report = nlohmann::json::object();
  report["operation"] = "transferProgress";
  report["direction"] = 2;
  report["id"] = _contextText(context, "id");
  report["kxd"] = _contextText(context, "kxd");
  report["transferId"] = _contextText(context, "transferId");
  // Multiplying before the integer division keeps the fraction of the work done: 3 of 8 files give
  // 300 / 8 = 37.
  report["pctComplete"] = std::min<uint64_t>(files * 100 / run.listed, 100);
  auto byteCount = context.find("byteCount");
  // The estimate goes by bytes when the context announces a numeric total, otherwise by the number
  // of files.
  if (byteCount != context.end() && byteCount->is_number()) {
    report["ETA"] = hlvEtaText(elapsed, bytes, _announcedBytes(*byteCount));
  } else {
    report["ETA"] = hlvEtaText(elapsed, files, run.listed);
  }
  // Bits per second over the whole run: 1,000,000 bytes in 2 s give 4,000,000. A report within the
  // first millisecond has no elapsed time to divide by and sends 0.
  report["bitRate"] = elapsed > 0 ? static_cast<double>(bytes) * 8.0 / elapsed : 0.0;
  report["fileSize"] = fileBytes;
  try {
    nlohmann::json ignored;
    run.client->requestJson(run.progressCode, report, ignored, 0);
  } catch (...) {
    // The reply is not examined; one that is not JSON changes nothing.
  }
}

// Each entry leaves here in one of three ways: counted in files, counted in errors, or put in the
// retry queue uncounted. A refused name is an error at once, since another attempt would refuse it
// again.
void _downloadOne(_DownloadRun& run, const std::u16string& entry, bool lastRound) {
  // The server names these files: the name is walked below the local folder,
  // so neither "..", an absolute name nor a link on the way leads out of it.
  hlvLocalTargetW local(run.localFolder, entry);
  if (!local.valid()) {
    std::fprintf(stderr, "[client] refused server file name: %s\n", _narrow(entry).c_str());
    ++run.errors;
    return;
  }
  std::string serverPath = _serverPathFor(run.serverFolder, _narrow(entry));
  // A setting of 0 or less still gives one attempt.
  const int64_t attempts = std::max<int64_t>(1, hlvSettingInt(HLV_SETTING_QUIC_TRANSFER_ATTEMPTS));
  const uint32_t pause = _hlvMsQuicSettingMs(HLV_SETTING_QUIC_TRANSFER_RETRY_MS);
  for (int64_t attempt = 1; attempt <= attempts; ++attempt) {
    // Fresh for each attempt; only those of the successful one are added to the run.
    hlvMsQuicTransferStats stats;
    if (run.client->downloadFile(run.code, serverPath, local, &stats)) {
      ++run.files;
      run.bytes += stats.totalBytes;
      run.writes += stats.chunks;
      if (run.driver && run.listed != 0 && run.context && run.context->is_object() &&
          run.context->contains("transferId"))
        _sendProgress(run, stats.totalBytes);
      return;
    }
    // The pause lies between attempts only: three attempts sleep at most twice.
    if (attempt < attempts) hlvSleepMs(pause);
  }
  // A path put back is not yet an error, so one that succeeds in a later round leaves no trace in
  // the error count.
  if (run.driver && !lastRound && run.retry)
    run.retry->push(entry, 0);
  else
    ++run.errors;
}

void* _roundWorker(void* argument) {
  auto* job = static_cast<_RoundJob*>(argument);
  const uint32_t poll = 10;
  for (;;) {
    std::u16string entry;
    if (_takeFront(*job->queue, entry)) {
      _downloadOne(*job->run, entry, job->lastRound);
      continue;
    }
    // Both conditions are needed: a closed queue may still hold paths, and an empty open one may
    // still receive some. The queues passed in here are closed before their round starts, so the
    // sleep matters only for one that is still being filled.
    if (job->queue->isClosed() && job->queue->size() == 0) break;
    hlvSleepMs(poll);
  }
  return nullptr;
}

void _runRound(_DownloadRun& run, hlvFileQueue& queue, bool lastRound) {
  _RoundJob job{&run, &queue, lastRound};
  HLV_THREAD* thread = nullptr;
  // Without a thread the round runs on the calling thread, so its paths are still worked through.
  if (hlvThreadCreate(&thread, "QUIC_DOWNLOAD_WORKER", nullptr, _roundWorker, &job) != 0) {
    _roundWorker(&job);
    return;
  }
  // The worker uses job and the queue, which belong to this call and its caller, so it must have
  // ended before either goes away.
  hlvThreadJoin(thread, nullptr);
}

// The listed paths in a fresh, closed queue; false when there are none.
bool _listInto(_DownloadRun& run, const std::u16string& serverFolder, hlvFileQueue& queue) {
  std::vector<std::u16string> paths;
  try {
    paths = run.client->serverFileList(run.code, serverFolder, 0);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "[client] file list reply is not JSON: %s\n", error.what());
    return false;
  }
  for (auto& path : paths) queue.push(path, 0);
  // The worker ends only on a closed queue; without this the join in _runRound would never return.
  queue.close();
  run.listed = paths.size();
  return !paths.empty();
}

void _fillStats(const _DownloadRun& run, hlvMsQuicTransferStats* stats) {
  if (!stats) return;
  stats->chunkBytes = 0;
  stats->totalBytes = run.bytes.load();
  stats->chunks = run.writes.load();
  stats->totalFiles = run.files.load();
  stats->errors = run.errors.load();
  stats->startMs = run.startMs;
  stats->endMs = _steadyMs();
  stats->seconds = static_cast<double>(stats->endMs - stats->startMs) / 1000.0;
  // Megabits of 10^6 bits: 25,000,000 bytes in 4 s give 50.
  stats->mbps = stats->seconds > 0
                    ? static_cast<double>(stats->totalBytes) * 8.0 / (stats->seconds * 1e6)
                    : 0;
}

}  // namespace

// Makes a single round marked as the last, so a file that fails all its attempts is an error
// straight away. A return of 0 can mean bad arguments, no list or no successful file; stats is
// written only when the list held something.
uint64_t hlvMsQuicDownloadDir(hlvMsQuicClient* client, uint32_t code,
                              const std::u16string& serverFolder,
                              const std::u16string& localFolder, hlvMsQuicTransferStats* stats) {
  if (!client || serverFolder.empty() || localFolder.empty()) return 0;
  _DownloadRun run;
  run.client = client;
  run.code = code;
  run.serverFolder = _narrow(serverFolder);
  run.localFolder = localFolder;
  run.startMs = _steadyMs();
  hlvFileQueue queue;
  if (!_listInto(run, serverFolder, queue)) return 0;
  _runRound(run, queue, true);
  _fillStats(run, stats);
  return run.files.load();
}

// The first round collects failures in the retry queue, and later rounds work it off until it is
// empty, the rounds are used up or the client closes. With 10 paths, 3 failing at first and 1 of
// them failing in every round, the result is 9 and the statistics show 1 error.
uint64_t hlvMsQuicDownloadList(hlvMsQuicClient* client, uint32_t downloadCode,
                               uint32_t progressCode, const std::u16string& serverFolder,
                               const std::u16string& localFolder,
                               const nlohmann::json& progressContext,
                               hlvMsQuicTransferStats* stats) {
  if (!client || serverFolder.empty() || localFolder.empty()) return 0;
  _DownloadRun run;
  run.client = client;
  run.code = downloadCode;
  run.serverFolder = _narrow(serverFolder);
  run.localFolder = localFolder;
  run.startMs = _steadyMs();
  run.driver = true;
  run.progressCode = progressCode;
  run.context = &progressContext;
  hlvFileQueue listed;
  if (!_listInto(run, serverFolder, listed)) return 0;
  hlvFileQueue retry;
  run.retry = &retry;
  _runRound(run, listed, false);

  const int64_t rounds = std::max<int64_t>(1, hlvSettingInt(HLV_SETTING_QUIC_RETRY_ROUNDS));
  const uint32_t roundPause = _hlvMsQuicSettingMs(HLV_SETTING_QUIC_RETRY_ROUND_MS);
  for (int64_t round = 1; round <= rounds && !client->isClosed() && retry.size() != 0; ++round) {
    // The pause grows with the round: a setting of 500 ms waits 500, 1000, then 1500 ms.
    hlvSleepMs(roundPause * static_cast<uint32_t>(round));
    // The waiting paths move to a queue of their own because the worker pushes new failures into
    // retry while it drains this one. Working on retry directly would repeat a failing path within
    // the same round.
    hlvFileQueue again;
    std::u16string entry;
    while (retry.tryPop(entry)) again.push(entry, 0);
    again.close();
    // In the last round failures go to the error count instead of back into retry.
    _runRound(run, again, round == rounds);
  }
  // Paths still waiting for a round that never came (the client closed).
  run.errors += retry.size();
  _fillStats(run, stats);
  return run.files.load();
}

nlohmann::json hlvMsQuicStatsJson(const hlvMsQuicTransferStats& stats) {
  nlohmann::json out = nlohmann::json::object();
  out["chunkBytes"] = stats.chunkBytes;
  out["totalBytes"] = stats.totalBytes;
  out["chunks"] = stats.chunks;
  out["seconds"] = stats.seconds;
  out["mbps"] = stats.mbps;
  out["startMs"] = stats.startMs;
  out["endMs"] = stats.endMs;
  out["totalFiles"] = stats.totalFiles;
  out["errors"] = stats.errors;
  return out;
}

// Returns an empty pointer for a null argument, a container that yields no stream, a failed
// request or an empty reply.
std::shared_ptr<HLV_CONTAINER> hlvMsQuicSendContainer(hlvMsQuicClient* client, uint32_t code,
                                                      HLV_CONTAINER* container) {
  if (!client || !container) return {};
  size_t length = 0;
  // The shared buffer is held here until the request has returned, because requestBinary gets only
  // a bare pointer into it.
  std::shared_ptr<uint8_t[]> stream = hlvContainerStreamShared(container, &length);
  if (!stream) return {};
  std::vector<uint8_t> reply;
  if (!client->requestBinary(code, stream.get(), length, reply,
                             _hlvMsQuicSettingMs(HLV_SETTING_QUIC_CONTAINER_REQUEST_MS)) ||
      reply.empty())
    return {};
  return hlvContainerMakeShared(hlvContainerFromStreamBuf(reply.data(), reply.size()));
}
