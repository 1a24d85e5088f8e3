// Folder-sync downloads from the farm's sync server: real TLS, pieces a few
// bytes long, the CRC faults and hostile names the farm is told to send.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/udm_stream.h"
#include "tests/cloudapi/sync/client/sync_farm_fixture.h"

namespace {

class SyncDownloadTest : public SyncFarmTest {
 protected:
  void SetUp() override {
    SyncFarmTest::SetUp();
    sync_->setPieceBytes(7);
    target_ = files_.path() + "/target";
  }

  // A file the farm holds below the job's output folder.
  void serve(const std::string& relative, const std::string& bytes) {
    std::string path = serverFolder_.path() + "/renders/J1/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    ASSERT_TRUE(writeTestFile(path, bytes));
  }

  // A folder download record of the job's output into the target folder.
  hlvContainerPtr downloadRecord() {
    hlvContainerPtr r = record("renders/J1");
    hlvContainerSet(r.get(), UDM_TRANSFER_TARGET_PATH, target_.c_str());
    hlvContainerSet(r.get(), UDM_TRANSFER_USER_ID1, "QID-9");
    hlvContainerSet(r.get(), UDM_TRANSFER_FLAGS_OID,
                    uint32_t{ZQV_UDM_FLAG_GRANTED | ZQV_UDM_FLAG_STARTED | ZQV_UDM_FLAG_DOWNLOAD | ZQV_UDM_FLAG_FOLDER});
    return r;
  }

  std::string target(const std::string& relative) { return readTestFile(target_ + "/" + relative); }
  bool landed(const std::string& relative) { return std::filesystem::exists(target_ + "/" + relative); }

  size_t asked(const std::string& relative) {
    std::vector<std::string> all = sync_->seen().downloadsAsked;
    return static_cast<size_t>(std::count(all.begin(), all.end(), relative));
  }

  void expectFailed(HLV_CONTAINER* r) {
    EXPECT_EQ(number(r, UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_ERROR});
    EXPECT_NE(number(r, UDM_TRANSFER_LAST_STATUS), 1u);
    EXPECT_EQ(commands(r).back(), uint32_t{ZQV_UDM_COMMAND_FAILED});
  }

  std::string target_;
};

TEST_F(SyncDownloadTest, FolderDownloadBringsEveryFileInPiecesAndCompletes) {
  serve("beauty.0001.exr", "frame one, longer than a piece");
  serve("passes/diffuse/d.0001.exr", "diffuse");
  serve("empty.txt", "");
  serve("nocrc.bin", "last piece without a crc");
  sync_->zeroCrc("nocrc.bin");
  hlvContainerPtr r = downloadRecord();

  zqvCloudUdmSyncDownload(r.get());

  EXPECT_EQ(number(r.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_COMPLETE});
  EXPECT_EQ(number(r.get(), UDM_TRANSFER_LAST_STATUS), 1u);
  EXPECT_TRUE(hlvContainerIsFlagSet2(r.get(), UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_DONE));
  EXPECT_TRUE(hlvContainerIsFlagSet2(r.get(), UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_DONE_SENT));
  EXPECT_FALSE(hlvContainerIsFlagSet2(r.get(), UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_STARTED));
  std::vector<uint32_t> sent = commands(r.get());
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.front(), uint32_t{ZQV_UDM_COMMAND_STARTED});
  EXPECT_EQ(sent.back(), uint32_t{ZQV_UDM_COMMAND_COMPLETE});
  EXPECT_EQ(target("beauty.0001.exr"), "frame one, longer than a piece");
  EXPECT_EQ(target("passes/diffuse/d.0001.exr"), "diffuse");
  EXPECT_TRUE(landed("empty.txt"));
  EXPECT_EQ(target("nocrc.bin"), "last piece without a crc");
  EXPECT_EQ(sync_->count(ZQV_SYNC_OP_DOWNLOAD_DIR), 4u);

  std::vector<std::string> states = sync_->seen().jobStates;
  ASSERT_EQ(states.size(), 2u);
  EXPECT_NE(states[0].find("\"state\": 10"), std::string::npos) << states[0];
  EXPECT_NE(states[0].find("\"numFiles\": 4"), std::string::npos) << states[0];
  EXPECT_NE(states[1].find("\"state\": 12"), std::string::npos) << states[1];
  EXPECT_NE(states[1].find("\"pctComplete\": 100"), std::string::npos) << states[1];
}

TEST_F(SyncDownloadTest, CrcMismatchRetriesOnceThenGivesTheFileUpAndFails) {
  serve("once.exr", "wrong crc the first time");
  serve("twice.exr", "wrong crc both times");
  serve("good.exr", "fine");
  sync_->wrongCrc("once.exr", 1);
  sync_->wrongCrc("twice.exr", 2);
  hlvContainerPtr r = downloadRecord();

  zqvCloudUdmSyncDownload(r.get());

  EXPECT_EQ(asked("once.exr"), 2u);
  EXPECT_EQ(target("once.exr"), "wrong crc the first time");
  EXPECT_EQ(asked("twice.exr"), 2u);
  EXPECT_FALSE(landed("twice.exr"));  // nothing that looks delivered
  EXPECT_EQ(target("good.exr"), "fine");
  expectFailed(r.get());
}

TEST_F(SyncDownloadTest, ServerNamesOutsideTheTargetAreRefused) {
  serve("inside.exr", "kept");
  const char* hostile[] = {"..\\..\\escape.txt", "/tmp/absolute.txt", "C:\\Windows\\evil.dll", "a\\..\\..\\up.txt"};
  for (const char* name : hostile) sync_->listExtra(name, 4);
  hlvContainerPtr r = downloadRecord();

  zqvCloudUdmSyncDownload(r.get());

  EXPECT_EQ(target("inside.exr"), "kept");
  EXPECT_EQ(sync_->seen().downloadsAsked, std::vector<std::string>{"inside.exr"});
  EXPECT_FALSE(std::filesystem::exists(files_.path() + "/escape.txt"));
  EXPECT_FALSE(std::filesystem::exists(files_.path() + "/up.txt"));
  expectFailed(r.get());
}

TEST_F(SyncDownloadTest, RefusedStartIsReportedAsFailed) {
  serve("a.exr", "a");
  TestFarmSyncInit init;
  init.status = 7;
  sync_->setInit(init);
  hlvContainerPtr r = downloadRecord();

  zqvCloudUdmSyncDownload(r.get());

  expectFailed(r.get());
  EXPECT_EQ(number(r.get(), UDM_TRANSFER_LAST_STATUS), 7u);
  EXPECT_FALSE(landed("a.exr"));
}

}  // namespace
