#include "tests/cloudapi/upload/upload_fixture.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/op_client.h"
#include "cloudapi/sync/sync_client.h"
#include "cloudapi/upload/upload_manager.h"
#include "cloudapi/watch/asio_control_start.h"
#include "halvex/container/container.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"
#include "tests/support/https_server.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kSmartSync = 459;
constexpr uint32_t kChangeJobState = 255;

const HLV_SETTING_ID kOverridden[] = {
    HLV_SETTING_PORT_QUIC,          HLV_SETTING_PORT_ASIO_CONTROL,
    HLV_SETTING_PORT_ASIO_CHANNEL_BASE, HLV_SETTING_ASIO_CONTROL_START_TIMEOUT_MS,
    HLV_SETTING_CLOUDAPI_PROJECT_STATUS_ATTEMPTS,
};

std::string textOf(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) { return hlvContainerGetText(c, oid); }

}  // namespace

void UploadTest::SetUpTestSuite() {
  certificates_ = new TempDir();
  ASSERT_TRUE(TestCertificates::makeAuthority(certificates_->path()));
  // The content-addressed upload keeps its hashes in the sync client's database.
  zqvCloudUdmSyncDbOpen(0);
}

void UploadTest::TearDownTestSuite() {
  delete certificates_;
  certificates_ = nullptr;
}

void UploadTest::SetUp() {
  SyncFarmTest::SetUp();
  logStart_ = 0;
  logStart_ = cloudLog().size();
  quic_ = std::make_unique<QuicTestServer>();
  ASSERT_TRUE(quic_->start(certificates_->file("server.pem"), certificates_->file("server.key")));
  cas_ = std::make_unique<QuicCasFarm>(*quic_);
  quic_->setBinaryHandler(kSmartSync, [this](const std::string& payload) -> std::optional<std::string> {
    // An empty reply is no answer.
    if (quicSmartSilent_) return std::string();
    HLV_CONTAINER* head = hlvContainerFromStreamBuf(payload.data(), payload.size());
    if (!head) return std::nullopt;
    hlvContainerUpdateConInPlace(head, tarvelonContainerUdmSyncHead);
    hlvContainerSet(head, UDM_SYNC_HEAD_STATUS, quicSmartStatus_.load());
    hlvContainerSet(head, UDM_SYNC_HEAD_SERVER_PATH, kSmartServerPath);
    size_t length = 0;
    std::shared_ptr<uint8_t[]> stream = hlvContainerStreamShared(head, &length);
    hlvContainerFree(head);
    return std::string(reinterpret_cast<const char*>(stream.get()), length);
  });
  ASSERT_TRUE(writeTestFile(bundle_.file("ca.pem"),
                            readTestFile(certificates_->file("ca.pem")) + readTestFile(farm().caFile())));
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, bundle_.file("ca.pem").c_str());
  hlvSettingOverride(HLV_SETTING_PORT_QUIC, std::to_string(quic_->port()).c_str());
  zqvCloudUploadManagerStart();
}

void UploadTest::TearDown() {
  EXPECT_TRUE(waitUntil(idle)) << "uploads still pending";
  zqvCloudUploadManagerStop();
  for (const std::string& kxd : controls_) zqvCloudEndAsioControl(kxd.c_str());
  control_.reset();
  cas_.reset();
  quic_.reset();
  for (HLV_SETTING_ID id : kOverridden) hlvSettingOverride(id, nullptr);
  std::error_code ignored;
  for (const std::string& folder : tempProjects_) fs::remove_all(folder, ignored);
  SyncFarmTest::TearDown();
}

