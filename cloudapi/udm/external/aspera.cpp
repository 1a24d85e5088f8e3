// Aspera ascp: uploads and downloads with the server's connection and rate
// settings, retried until ascp succeeds or the transfer is cancelled, and the
// daily bandwidth test.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/external/external_frame.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_internal.h"
#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/files/files.h"
#include "tarvelon/names/names.h"

namespace {


// The resume level ascp knows; anything else resumes nothing.
std::string resumeLevel(uint32_t level) { return std::to_string(level <= 3 ? level : 0); }

// The options both directions share, from the settings: -l, -m, the block
// size option, -P, -c, --retry-timeout, --policy, -k, --file-checksum. false
// when a number the server gave is no number.
bool settingsOptions(HLV_CONTAINER* settings, const char* blockOption, std::vector<std::string>* argv) {
  std::string target = udmText(settings, ZQV_ASPERA_TARGET_RATE);
  std::string minimum = udmText(settings, ZQV_ASPERA_MIN_RATE);
  std::string block = udmText(settings, ZQV_ASPERA_BLOCK_SIZE);
  if (!udmIsToolNumber(target) || !udmIsToolNumber(minimum) || !udmIsToolNumber(block)) return false;
  auto cipher = static_cast<ASPERA_CIPHER>(udmNumber(settings, ZQV_ASPERA_CIPHER));
  auto policy = static_cast<ASPERA_POLICY>(udmNumber(settings, ZQV_ASPERA_POLICY));
  auto checksum = static_cast<ASPERA_CHECKSUM>(udmNumber(settings, ZQV_ASPERA_CHECKSUM));
  argv->insert(argv->end(), {"-l", target, "-m", minimum, blockOption, block, "-P",
                             std::to_string(udmNumber(settings, ZQV_ASPERA_TCP_PORT)), "-c",
                             asperaCipherName(cipher), "--retry-timeout=30", "--policy", asperaPolicyName(policy),
                             "-k", resumeLevel(udmNumber(settings, ZQV_ASPERA_RESUME)), "--file-checksum",
                             asperaChecksumName(checksum)});
  return true;
}

// "user@host:path" of the connection, or "" when the user or host could read
// as an option or hold what ascp would split on.
std::string remoteSpec(HLV_CONTAINER* connection, const std::string& path) {
  std::string user = udmText(connection, ZQV_ASPERA_USER), host = udmText(connection, ZQV_ASPERA_HOST);
  if (!udmIsToolWord(user) || user.find_first_of("@: ") != std::string::npos || !udmIsToolHost(host)) return "";
  return user + "@" + host + ":" + path;
}

std::vector<std::string> passwordEnvironment(HLV_CONTAINER* connection) {
  return {"ASPERA_SCP_PASS=" + udmText(connection, ZQV_ASPERA_PASSWORD)};
}

std::vector<std::string> uploadCommand(HLV_CONTAINER* record, HLV_CONTAINER* connection, HLV_CONTAINER* settings) {
  std::string source = udmText(record, UDM_TRANSFER_SOURCE_PATH);
  std::string remote = remoteSpec(connection, udmText(record, UDM_TRANSFER_REMOTE_PATH));
  std::vector<std::string> argv = {zqvCloudUdmAscpPath(), "--mode", "send"};
  if (!settingsOptions(settings, "-G", &argv) || !udmIsToolWord(source) || remote.empty()) return {};
  argv.insert(argv.end(), {"--src-base=" + source, source, remote});
  return argv;
}

std::vector<std::string> downloadCommand(HLV_CONTAINER* record, HLV_CONTAINER* connection,
                                         HLV_CONTAINER* settings) {
  std::string remotePath = udmText(record, UDM_TRANSFER_REMOTE_PATH);
  std::string target = udmText(record, UDM_TRANSFER_TARGET_PATH);
  std::string remote = remoteSpec(connection, remotePath);
  std::vector<std::string> argv = {zqvCloudUdmAscpPath(), "--mode", "recv"};
  if (!settingsOptions(settings, "-g", &argv) || !udmIsToolWord(target) || remote.empty()) return {};
  if (!(udmOptions(record) & ZQV_UDM_OPTION_NO_SRC_BASE)) argv.push_back("--src-base=" + remotePath);
  argv.insert(argv.end(), {remote, target});
  return argv;
}

std::string markerPath() { return zqvCloudConfigPath() + "/settings/asper_run_today.dat"; }

bool testedToday() {
  std::string marker = hlvReadFileText(markerPath().c_str());
  if (marker.empty()) return false;
  return std::strtol(marker.c_str(), nullptr, 10) == hlvTimeDayOfYear();
}

// The run of one direction, with its retries; true when ascp ended with 0.
bool runUntilDone(HLV_CONTAINER* record, const std::vector<std::string>& argv, HLV_CONTAINER* connection,
                  UdmToolRun* run) {
  for (;;) {
    if (udmMarkedForDeletion(record)) return false;
    if (udmToolRun(argv, passwordEnvironment(connection), zqvCloudUdmAsperaProgress, run, nullptr) == 0)
      return true;
    hlvSleepMs(uint32_t(udmSetting(HLV_SETTING_UDM_ASPERA_RETRY_MS)));
  }
}

void transfer(HLV_CONTAINER* record, bool upload) {
  hlvContainerPtr connection(hlvContainerBinaryGetCon(record, UDM_TRANSFER_ASPERA_CONNECTION));
  hlvContainerPtr settings(connection ? hlvContainerBinaryGetCon(connection.get(), upload ? ZQV_ASPERA_UPLOAD_SETTINGS
                                                                                 : ZQV_ASPERA_DOWNLOAD_SETTINGS)
                             : nullptr);
  if (!connection || !settings) {
    // Left as it is, the record would stay granted for good: the server's
    // fallback moves it instead.
    udmToolLog(upload, HLV_LOG_ERROR, "Aspera: the record has no connection or settings");
    udmToolEnd(record);
    return udmToolFailed(record, upload, false, !upload);
  }
  std::vector<std::string> argv = upload ? uploadCommand(record, connection.get(), settings.get())
                                         : downloadCommand(record, connection.get(), settings.get());
  zqvCloudUdmAsperaBandwidthTest(zqvCloudUdmAscpPath().c_str(), record, connection.get());
  uint64_t sourceSize = hlvContainerGetUint64(record, UDM_TRANSFER_SOURCE_SIZE);
  uint32_t begin = udmToolBegin(record, true, upload ? &sourceSize : nullptr);
  UdmToolRun run;
  run.record = record;
  run.aspera.name = upload ? "UDM_ASPERA_UPLOAD" : "UDM_ASPERA_DOWNLOAD";
  bool done = false;
  if (argv.empty())
    udmToolLog(upload, HLV_LOG_ERROR, "Aspera: the server's connection or settings are refused");
  else
    done = runUntilDone(record, argv, connection.get(), &run);
  zqvCloudUdmAsperaFileFree(run.aspera);
  udmToolEnd(record);
  if (udmMarkedForDeletion(record)) return udmToolCancelled(record, upload);
  if (!done) return udmToolFailed(record, upload, false, !upload);
  if (upload) {
    int64_t bytes = hlvPathSize(udmText(record, UDM_TRANSFER_SOURCE_PATH).c_str());
    udmToolUploadDone(record, begin, uint64_t(bytes < 0 ? 0 : bytes), udmText(record, UDM_TRANSFER_TARGET_PATH));
  } else {
    // What unpacking takes is the file ascp wrote into the Target Path, never
    // the server's own path; a download with nothing of that name (a folder's
    // content) leaves nothing to unpack.
    std::string target = udmText(record, UDM_TRANSFER_TARGET_PATH);
    std::string local = udmToolWrittenFile(target, udmText(record, UDM_TRANSFER_TRANSFER_FILE));
    int64_t bytes = hlvPathSize(target.c_str());
    udmToolDownloadDone(record, begin, uint64_t(bytes < 0 ? 0 : bytes), &local);
  }
}

}  // namespace

