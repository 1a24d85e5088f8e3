#include "cloudapi/core/submit_job.h"

#include <cstring>
#include <string>

#include "cloudapi/core/asio_roots.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/handoffs.h"
#include "cloudapi/core/job_profiles.h"
#include "cloudapi/core/op_client.h"
#include "cloudapi/core/request_pattern.h"
#include "cloudapi/core/submitted_jobs.h"
#include "halvex/container/container.h"
#include "halvex/core/clock.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/random.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "halvex/files/paths.h"
#include "halvex/util/sqlite/sqlite.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/request/request.h"
#include "tarvelon/ssl/ssl.h"

namespace {

// Flags that make the output folder check unnecessary.
constexpr uint32_t kSkipOutputCheck = 16777216 | 2048;
constexpr uint32_t kImpersonated = 512;
constexpr uint32_t kProfileJob = 4;  // Flags2
// Flags2: the project lies on the farm; its folders are the farm's paths,
// not folders of this computer.
constexpr uint32_t kServerProject = 0x20000000;

bool serverProject(HLV_CONTAINER* job) { return hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS2, kServerProject); }

// Request flags, one row per job condition.
struct RequestFlagRow {
  HLV_CONTAINER_OID jobFlags;
  uint32_t jobBit;
  uint32_t requestBit;
};
constexpr RequestFlagRow kRequestFlags[] = {
    {CLOUD_JOB_FLAGS, 16, ZQV_CLOUD_ADD_JOB_FLAG_1},
    {CLOUD_JOB_FLAGS, 8, ZQV_CLOUD_ADD_JOB_FLAG_8},
    {CLOUD_JOB_FLAGS, kImpersonated, ZQV_CLOUD_ADD_JOB_IMPERSONATED},
    {CLOUD_JOB_FLAGS2, 8, ZQV_CLOUD_ADD_JOB_FLAG_2048},
};

// Marks of the client type in the job's flag words.
struct ClientTypeRow {
  uint32_t clientType;
  HLV_CONTAINER_OID flags;
  uint32_t bit;
};
constexpr ClientTypeRow kClientTypeFlags[] = {
    {0, CLOUD_JOB_FLAGS, 128},
    {3, CLOUD_JOB_FLAGS2, 2147483648u},
    {5, CLOUD_JOB_FLAGS3, 262144},
};

// What the answer of a job submitted for another customer replaces.
struct AnswerCopyRow {
  HLV_CONTAINER_OID answer;
  HLV_CONTAINER_OID job;
};
constexpr AnswerCopyRow kImpersonationCopies[] = {
    {ZQV_JOB_TRANSFER_CID, CLOUD_JOB_CID},
    {ZQV_JOB_TRANSFER_UID, CLOUD_JOB_UID},
    {ZQV_JOB_TRANSFER_LID, CLOUD_JOB_LID},
    {ZQV_JOB_TRANSFER_USER_NAME, CLOUD_JOB_USER_NAME},
};

constexpr uint32_t kPlatform = 1;

std::string text(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) {
  const char* value = hlvContainerInternalGetStr(c, oid);
  return value ? value : "";
}

class SslLock {
 public:
  explicit SslLock(HLV_SSL* ssl) : ssl_(ssl) { hlvSslLock(ssl_); }
  ~SslLock() { hlvSslUnlock(ssl_); }
  SslLock(const SslLock&) = delete;
  SslLock& operator=(const SslLock&) = delete;

 private:
  HLV_SSL* ssl_;
};

bool outputFolderUsable(HLV_CONTAINER* job) {
  if (hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS, kSkipOutputCheck) || serverProject(job)) return true;
  const char* folder = hlvContainerInternalGetStr(job, CLOUD_JOB_USER_OUTPUT_DIR);
  return folder && hlvFolderIsWritable(folder);
}

// Without trailing separators, in the "\" form the service keeps, with its size.
void normaliseProjectFolder(HLV_CONTAINER* job) {
  std::string folder = text(job, CLOUD_JOB_USER_PROJECT_FOLDER);
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
  CStore store;
  const char* normalised = hlvPathNormalize(folder.c_str(), &store);
  hlvContainerSet(job, CLOUD_JOB_USER_PROJECT_FOLDER, normalised ? normalised : "");
  if (hlvContainerGetUint64(job, CLOUD_JOB_PROJECT_FOLDER_SIZE) == 0 && !serverProject(job))
    hlvContainerSetUint64(job, CLOUD_JOB_PROJECT_FOLDER_SIZE, hlvFolderSize(folder.c_str(), nullptr, nullptr));
}

