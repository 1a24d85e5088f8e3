#include "cloudapi/core/test_job.h"

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cloudapi/apps/app_render.h"
#include "cloudapi/apps/morwe_ver.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/request_pattern.h"
#include "cloudapi/core/submit_job.h"
#include "cloudapi/sync/sync_list.h"
#include "halvex/container/container.h"
#include "halvex/core/log.h"
#include "halvex/core/random.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/files/files.h"
#include "halvex/util/json/json.h"
#include "halvex/util/paths/paths.h"
#include "tarvelon/layouts/cloud_job.h"

namespace {

constexpr uint32_t kVerificationApp = 9;

struct JobFree {
  void operator()(HLV_CONTAINER* job) const { hlvContainerFree(job); }
};

uint32_t randomBelow(uint32_t bound) { return bound ? hlvCryptoRandomUint() % bound : 0; }

// What a test job is made of, from the defaults and the options.
struct TestJobPlan {
  int32_t startFrame;
  int32_t endFrame;
  uint32_t framesPerSlice;
  uint64_t numFiles;
  uint64_t maxFileSize;
  uint32_t deliveryMethod;
  bool noArchive = false;
  std::string preflight;
  std::string impersonateStudio;
};

TestJobPlan makePlan(const hlvSafeJsonMap* options) {
  TestJobPlan plan{};
  plan.startFrame = static_cast<int32_t>(randomBelow(100) + 1);
  plan.endFrame = plan.startFrame + static_cast<int32_t>(randomBelow(200));
  plan.framesPerSlice = randomBelow(10) + 1;
  plan.numFiles = randomBelow(90) + 10;
  plan.maxFileSize = 10000;
  plan.deliveryMethod = 1;
  if (!options) return plan;
  if (options->contains("startFrame")) {
    plan.startFrame = static_cast<int32_t>(options->getInt("startFrame"));
    plan.endFrame = plan.startFrame + static_cast<int32_t>(randomBelow(200));
  }
  if (options->contains("endFrame")) plan.endFrame = static_cast<int32_t>(options->getInt("endFrame"));
  if (plan.endFrame < plan.startFrame) plan.endFrame = plan.startFrame;
  if (options->contains("framesPerSlice")) plan.framesPerSlice = static_cast<uint32_t>(options->getInt("framesPerSlice"));
  if (options->contains("numFiles")) plan.numFiles = static_cast<uint64_t>(options->getInt("numFiles"));
  if (options->contains("maxFileSize")) plan.maxFileSize = static_cast<uint64_t>(options->getInt("maxFileSize"));
  if (options->contains("deliveryMethod")) plan.deliveryMethod = static_cast<uint32_t>(options->getInt("deliveryMethod"));
  if (plan.numFiles == 0) plan.numFiles = 10;
  if (plan.maxFileSize == 0) plan.maxFileSize = 10000;
  plan.noArchive = options->contains("noArchive");
  plan.preflight = options->getString("preflight");
  plan.impersonateStudio = options->getString("impersonateStudio");
  return plan;
}

// Marks of the client type in a test job's flag words.
struct ClientTypeMark {
  uint32_t clientType;
  HLV_CONTAINER_OID flags;
  uint32_t bit;
};
constexpr ClientTypeMark kTestJobClientMarks[] = {
    {0, CLOUD_JOB_FLAGS, 128},          {0, CLOUD_JOB_FLAGS3, 268435456},
    {3, CLOUD_JOB_FLAGS2, 2147483648u}, {3, CLOUD_JOB_FLAGS3, 268435456},
    {1, CLOUD_JOB_FLAGS, 1048576},
};

// The flags every test job carries: a generated project, taken from its
// sync list.
struct FlagMark {
  HLV_CONTAINER_OID flags;
  uint32_t bits;
};
constexpr FlagMark kTestJobMarks[] = {
    {CLOUD_JOB_FLAGS3, 16 | 4194304},
    {CLOUD_JOB_FLAGS4, 65536 | 131072},
};
constexpr uint32_t kNoArchive = 1024;      // Flags4
constexpr uint32_t kImpersonated = 512;   // Flags
constexpr uint32_t kPreflight = 4;        // Flags

struct TestJobFolders {
  std::string project;  // P
  std::string scene;    // S, relative to P with its leading "/"
  std::string output;   // O
};

void fillIdentity(HLV_CONTAINER* job, const TestJobPlan& plan, CStore& store, const char* studio,
                  const char* cid, const char* lid, const char* kxd, const char* userName, uint32_t priority) {
  hlvContainerSet(job, CLOUD_JOB_APPLICATION_PROFILE, "TARVELON");
  hlvContainerSet(job, CLOUD_JOB_TEMPLATE_ID, kVerificationApp);
  hlvContainerSet(job, CLOUD_JOB_QID, zqvCloudUniqueId("QID", &store, 1));
  hlvContainerSet(job, CLOUD_JOB_STUDIO_NAME, studio);
  hlvContainerSet(job, CLOUD_JOB_CID, cid);
  hlvContainerSet(job, CLOUD_JOB_LID, lid);
  hlvContainerSet(job, CLOUD_JOB_UID, kxd);
  hlvContainerSet(job, CLOUD_JOB_USER_NAME, userName);
  hlvContainerSet(job, CLOUD_JOB_PRIORITY, priority);
  hlvContainerSet(job, CLOUD_JOB_SHOT_NAME, "Tarvelon_Test_Job");
  char* jobId = store.format("zqv_%s", hlvRandomHex(10, &store));
  hlvContainerSet(job, CLOUD_JOB_JOB_ID, hlvStrLower(jobId));
  hlvContainerSet(job, CLOUD_JOB_JOB_DESCRIPTION, "Tarvelon Test Job");
  hlvContainerSet(job, CLOUD_JOB_DELIVERY_METHOD, plan.deliveryMethod);
  hlvContainerSet(job, CLOUD_JOB_POOL, "NETWORK");
  hlvContainerSet(job, CLOUD_JOB_FRAMES_PER_SLICE, plan.framesPerSlice);
  hlvContainerSet(job, CLOUD_JOB_REMOVAL_METHOD, 0u);
  hlvContainerSet(job, CLOUD_JOB_START_FRAME, plan.startFrame);
  hlvContainerSet(job, CLOUD_JOB_END_FRAME, plan.endFrame);
  hlvContainerSet(job, CLOUD_JOB_STEP_FRAME, 1u);
  hlvContainerClear(job, CLOUD_JOB_FRAME_LIST);
  hlvContainerSet(job, CLOUD_JOB_FRAMES, store.format("%u-%u (step=%u)", static_cast<uint32_t>(plan.startFrame),
                                                      static_cast<uint32_t>(plan.endFrame), 1u));
  if (!plan.impersonateStudio.empty()) {
    hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS, kImpersonated);
    hlvContainerSet(job, CLOUD_JOB_IMPERSONATED_CID, cid);
    hlvContainerSet(job, CLOUD_JOB_IMPERSONATED_KXD, kxd);
    hlvContainerSet(job, CLOUD_JOB_IMPERSONATED_CUSTOMER, plan.impersonateStudio.c_str());
  }
}

