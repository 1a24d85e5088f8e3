#include "cloudapi/core/file_catalyst_bandwidth.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/request_pattern.h"
#include "halvex/container/container.h"
#include "halvex/core/store.h"
#include "halvex/kit/regex/regex.h"
#include "halvex/platform/process/process.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"

namespace {

constexpr uint32_t kAskArguments = 1;
constexpr uint32_t kReport = 2;

std::atomic<bool> g_busy{false};

void collect(int kind, pid_t, const char* text, void* arg) {
  if (kind == HLV_PROCESS_CHUNK) static_cast<std::string*>(arg)->append(text);
}

// One run of the client with the server's arguments (split without a
// shell); what the client wrote, "" when nothing.
std::string runClient(const std::string& arguments) {
  CStore store;
  std::string java = zqvCloudJavaPath(&store);
  if (java.size() >= 2 && java.front() == '"' && java.back() == '"') java = java.substr(1, java.size() - 2);
  std::string jar = zqvCloudConfigPath() + "/FileCatalyst/FileCatalystCL.jar";
  std::vector<std::string> words = hlvCommandLineSplit(arguments.c_str());
  std::vector<const char*> argv = {java.c_str(), "-jar", jar.c_str()};
  for (const std::string& word : words) argv.push_back(word.c_str());
  argv.push_back(nullptr);
  std::string written;
  ProcessRunCaptureArgv(argv.data(), nullptr, nullptr, nullptr, collect, &written);
  return written;
}

// Runs one test and stores its rate in the report; nothing without output.
void measure(HLV_CONTAINER* answer, HLV_CONTAINER_OID arguments, HLV_CONTAINER* report, HLV_CONTAINER_OID slot,
             const char* label) {
  std::string output = runClient(hlvContainerGetText(answer, arguments));
  if (output.empty()) return;
  std::string rate = zqvCloudFileCatalystRate(output);
  const char* shown = rate.empty() ? "-" : rate.c_str();
  std::printf("\t%s %s\n", label, shown);
  hlvContainerSet(report, slot, shown);
}

void test(HLV_CONTAINER* start) {
  std::string host = hlvContainerGetText(start, ZQV_REQUEST_TEXT2);
  zqv_request::Handle handle(host.c_str(), hlvContainerInternalGetUint(start, ZQV_REQUEST_FLAGS));
  if (!handle) return;
  hlvContainerPtr record(tarvelonContainerFileCatalystBandwidth());
  if (!record) return;
  hlvContainerSet(record.get(), FILE_CATALYST_BANDWIDTH_KXD,
                  hlvContainerGetText(start, ZQV_REQUEST_TEXT3).c_str());
  hlvContainerSet(record.get(), FILE_CATALYST_BANDWIDTH_COMMAND, kAskArguments);
  hlvContainerSet(record.get(), FILE_CATALYST_BANDWIDTH_ZERO, uint32_t{0});
  hlvContainerSet(record.get(), FILE_CATALYST_BANDWIDTH_ERROR, uint32_t{0});
  ZQV_CLOUD_STATUS status = ZQV_CLOUD_STATUS_NO_CONNECTION;
  hlvContainerPtr answer(zqvCloudSendConGetCon(handle.ssl(), TARVELON_MSG_TYPE_CLOUD_FILE_CATALYST_BANDWIDTH, &status, nullptr,
                                     record.get()));
  if (!answer) return;
  if (uint32_t error = hlvContainerInternalGetUint(answer.get(), FILE_CATALYST_BANDWIDTH_ERROR)) {
    std::printf("\tErorr: %u\n", error);
    return;
  }
  measure(answer.get(), FILE_CATALYST_BANDWIDTH_UPLOAD_ARGUMENTS, record.get(),
          FILE_CATALYST_BANDWIDTH_UPLOAD_RATE, "Upload rate:  ");
  measure(answer.get(), FILE_CATALYST_BANDWIDTH_DOWNLOAD_ARGUMENTS, record.get(),
          FILE_CATALYST_BANDWIDTH_DOWNLOAD_RATE, "Download rate:");
  hlvContainerSet(record.get(), FILE_CATALYST_BANDWIDTH_COMMAND, kReport);
  hlvContainerPtr ignored(zqvCloudSendConGetCon(handle.ssl(), TARVELON_MSG_TYPE_CLOUD_FILE_CATALYST_BANDWIDTH, &status,
                                      nullptr, record.get()));
}

}  // namespace

std::string zqvCloudFileCatalystRate(std::string_view output) {
  CStore store;
  std::string text(output);
  const char* rate = hlvRegexFirstMatch(text.c_str(), "([0-9]+)(\\.[0-9]*)* (bps|kbps|mbps|gbps)", &store);
  return rate ? rate : "";
}

bool zqvCloudFileCatalystBusy() { return g_busy; }

void* zqvCloudFileCatalystThread(void* start) {
  hlvContainerPtr owned(static_cast<HLV_CONTAINER*>(start));
  // Only the thread that took the flag clears it: a second start must not
  // free the place of the test that runs.
  if (!g_busy.exchange(true)) {
    test(owned.get());
    g_busy = false;
  }
  owned.reset();
  std::printf("\nPlease ctrl-z to exit ....\n\n");
  std::fflush(stdout);
  return nullptr;
}
