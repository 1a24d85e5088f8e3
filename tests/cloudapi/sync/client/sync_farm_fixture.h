// A sync client test against the farm's sync server over real TLS: the
// farm, its server folder, the client's temporary folder, a project folder
// and transfer records for the farm.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_engine.h"
#include "halvex/container/container.h"
#include "halvex/core/base64.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/util/paths/paths.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/transfer/transfer.h"
#include "testfarm/message_server.h"
#include "testfarm/sync/sync_server.h"
#include "tests/cloudapi/sync/client/sync_fixture.h"

class SyncFarmTest : public SyncClientTest {
 protected:
  void SetUp() override {
    SyncClientTest::SetUp();
    zqvCloudTransferInit();
    // Hashing under the sanitizers outlasts a scaled watchdog limit.
    hlvSettingOverride(HLV_SETTING_TARVELON_WATCHDOG_LIMIT_SECONDS, "100000");
    farm_.trustForClient();
    sync_ = std::make_unique<TestFarmSync>(farm_, serverFolder_.path());
    hlvSettingOverride(HLV_SETTING_PORT_UDM_SYNC, std::to_string(farm_.port()).c_str());
    zqvCloudUdmClientSetTempPath(temp_.path().c_str());
    zqvCloudSetTempPath(temp_.path().c_str());
    project_ = files_.path() + "/project";
  }
  void TearDown() override {
    farm_.stop();
    zqvCloudUdmServersClose();
    SyncClientTest::TearDown();
  }

  std::string write(const std::string& relative, const std::string& bytes) {
    std::string path = project_ + "/" + relative;
    hlvCreateDirectoriesW(std::u16string(path.begin(), path.end()));
    EXPECT_TRUE(writeTestFile(path, bytes));
    return path;
  }

  // An upload record of the project folder for the farm, with a job QID.
  hlvContainerPtr record(const std::string& source, uint32_t errorCount = 0, const std::u16string& syncList = u"") {
    hlvContainerPtr r(tarvelonContainerUdmTransfer());
    hlvContainerSet(r.get(), UDM_TRANSFER_UID, ("UID-" + std::to_string(++serial_)).c_str());
    hlvContainerSet(r.get(), UDM_TRANSFER_CID, "CID-1");
    hlvContainerSet(r.get(), UDM_TRANSFER_SOURCE_PATH, source.c_str());
    hlvContainerSet(r.get(), UDM_TRANSFER_TARGET_PATH, "jobs/J1");
    hlvContainerSet(r.get(), UDM_TRANSFER_SERVER_HOST, farm_.host());
    hlvContainerSet(r.get(), UDM_TRANSFER_SERVER_PORT, uint32_t{farm_.port()});
    hlvContainerSet(r.get(), UDM_TRANSFER_PROTOCOL, uint32_t{8});
    hlvContainerSet(r.get(), UDM_TRANSFER_ERROR_COUNT, errorCount);
    hlvContainerSet(r.get(), UDM_TRANSFER_FLAGS_OID, uint32_t{ZQV_UDM_FLAG_GRANTED | ZQV_UDM_FLAG_STARTED});
    hlvContainerPtr job(tarvelonContainerCloudJob());
    hlvContainerSet(job.get(), CLOUD_JOB_QID, "QID-7");
    hlvContainerSet(job.get(), CLOUD_JOB_JOB_ID, "JOB-7");
    hlvContainerBinarySetCon(r.get(), UDM_TRANSFER_JOB_RECORD, job.get());
    if (!syncList.empty()) {
      CStore store;
      hlvContainerSet(r.get(), UDM_TRANSFER_USER_TEXT, hlvBase64EncodeWide(syncList.c_str(), &store));
    }
    return r;
  }

  // UDM commands (308 sub-commands) the farm received for the record.
  std::vector<uint32_t> commands(HLV_CONTAINER* record) {
    std::vector<uint32_t> seen;
    std::string uid = hlvContainerGetText(record, UDM_TRANSFER_UID);
    for (const TestFarmRequest& request : farm_.received()) {
      if (request.header.type != TARVELON_MSG_TYPE_CLOUD_UDM_REQUEST) continue;
      hlvContainerPtr sent(request.container());
      if (sent && hlvContainerGetText(sent.get(), UDM_TRANSFER_UID) == uid)
        seen.push_back(hlvContainerInternalGetUint(sent.get(), UDM_TRANSFER_REQUEST_COMMAND));
    }
    return seen;
  }

  uint32_t number(HLV_CONTAINER* record, HLV_CONTAINER_OID oid) { return hlvContainerInternalGetUint(record, oid); }

  TestFarmTlsServer farm_;
  TempDir serverFolder_;
  TempDir temp_;
  std::unique_ptr<TestFarmSync> sync_;
  std::string project_;
  int serial_ = 0;
};
