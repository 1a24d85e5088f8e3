#include "cloudapi/asio_control/transfer_engine.h"

#include <atomic>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "cloudapi/asio/asio_client.h"
#include "cloudapi/asio/file_transfer_support.h"
#include "cloudapi/asio/ssl_client.h"
#include "halvex/core/clock.h"
#include "halvex/core/settings.h"
#include "halvex/files/files.h"
#include "halvex/util/json/json.h"
#include "halvex/util/paths/local_target.h"
#include "halvex/util/sync/machine.h"
#include "halvex/util/sync/timing.h"
#include "halvex/util/text/format.h"
#include "halvex/util/text/strings.h"

namespace {

// Serialise the file-server connects and failure lists of every download
// worker of the process, and likewise of every upload worker.
std::mutex& downloadSlot() {
  static std::mutex slot;
  return slot;
}
std::mutex& uploadSlot() {
  static std::mutex slot;
  return slot;
}

struct asioTransferStats {
  uint32_t checkFlags = 0;
  std::atomic<uint64_t> numFiles{0};
  std::atomic<uint64_t> clientBytes{0};
  std::atomic<uint64_t> serverBytes{0};
  std::atomic<uint64_t> numErr{0};
  std::atomic<uint64_t> approvalDelays{0};
};

uint64_t chunkBytes() {
  int64_t bytes = hlvSettingInt(HLV_SETTING_ASIO_CONTROL_CHUNK_BYTES);
  return bytes > 0 ? static_cast<uint64_t>(bytes) : (10ull << 20);
}

std::string abortReason(const hlvJson& fileReport) {
  if (fileReport.is_object()) {
    auto it = fileReport.find("abortReason");
    if (it != fileReport.end() && it->is_string()) return it->get<std::string>();
  }
  return "unknown";
}

// Adds a file's sizes and delays to the folder totals; the file report as
// parsed (null when it is not JSON).
hlvJson addFileTotals(const std::string& fileReportText, asioTransferStats& stats) {
  hlvJson fileReport = hlvJsonParse(fileReportText);
  if (fileReport.is_object()) {
    stats.clientBytes += hlvAsioJsonUnsigned(fileReport, "clientFileSize");
    stats.serverBytes += hlvAsioJsonUnsigned(fileReport, "serverFileSize");
    stats.approvalDelays += hlvAsioJsonUnsigned(fileReport, "approvalDelays");
  }
  return fileReport;
}

void printJsonError(const hlvJson::exception& error) {
  std::printf("JSON exception: what: %s Id: %u\n", error.what(), static_cast<unsigned>(error.id));
}

void downloadWorker(hlvAsioClient& client, const std::string& transferId, const std::u16string& serverFolder,
                    hlvFileQueue& names, const std::u16string& clientFolder, const std::string& transferJson,
                    asioTransferStats& stats, hlvJson& failures) {
  std::shared_ptr<hlvAsioSSLClient> tls;
  {
    std::lock_guard<std::mutex> lock(downloadSlot());
    tls = hlvAsioFileServerConnect(&client, transferJson);
  }
  for (;;) {
    std::u16string serverFile;
    {
      std::lock_guard<std::mutex> lock(names.mutex());
      auto& items = names.itemsLocked();
      if (items.empty()) break;
      serverFile = std::move(items.front());
      items.pop_front();
    }
    std::u16string rel = hlvRelativePath(serverFile, serverFolder);
    if (rel.empty()) continue;
    stats.numFiles += 1;
    std::string fileReportText;
    bool ok = false;
    hlvLocalTargetW clientFile(clientFolder, rel);
    if (!clientFile.valid()) {
      hlvJson refused = {{"abortReason", "server name leaves the client folder"}, {"result", "error"}};
      fileReportText = hlvJsonDump(refused, 4);
    } else if (tls) {
      ok = tls->downloadFile(serverFile, clientFile, stats.checkFlags, transferJson, nullptr, fileReportText,
                             chunkBytes());
    } else {
      ok = client.downloadFile(serverFile, clientFile, stats.checkFlags, transferJson, transferId, fileReportText,
                               chunkBytes());
    }
    if (!ok) stats.numErr += 1;
    try {
      hlvJson fileReport = addFileTotals(fileReportText, stats);
      if (tls) client.report(transferId, 8, "", 1, hlvAsioJsonUnsigned(fileReport, "clientFileSize"));
      if (!ok) {
        std::lock_guard<std::mutex> lock(downloadSlot());
        failures.push_back({{"clientPath", hlvWideToUtf8(serverFile)}, {"abortReason", abortReason(fileReport)}});
      }
    } catch (const hlvJson::exception& error) {
      printJsonError(error);
    } catch (const std::exception&) {
      // A name that is not valid UTF-16 cannot be listed; the count stands.
    }
  }
}

// The JSON that goes with one file: the transfer's, plus this file's own
// members when its hash is known. Never shared between files.
std::string fileTransferJson(const hlvJson& base, const hlvAsioUploadContext& file) {
  if (file.sha1Hash.empty() || !base.is_object()) return base.is_null() ? std::string() : hlvJsonDump(base, 0);
  hlvJson own = base;
  own["relPath"] = hlvWideToUtf8(file.relPath);
  own["sha1Hash"] = file.sha1Hash;
  std::string clientPath = hlvWideToUtf8(file.clientPath);
  own["clientPath"] = clientPath;
  own["modTime"] = hlvFileModTime(clientPath.c_str());
  return hlvJsonDump(own, 0);
}

void uploadWorker(hlvAsioClient& client, const std::string& transferId, hlvAsioUploadQueue& uploads,
                  const hlvJson& baseJson, const std::string& transferJson, asioTransferStats& stats,
                  hlvJson& failures) {
  std::shared_ptr<hlvAsioSSLClient> tls;
  {
    std::lock_guard<std::mutex> lock(uploadSlot());
    tls = hlvAsioFileServerConnect(&client, transferJson);
  }
  for (;;) {
    std::shared_ptr<hlvAsioUploadContext> file;
    {
      std::lock_guard<std::mutex> lock(uploads.mutex());
      auto& items = uploads.itemsLocked();
      if (items.empty() || stats.numErr > 0) break;
      file = std::move(items.front());
      items.pop_front();
    }
    if (!file) continue;
    stats.numFiles += 1;
    std::string fileReportText;
    bool ok = false;
    try {
      std::string json = fileTransferJson(baseJson, *file);
      if (tls)
        ok = tls->uploadFile(file->clientPath, file->serverPath, stats.checkFlags, json, nullptr, fileReportText,
                             chunkBytes());
      else
        ok = client.uploadFile(file->clientPath, file->serverPath, stats.checkFlags, json, transferId,
                               fileReportText, chunkBytes());
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok) {
      stats.numErr += 1;
      std::cout << fileReportText << "\n" << std::flush;
    }
    try {
      hlvJson fileReport = addFileTotals(fileReportText, stats);
      if (tls) client.report(transferId, 8, "", 1, hlvAsioJsonUnsigned(fileReport, "clientFileSize"));
      if (!ok) {
        std::lock_guard<std::mutex> lock(uploadSlot());
        failures.push_back({{"clientPath", hlvWideToUtf8(file->clientPath)}, {"abortReason", abortReason(fileReport)}});
      }
    } catch (const hlvJson::exception& error) {
      printJsonError(error);
    } catch (const std::exception&) {
    }
  }
}

// The summary members common to both directions; the result.
bool finishReport(hlvJson& report, const asioTransferStats& stats, double seconds, unsigned threads,
                  const char* direction, const char* failureKey, hlvJson failures) {
  report["transfer(sec)"] = seconds;
  bool ok = false;
  uint64_t clientBytes = stats.clientBytes;
  if (clientBytes > 0) {
    report["bitrate"] = hlvTransferRateText(clientBytes, seconds);
    report["byterate"] = hlvByteRateText(clientBytes, seconds);
    std::string clientSize = hlvSizeFullText(clientBytes);
    std::string serverSize = hlvSizeFullText(stats.serverBytes);
    report["clientDirSize"] = clientSize;
    report["serverDirSize"] = serverSize;
    ok = clientSize == serverSize;
  }
  report["result"] = ok ? "success" : "error";
  report["direction"] = direction;
  report["numThreads"] = threads;
  report["bytesTransferred"] = clientBytes;
  report["numFiles"] = stats.numFiles.load();
  report["numErr"] = stats.numErr.load();
  report["approvalDelays"] = stats.approvalDelays.load();
  report[failureKey] = failures.is_array() ? std::move(failures) : hlvJson::array();
  return ok;
}

std::string utf8OrEmpty(const std::u16string& text) {
  try {
    return hlvWideToUtf8(text);
  } catch (const std::exception&) {
    return {};
  }
}

template <typename Queue, typename Worker>
bool runFolderTransfer(hlvAsioClient& client, const std::u16string& clientFolder, const std::u16string& serverFolder,
                       uint32_t checkFlags, Queue& queue, const char* direction, const char* failureKey,
                       std::string& reportText, Worker worker) {
  hlvJson report = hlvJson::object();
  bool ok = false;
  report["clientPath"] = utf8OrEmpty(clientFolder);
  report["serverPath"] = utf8OrEmpty(serverFolder);
  try {
    if (client.isReady()) {
      asioTransferStats stats;
      stats.checkFlags = checkFlags;
      if (!hlvIsDirectoryW(clientFolder)) {
        report["error"] = "clientPath is not a directory";
      } else {
        hlvStopwatch watch;
        watch.start();
        unsigned threads = hlvHardwareThreads();
        size_t queued = queue.size();
        if (queued < threads) threads = static_cast<unsigned>(queued);
        hlvJson failures = hlvJson::array();
        std::vector<std::thread> pool;
        pool.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) pool.emplace_back([&] { worker(stats, failures); });
        for (auto& thread : pool) thread.join();
        double seconds = static_cast<double>(watch.elapsedUs()) / 1e6;
        ok = finishReport(report, stats, seconds, threads, direction, failureKey, std::move(failures));
      }
    }
  } catch (...) {
    std::cerr << "An unknown error occurred!\n";
    ok = false;
  }
  reportText = hlvJsonDump(report, 4);
  return ok;
}

}  // namespace