UploadedJob UploadTest::accept(const UploadJob& wanted, HLV_CONTAINER** approvalOut) {
  UploadedJob made;
  int n = ++jobs_;
  made.qid = "QID-UP-" + std::to_string(n);
  made.jobId = "job-up-" + std::to_string(n);
  // Projects the client generates live in its temporary folder; one of the
  // user's lives anywhere.
  const std::string name = "proj-" + std::to_string(n);
  const std::string inTemp = syncTestEnv().tempFolder + "/" + fs::path(projects_.path()).filename().string();
  made.folder = wanted.inTempFolder ? inTemp + "/" + name : projects_.file(name);
  if (wanted.inTempFolder && std::find(tempProjects_.begin(), tempProjects_.end(), inTemp) == tempProjects_.end())
    tempProjects_.push_back(inTemp);
  std::string list;
  for (const auto& [name, bytes] : wanted.files) {
    writeSyncFile(made.folder + "/" + name, bytes);
    list += made.folder + "/" + name + ",proj\n";
  }
  if (wanted.withOperation) {
    HLV_CONTAINER* operation = zqvCloudOpClientCreate(host(), port(), nullptr);
    EXPECT_NE(nullptr, operation);
    if (operation) made.operation = textOf(operation, CLOUD_OPERATION_ID);
  }
  HLV_CONTAINER* job = tarvelonContainerCloudJob();
  hlvContainerSet(job, CLOUD_JOB_QID, made.qid.c_str());
  hlvContainerSet(job, CLOUD_JOB_CID, "studio-1");
  hlvContainerSet(job, CLOUD_JOB_UID, wanted.kxd.c_str());
  hlvContainerSet(job, CLOUD_JOB_LID, "lease-1");
  hlvContainerSet(job, CLOUD_JOB_JOB_ID, made.jobId.c_str());
  hlvContainerSet(job, CLOUD_JOB_USER_NAME, "Artist One");
  hlvContainerSet(job, CLOUD_JOB_PRIORITY, 5u);
  hlvContainerSet(job, CLOUD_JOB_USER_PROJECT_FOLDER,
                  wanted.projectName.empty() ? made.folder.c_str() : wanted.projectName.c_str());
  hlvContainerSet(job, CLOUD_JOB_FLAGS2, wanted.flags2);
  hlvContainerSet(job, CLOUD_JOB_OPERATIONS_ID, made.operation.c_str());
  hlvContainerSet(job, CLOUD_JOB_FLAGS, wanted.jobFlags);
  hlvContainerSet(job, CLOUD_JOB_FLAGS3, wanted.flags3);
  hlvContainerBinarySet(job, CLOUD_JOB_SYNC_UPLOAD_LIST, list.data(), list.size());

  HLV_CONTAINER* approval = tarvelonContainerJobTransferRequest();
  hlvContainerSet(approval, ZQV_JOB_TRANSFER_JOB_ID, made.jobId.c_str());
  if (wanted.withJob) hlvContainerBinarySetCon(approval, ZQV_JOB_TRANSFER_JOB, job);
  hlvContainerSet(approval, ZQV_JOB_TRANSFER_HOST, host());
  hlvContainerSet(approval, ZQV_JOB_TRANSFER_PORT, port());
  hlvContainerSet(approval, ZQV_JOB_TRANSFER_FLAGS, wanted.flags);
  hlvContainerSet(approval, ZQV_JOB_TRANSFER_UDM_TARGET, ("/farm/jobs/" + made.jobId).c_str());
  hlvContainerSet(approval, ZQV_JOB_TRANSFER_SYNC_PROFILE, ("proj-" + std::to_string(n)).c_str());
  hlvContainerSet(approval, ZQV_JOB_TRANSFER_PROJECT, made.folder.c_str());
  hlvContainerSet(approval, ZQV_JOB_TRANSFER_STUDIO, "studio-one");
  hlvContainerSet(approval, ZQV_JOB_TRANSFER_USER_NAME, "artist-user");
  hlvContainerSet(approval, ZQV_JOB_TRANSFER_SESSION_TOKEN, ("token-secret-" + std::to_string(n)).c_str());
  hlvContainerSet(approval, ZQV_JOB_TRANSFER_PASSWORD, ("pw-secret-" + std::to_string(n)).c_str());
  hlvContainerSet(approval, ZQV_JOB_TRANSFER_ATTEMPTS, wanted.attempts);
  hlvContainerFree(job);
  if (approvalOut)
    *approvalOut = approval;
  else
    EXPECT_EQ(1, hlvListAdd(zqvCloudUploadList(), approval));
  return made;
}

std::vector<uint32_t> UploadTest::states(const std::string& qid) {
  return service().with([&](TestFarmServiceState& s) {
    auto found = s.jobs.find(qid);
    return found == s.jobs.end() ? std::vector<uint32_t>{} : found->second.states;
  });
}

std::vector<uint32_t> UploadTest::quicStates(const std::string& qid) {
  std::vector<uint32_t> out;
  for (const QuicTestMessage& message : quic_->messages()) {
    if (message.operation != HLV_MSQUIC_OP_POST_JSON || message.code != kChangeJobState) continue;
    nlohmann::json post = nlohmann::json::parse(message.payload, nullptr, false);
    if (post.is_object() && post.value("qid", "") == qid) out.push_back(post.value("state", 0u));
  }
  return out;
}

bool UploadTest::operationEnded(const std::string& operation) {
  return service().with([&](TestFarmServiceState& s) {
    auto found = s.operations.find(operation);
    return found != s.operations.end() && found->second.cancelled;
  });
}

bool UploadTest::idle() { return zqvCloudUploadsPending() == 0; }

std::string UploadTest::cloudLog() {
  std::string log = readTestFile(syncTestEnv().logFolder + "/cloudApi.log");
  // A rotated log starts afresh.
  return log.size() >= logStart_ ? log.substr(logStart_) : log;
}

void UploadTest::startAsioControl(const std::string& kxd) {
  ControlTestServer::Options options;
  options.certificatePath = certificates_->file("server.pem");
  options.keyPath = certificates_->file("server.key");
  options.root = projects_.file("asio-server");
  fs::create_directories(options.root);
  control_ = std::make_unique<ControlTestServer>(options);
  ASSERT_TRUE(control_->running());
  hlvSettingOverride(HLV_SETTING_PORT_ASIO_CONTROL, std::to_string(control_->controlPort()).c_str());
  hlvSettingOverride(HLV_SETTING_PORT_ASIO_CHANNEL_BASE, std::to_string(control_->channelBase()).c_str());
  // Scaled, the start limit would be a fraction of a TLS connect.
  hlvSettingOverride(HLV_SETTING_ASIO_CONTROL_START_TIMEOUT_MS, "60000000");
  controls_.push_back(kxd);
  zqvCloudStartAsioControl("127.0.0.1", "studio-1", "lease-1", kxd.c_str());
  ASSERT_TRUE(zqvCloudAsioControlReady(kxd.c_str()));
}