void fillFolders(HLV_CONTAINER* job, const TestJobFolders& folders, const TestJobPlan& plan) {
  hlvContainerSet(job, CLOUD_JOB_USER_PROJECT_FOLDER, folders.project.c_str());
  hlvContainerSet(job, CLOUD_JOB_SCENE_FILE, folders.scene.c_str());
  hlvContainerSet(job, CLOUD_JOB_USER_OUTPUT_DIR, folders.output.c_str());
  uint32_t clientType = zqvCloudClientType();
  for (const ClientTypeMark& mark : kTestJobClientMarks)
    if (mark.clientType == clientType) hlvContainerFlagSet2(job, mark.flags, mark.bit);
  if (plan.noArchive) hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS4, kNoArchive);
}

// A file count n becomes 0 below 2, else n less a random part of it.
uint64_t reduced(uint64_t count) { return count < 2 ? 0 : count - hlvCryptoRandomUint() % count; }

void writeBatch(const std::string& folder, uint64_t count, uint64_t sizeSteps) {
  uint32_t seed = hlvCryptoRandomUint() % 50;
  uint64_t maxSize = (hlvCryptoRandomUint() % sizeSteps) * 1000 + 1000;
  zqvCloudWriteRandomFiles(folder.c_str(), seed, maxSize, count);
}