// A job id holding "##" gets a random digit for every "#"; the render
// command shows the new id wherever it showed the old one.
void drawJobIdDigits(HLV_CONTAINER* job) {
  std::string oldId = text(job, CLOUD_JOB_JOB_ID);
  if (oldId.find("##") == std::string::npos) return;
  std::string newId = oldId;
  for (char& c : newId)
    if (c == '#') c = static_cast<char>('0' + hlvCryptoRandomUint() % 10);
  hlvContainerSet(job, CLOUD_JOB_JOB_ID, newId.c_str());
  if (const char* command = hlvContainerInternalGetStr(job, CLOUD_JOB_RENDER_COMMAND)) {
    CStore store;
    hlvContainerSet(job, CLOUD_JOB_RENDER_COMMAND, store.replaceAll(command, oldId.c_str(), newId.c_str()));
  }
}

void fillRequest(HLV_CONTAINER* request, HLV_CONTAINER* job) {
  const AnswerCopyRow texts[] = {
      {ZQV_JOB_TRANSFER_QID, CLOUD_JOB_QID},
      {ZQV_JOB_TRANSFER_CID, CLOUD_JOB_CID},
      {ZQV_JOB_TRANSFER_UID, CLOUD_JOB_UID},
      {ZQV_JOB_TRANSFER_JOB_ID, CLOUD_JOB_JOB_ID},
      {ZQV_JOB_TRANSFER_LID, CLOUD_JOB_LID},
      {ZQV_JOB_TRANSFER_PROJECT, CLOUD_JOB_USER_PROJECT_FOLDER},
      {ZQV_JOB_TRANSFER_OUTPUT, CLOUD_JOB_USER_OUTPUT_DIR},
      {ZQV_JOB_TRANSFER_USER_NAME, CLOUD_JOB_USER_NAME},
  };
  for (const AnswerCopyRow& row : texts)
    hlvContainerSet(request, row.answer, hlvContainerInternalGetStr(job, row.job));
  uint32_t flags = 0;
  for (const RequestFlagRow& row : kRequestFlags)
    if (hlvContainerIsFlagSet2(job, row.jobFlags, row.jobBit)) flags |= row.requestBit;
  hlvContainerSet(request, ZQV_JOB_TRANSFER_FLAGS, flags);
  if (flags & ZQV_CLOUD_ADD_JOB_IMPERSONATED)
    hlvContainerSet(request, ZQV_JOB_TRANSFER_CUSTOMER,
                    hlvContainerInternalGetStr(job, CLOUD_JOB_IMPERSONATED_CUSTOMER));
}

void completeJob(HLV_CONTAINER* job) {
  if (!hlvContainerIsSet(job, CLOUD_JOB_SUBMIT_NODE))
    hlvContainerSet(job, CLOUD_JOB_SUBMIT_NODE, hlvSystemGetComputerName());
  hlvContainerSet(job, CLOUD_JOB_SUBMIT_TIME, hlvTimeSeconds());
  uint32_t clientType = zqvCloudClientType();
  hlvContainerSet(job, CLOUD_JOB_CLIENT_TYPE, clientType);
  for (const ClientTypeRow& row : kClientTypeFlags)
    if (row.clientType == clientType) hlvContainerFlagSet2(job, row.flags, row.bit);
  hlvContainerSet(job, CLOUD_JOB_PLATFORM, kPlatform);
}

void createOutputFolders(HLV_CONTAINER* job) {
  if (serverProject(job)) return;
  for (HLV_CONTAINER_OID oid : {CLOUD_JOB_USER_OUTPUT_DIR, CLOUD_JOB_VIDEO_OUTPUT_DIR})
    if (const char* folder = hlvContainerInternalGetStr(job, oid); folder && *folder) hlvPathCreate(folder);
}

