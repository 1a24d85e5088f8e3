// Per-file transfers over the shared message connection: approval first,
// then one request per download chunk or one acknowledged packet per upload
// chunk, told apart from other workers' traffic by the file's notify id.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "cloudapi/asio/asio_client.h"
#include "cloudapi/asio/file_transfer_support.h"
#include "halvex/util/sync/timing.h"
#include "halvex/util/text/strings.h"

namespace {

constexpr uint64_t kDefaultChunk = 10ull << 20;

uint64_t usableChunk(uint64_t chunkSize) { return chunkSize == 0 ? kDefaultChunk : chunkSize; }

// The message's byte vector; an empty one when it carries none.
std::vector<uint8_t> popChunk(asioMessage& msg) {
  std::vector<uint8_t> chunk;
  msg.popBytes(chunk);
  return chunk;
}


}  // namespace

bool hlvAsioClient::downloadFile(const std::u16string& serverFile, const hlvLocalTargetW& clientFile,
                                 uint32_t checkFlags, const std::string& transferJson, const std::string& transferId,
                                 std::string& reportText, uint64_t chunkSize) {
  hlvJson report = hlvJson::object();
  bool ok = false;
  asioWaitContext* context = nullptr;
  uint64_t delays = 0;
  try {
    if (!isReady()) {
      report["error"] = "serverNotConnected";
    } else if (!clientFile.valid()) {
      report["error"] = "invalid client file path";
    } else {
      report["clientPath"] = hlvWideToUtf8(clientFile.path());
      std::string serverPath = hlvWideToUtf8(serverFile);
      report["serverpath"] = serverPath;
      context = acquireWaitContext();
      std::string requestUid = hlvUniqueId();
      hlvStopwatch watch;
      watch.start();
      if (!requestApproval(ASIO_MSG_DOWNLOAD_APPROVAL, requestUid, delays)) {
        report["abortReason"] = "server denied approval to download";
      } else {
        report["approvalTime(ms)"] = watch.elapsedUs() / 1000;
        watch.start();
        asioMessage first(ASIO_MSG_DOWNLOAD_REQUEST);
        first.pushString(transferId);
        first.push(checkFlags);
        if (!serverPath.empty()) first.pushString(serverPath);
        first.pushString(transferJson);
        first.pushString(requestUid);
        first.push(context->notifyId());
        auto reply = exchange(context, std::move(first));
        uint64_t received = 0, packets = 0;
        if (reply && reply->header.id == ASIO_MSG_DOWNLOAD_FAILED) {
          std::string reason;
          reply->popString(reason);
          report["abortReason"] = reason;
        } else if (reply && reply->header.id == ASIO_MSG_DOWNLOAD_CHUNK) {
          asioPartialFile target(clientFile);
          uint64_t expected = 0;
          if (!reply->pop(expected)) {
            report["abortReason"] = "server sent no file size";
          } else if (!target.open()) {
            report["abortReason"] = "can't open client file";
          } else {
            for (;;) {
              if (received >= expected) {
                ok = received == expected;
                break;
              }
              asioMessage next(ASIO_MSG_DOWNLOAD_REQUEST);
              next.pushString(requestUid);
              next.push(context->notifyId());
              reply = exchange(context, std::move(next));
              if (!reply) {
                report["abortReason"] = "no response message received";
                break;
              }
              uint32_t id = reply->header.id;
              if (id == ASIO_MSG_DOWNLOAD_FAILED) {
                std::string reason;
                reply->popString(reason);
                report["abortReason"] = reason;
                break;
              }
              if (id != ASIO_MSG_DOWNLOAD_CHUNK && id != ASIO_MSG_DOWNLOAD_LAST) continue;
              std::vector<uint8_t> chunk = popChunk(*reply);
              ++packets;
              if (!target.write(chunk.data(), chunk.size())) {
                report["abortReason"] = "can't write client file";
                break;
              }
              received += chunk.size();
              if (id == ASIO_MSG_DOWNLOAD_LAST) {
                ok = asioCheckFinishedDownload(*reply, checkFlags, target, received, expected, report);
                break;
              }
            }
            if (ok && !target.commit()) {
              report["abortReason"] = "can't rename the finished client file";
              ok = false;
            }
          }
        }
        watch.stop();
        report["clientFileSize"] = received;
        report["chunkSize"] = chunkSize;
        report["pktCount"] = packets;
        asioReportRate(report, received, watch.elapsedSec());
      }
      report["approvalDelays"] = delays;
      report["result"] = ok ? "success" : "error";
    }
  } catch (const std::exception&) {
    report["error"] = "invalid UTF8 format";
    ok = false;
  }
  releaseWaitContext(context);
  reportText = hlvJsonDump(report, 4);
  return ok;
}