bool hlvAsioDownloadDir(hlvAsioClient& client, const std::string& transferId, const std::u16string& serverFolder,
                        hlvFileQueue& names, const std::u16string& clientFolder, uint32_t checkFlags,
                        const std::string& transferJson, std::string& reportText) {
  return runFolderTransfer(client, clientFolder, serverFolder, checkFlags, names, "download", "not downloaded",
                           reportText, [&](asioTransferStats& stats, hlvJson& failures) {
                             downloadWorker(client, transferId, serverFolder, names, clientFolder, transferJson,
                                            stats, failures);
                           });
}

bool hlvAsioUploadDir(hlvAsioClient& client, const std::string& transferId, const std::u16string& clientFolder,
                      hlvAsioUploadQueue& uploads, const std::u16string& serverFolder, uint32_t checkFlags,
                      const std::string& transferJson, std::string& reportText) {
  hlvJson base = hlvJsonParse(transferJson);
  return runFolderTransfer(client, clientFolder, serverFolder, checkFlags, uploads, "upload", "not posted",
                           reportText, [&](asioTransferStats& stats, hlvJson& failures) {
                             uploadWorker(client, transferId, uploads, base, transferJson, stats, failures);
                           });
}

bool hlvAsioAbstractClient::downloadDir(std::string transferId, std::u16string serverFolder, hlvFileQueue& names,
                                        std::u16string clientFolder, uint32_t checkFlags, std::string transferJson,
                                        std::string& reportText) {
  return hlvAsioDownloadDir(client(), transferId, serverFolder, names, clientFolder, checkFlags, transferJson,
                            reportText);
}

bool hlvAsioAbstractClient::uploadDir(std::string transferId, std::u16string clientFolder, hlvAsioUploadQueue& uploads,
                                      std::u16string serverFolder, uint32_t checkFlags, std::string transferJson,
                                      std::string& reportText) {
  return hlvAsioUploadDir(client(), transferId, clientFolder, uploads, serverFolder, checkFlags, transferJson,
                          reportText);
}

uint64_t hlvAsioJsonUnsigned(const hlvJson& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number()) return 0;
  if (it->is_number_unsigned()) return it->get<uint64_t>();
  if (it->is_number_integer()) return it->get<int64_t>() > 0 ? static_cast<uint64_t>(it->get<int64_t>()) : 0;
  double value = it->get<double>();
  // 2^64 and above (1e300) would not survive the cast: no count at all.
  return value > 0 && value < 18446744073709551616.0 ? static_cast<uint64_t>(value) : 0;
}