std::string zqvCloudUdmAscpPath() { return zqvCloudConfigPath() + "/aspera_cli/bin/ascp"; }

void zqvCloudUdmAsperaBandwidthTest(const char* ascpPath, HLV_CONTAINER* record, HLV_CONTAINER* connection) {
  if (!ascpPath || !record || !connection || testedToday()) return;
  std::string remote = remoteSpec(connection, "");
  std::string output;
  if (!remote.empty()) {
    UdmToolRun run;
    run.record = record;
    for (const char* direction : {"f", "r"}) {
      std::string part;
      udmToolRun({ascpPath, "-w", direction, remote}, passwordEnvironment(connection), nullptr, &run, &part);
      output += part + "\n";
    }
  }
  std::vector<std::string> values;
  const std::string label = "Measured bottleneck capacity:";
  size_t at = 0;
  while ((at = output.find(label, at)) != std::string::npos) {
    size_t end = output.find_first_of("\r\n", at);
    std::string rest = output.substr(at + label.size(), end == std::string::npos ? std::string::npos
                                                                                 : end - at - label.size());
    size_t first = rest.find_first_not_of(" \t"), last = rest.find_last_not_of(" \t");
    values.push_back(first == std::string::npos ? "" : rest.substr(first, last - first + 1));
    at += label.size();
  }
  if (values.size() == 2)
    hlvContainerSet(record, UDM_TRANSFER_ASPERA_CAPACITY, (values[0] + "|" + values[1]).c_str());
  hlvPathCreateFor(markerPath().c_str());
  hlvFileWriteText(markerPath().c_str(), std::to_string(hlvTimeDayOfYear()).c_str());
}

void zqvCloudUdmAsperaUpload(HLV_CONTAINER* record) { transfer(record, true); }
void zqvCloudUdmAsperaDownload(HLV_CONTAINER* record) { transfer(record, false); }