bool hlvAsioClient::uploadFile(const std::u16string& clientFile, const std::u16string& serverFile,
                               uint32_t checkFlags, const std::string& transferJson, const std::string& transferId,
                               std::string& reportText, uint64_t chunkSize) {
  hlvJson report = hlvJson::object();
  bool ok = false;
  if (!isReady()) {
    report["error"] = "serverNotConnected";
  } else if (!hlvWideNoSurrogates(clientFile) || !hlvWideNoSurrogates(serverFile)) {
    report["error"] = "invalid UTF8 format";
  } else {
    std::string serverPath = hlvWideToUtf8(serverFile);
    report["clientPath"] = hlvWideToUtf8(clientFile);
    report["serverpath"] = serverPath;
    asioWaitContext* context = acquireWaitContext();
    std::string requestUid = hlvUniqueId();
    uint64_t delays = 0;
    hlvStopwatch watch;
    watch.start();
    if (!requestApproval(ASIO_MSG_UPLOAD_APPROVAL, requestUid, delays)) {
      report["abortReason"] = "server denied approval to upload";
    } else {
      report["approvalTime(ms)"] = watch.elapsedUs() / 1000;
      watch.start();
      uint64_t total = 0;
      asioFilePtr source = asioOpenUploadSource(clientFile, report, &total);
      if (source) {
        report["clientFileSize"] = total;
        uint64_t remaining = total, packet = 0;
        std::vector<uint8_t> buffer;
        while (remaining > 0) {
          size_t n = static_cast<size_t>(std::min(usableChunk(chunkSize), remaining));
          buffer.resize(n);
          if (std::fread(buffer.data(), 1, n, source.get()) != n) {
            report["abortReason"] = "error readning any bytes from file ";
            break;
          }
          ++packet;
          asioMessage msg(ASIO_MSG_UPLOAD_PACKET);
          msg.push(packet);
          msg.pushBytes(buffer.data(), n);
          if (packet == 1) {
            msg.push(checkFlags);
            msg.push(total);
            msg.pushString(serverPath);
            msg.pushString(transferJson);
            msg.pushString(transferId);
          }
          msg.pushString(requestUid);
          msg.push(context->notifyId());
          auto reply = exchange(context, std::move(msg));
          remaining -= n;
          if (!reply) {
            report["abortReason"] = "null message returned from server ";
            break;
          }
          uint32_t id = reply->header.id;
          if (id == ASIO_MSG_UPLOAD_COMPLETE) {
            watch.stop();
            asioReportRate(report, total, watch.elapsedSec());
            this->report(transferId, 7, "", 1, total);
            ok = asioCheckAgainstServer(*reply, checkFlags, clientFile, report);
            break;
          }
          if (id == ASIO_MSG_UPLOAD_FAILED) {
            std::string reason;
            reply->popString(reason);
            report["abortReason"] = reason;
            break;
          }
          if (id != ASIO_MSG_UPLOAD_ACCEPTED) report["what's This"] = id;
        }
        report["chunkSize"] = chunkSize;
        report["pktCount"] = packet;
      }
    }
    report["approvalDelays"] = delays;
    report["result"] = ok ? "success" : "error";
    releaseWaitContext(context);
  }
  report["Asio Test"] = "postFile";
  reportText = hlvJsonDump(report, 4);
  return ok;
}