void acceptJob(HLV_SSL* ssl, HLV_CONTAINER* job, HLV_CONTAINER* answer, const std::string& project) {
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "Got approval to upload project: %s ....\n",
                   project.c_str());
  // The watch and the asio control are the submitting account's.
  std::string cid = text(job, CLOUD_JOB_CID);
  std::string kxd = text(job, CLOUD_JOB_UID);
  if (hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS, kImpersonated))
    for (const AnswerCopyRow& row : kImpersonationCopies)
      if (hlvContainerIsSet(answer, row.answer))
        hlvContainerSet(job, row.job, hlvContainerInternalGetStr(answer, row.answer));
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_HOST, hlvSslGetHost(ssl));
  hlvContainerSet(answer, ZQV_JOB_TRANSFER_PORT, hlvSslGetPort(ssl));
  hlvContainerBinarySetCon(answer, ZQV_JOB_TRANSFER_JOB, job);
  zqvCloudSubmittedJobRecord(job);
  _zqvCloudWatchAddSubmittedJob(cid.c_str(), job);
  // Its images may come back by a server-requested download.
  zqvCloudAsioAddDownloadRoot(kxd.c_str(), hlvContainerInternalGetStr(job, CLOUD_JOB_USER_OUTPUT_DIR));
  if (hlvContainerIsFlagSet2(job, CLOUD_JOB_FLAGS2, kProfileJob))
    zqvCloudJobProfileCacheUpdateJob(text(job, CLOUD_JOB_CID).c_str(),
                                     text(job, CLOUD_JOB_USER_PROFILE_PROJECT_NAME).c_str(), job);
  if (!hlvListAdd(zqvCloudUploadList(), answer)) hlvContainerFree(answer);
}

// Sends the request; the answer's status, *answer the answer record (null
// when none came).
ZQV_CLOUD_STATUS askServer(HLV_SSL* ssl, HLV_CONTAINER* request, HLV_CONTAINER** answer) {
  auto status = static_cast<ZQV_CLOUD_STATUS>(0);
  *answer = zqvCloudSendConGetCon(ssl, TARVELON_MSG_TYPE_CLOUD_ADD_JOB, &status, nullptr, request);
  // A refusal may come without a record; an approval is only usable with one.
  if (status == 0 || (status == ZQV_CLOUD_STATUS_OK && !*answer)) return ZQV_CLOUD_STATUS_NO_CONTAINER;
  return status;
}

ZQV_CLOUD_STATUS submitLocked(HLV_SSL* ssl, HLV_CONTAINER* job, HLV_CONTAINER* request) {
  normaliseProjectFolder(job);
  drawJobIdDigits(job);
  fillRequest(request, job);
  completeJob(job);
  createOutputFolders(job);
  HLV_CONTAINER* operation = zqvCloudOpClientCreate(hlvSslGetHost(ssl), hlvSslGetPort(ssl), nullptr);
  if (!operation) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  hlvContainerSet(job, CLOUD_JOB_OPERATIONS_ID, hlvContainerInternalGetStr(operation, CLOUD_OPERATION_ID));
  hlvContainerBinarySetCon(request, ZQV_JOB_TRANSFER_JOB, job);
  std::string project = text(job, CLOUD_JOB_USER_PROJECT_FOLDER);
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "Asking server to upload project: %s ....\n",
                   project.c_str());
  HLV_CONTAINER* answer = nullptr;
  ZQV_CLOUD_STATUS status = askServer(ssl, request, &answer);
  if (status == ZQV_CLOUD_STATUS_OK) {
    acceptJob(ssl, job, answer, project);
    return status;
  }
  if (answer) hlvContainerFree(answer);
  if (status == ZQV_CLOUD_STATUS_NO_CONTAINER) return status;
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_WARN,
                   "Server rejected the uploading of project: %s Status: %s ....\n", project.c_str(),
                   zqvCloudStatusName(status));
  zqvCloudOpClientCancel(operation);
  return status;
}

}  // namespace

ZQV_CLOUD_STATUS zqvCloudAddJobSSL(HLV_SSL* ssl, HLV_CONTAINER* job) {
  if (!ssl || !job) return static_cast<ZQV_CLOUD_STATUS>(0);
  SslLock lock(ssl);
  hlvSqliteContainerFixUtf8(job);
  if (!outputFolderUsable(job)) return ZQV_CLOUD_STATUS_OUTPUT_DIR_CANT_WRITE;
  zqv_request::Record request(tarvelonContainerJobTransferRequest, {});
  if (!request.get()) return ZQV_CLOUD_STATUS_ERROR;
  return submitLocked(ssl, job, request.get());
}

ZQV_CLOUD_STATUS zqvCloudAddJob(const char* host, uint32_t port, HLV_CONTAINER* job) {
  zqv_request::Handle handle(host, port);
  if (!handle) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  return zqvCloudAddJobSSL(handle.ssl(), job);
}