// Random files in the project and in chains of nested folders of it.
void writeProjectFiles(const std::string& project, const TestJobPlan& plan) {
  CStore store;
  uint64_t sizeSteps = plan.maxFileSize / 1000 + 1;
  uint64_t count = reduced(plan.numFiles);
  writeBatch(project, count, sizeSteps);
  for (uint32_t chains = randomBelow(20) + 1; count && chains; --chains) {
    std::string chain;
    for (uint32_t level = 0, levels = 2 + randomBelow(5); level < levels && count; ++level) {
      chain += "/" + std::string(hlvRandomHex(5, &store));
      std::string folder = project + chain;
      if (!hlvPathCreate(folder.c_str())) break;
      count = reduced(count);
      writeBatch(folder, count, sizeSteps);
    }
  }
}

void writeContent(const TestJobFolders& folders, const TestJobPlan& plan) {
  if (!hlvPathCreate(folders.project.c_str()) || !hlvPathCreate(folders.output.c_str())) return;
  std::string scene = folders.project + "/" + folders.scene;
  if (!hlvWriteRandomFile(scene, 100 + hlvCryptoRandomUint() % 10000)) return;
  writeProjectFiles(folders.project, plan);
}

void storeOptions(HLV_CONTAINER* job) {
  HLV_CONTAINER* options = zqvCloudMorweVerJobCreate();
  if (!options) return;
  hlvContainerSet(options, ZQV_JOB_PROCESSING_TIME, "1");
  hlvContainerSet(options, ZQV_JOB_MAX_PROCESSING_TIME, "1");
  hlvContainerSet(options, ZQV_JOB_SAMPLE_SIZE, "1");
  hlvContainerSet(options, ZQV_JOB_RANDOM_EXIT_CODE, "0");
  hlvContainerBinarySetCon(job, CLOUD_JOB_TEMPLATE_OPTIONS, options);
  hlvContainerFree(options);
}

void storeSyncList(HLV_CONTAINER* job, const std::string& project) {
  CStore store;
  const char16_t* list = zqvCloudUdmSyncListCreate(store.utf8ToWide(project.c_str()), &store);
  if (list) hlvContainerBinarySetWide(job, CLOUD_JOB_SYNC_UPLOAD_LIST, list);
  for (const FlagMark& mark : kTestJobMarks) hlvContainerFlagSet2(job, mark.flags, mark.bits);
}

// Preflight frames count only when every one is a number in the frame range.
bool preflightUsable(const std::string& frames, int32_t start, int32_t end) {
  if (frames.empty()) return false;
  for (const std::string& entry : hlvSplit(frames.c_str(), ",")) {
    char* rest = nullptr;
    long frame = strtol(entry.c_str(), &rest, 10);
    if (entry.empty() || *rest || frame < start || frame > end) return false;
  }
  return true;
}

void applyPreflight(HLV_CONTAINER* job, const TestJobPlan& plan) {
  if (!preflightUsable(plan.preflight, plan.startFrame, plan.endFrame)) return;
  hlvContainerFlagSet2(job, CLOUD_JOB_FLAGS, kPreflight);
  hlvContainerSet(job, CLOUD_JOB_PRE_FLIGHT_FRAMES, plan.preflight.c_str());
  hlvContainerSet(job, CLOUD_JOB_STEP_FRAME, 1u);
}

void removeFolders(const TestJobFolders& folders) {
  hlvFolderRemoveIfOlder(folders.project.c_str(), 1, 1, 0);
  hlvFolderRemoveIfOlder(folders.output.c_str(), 1, 1, 0);
}

ZQV_CLOUD_STATUS submit(const char* host, uint32_t port, HLV_CONTAINER* job, const TestJobFolders& folders,
                        hlvSafeJsonMap* options) {
  zqv_request::Handle handle(host, port);
  if (!handle) {
    removeFolders(folders);
    return ZQV_CLOUD_STATUS_NO_CONNECTION;
  }
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "Submitting test job: %s ...\n",
                   hlvContainerInternalGetStr(job, CLOUD_JOB_JOB_ID));
  ZQV_CLOUD_STATUS status = zqvCloudAddJobSSL(handle.ssl(), job);
  if (status == ZQV_CLOUD_STATUS_OK && options) {
    options->set("qid", hlvContainerInternalGetStr(job, CLOUD_JOB_QID));
    options->set("jobId", hlvContainerInternalGetStr(job, CLOUD_JOB_JOB_ID));
  }
  if (status != ZQV_CLOUD_STATUS_OK) removeFolders(folders);
  return status;
}

}  // namespace

void zqvCloudWriteRandomFiles(const char* folder, uint32_t seed, uint64_t maxSize, uint64_t count) {
  if (!folder || maxSize == 0 || count == 0) return;
  std::mt19937 generator(seed);
  std::uniform_int_distribution<uint64_t> extra(0, maxSize > 100 ? maxSize - 100 : 0);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<unsigned char> block;
  for (uint64_t n = 0; n < count; ++n) {
    uint64_t size = 100 + extra(generator);
    std::string path = std::string(folder) + "/random_file_" + std::to_string(n) + ".bin";
    std::unique_ptr<FILE, int (*)(FILE*)> file(hlvFileOpen(path.c_str(), "wb"), fclose);
    if (!file) continue;
    for (uint64_t left = size; left > 0;) {
      block.resize(static_cast<size_t>(std::min<uint64_t>(left, 1 << 16)));
      for (unsigned char& b : block) b = static_cast<unsigned char>(byte(generator));
      if (fwrite(block.data(), 1, block.size(), file.get()) != block.size()) break;
      left -= block.size();
    }
  }
}

ZQV_CLOUD_STATUS zqvCloudSubmitTestJob(const char* host, uint32_t port, const char* studio, const char* cid,
                                       const char* lid, const char* kxd, const char* userName,
                                       uint32_t priority, hlvSafeJsonMap* options) {
  std::string temp = zqvCloudTempPath();
  if (!host || temp.empty()) return ZQV_CLOUD_STATUS_NO_CONNECTION;
  std::string testFolder = temp + "//" + hlvSettingText(HLV_SETTING_CLOUDAPI_TEST_JOBS_FOLDER);
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KXD_API, HLV_LOG_INFO, "Senting test job ....\n");
  if (!hlvPathCreate(testFolder.c_str())) return ZQV_CLOUD_STATUS_NO_CONNECTION;

  TestJobPlan plan = makePlan(options);
  CStore store;
  std::unique_ptr<HLV_CONTAINER, JobFree> job(tarvelonContainerCloudJob());
  if (!job) return ZQV_CLOUD_STATUS_ERROR;
  fillIdentity(job.get(), plan, store, studio, cid, lid, kxd, userName, priority);
  TestJobFolders folders{
      testFolder + "/zqv_test_in_" + hlvRandomHex(5, &store),
      std::string("/zqv_scene_") + hlvRandomHex(5, &store) + ".dat",
      testFolder + "/zqv_test_out_" + hlvRandomHex(5, &store),
  };
  fillFolders(job.get(), folders, plan);
  writeContent(folders, plan);
  storeOptions(job.get());
  storeSyncList(job.get(), folders.project);
  applyPreflight(job.get(), plan);
  hlvContainerSet(job.get(), CLOUD_JOB_RENDER_COMMAND, zqvCloudAppRenderCommand(job.get(), &store));
  return submit(host, port, job.get(), folders, options);
}
