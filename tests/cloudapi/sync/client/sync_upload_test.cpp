// Folder-sync uploads and checks against the farm's sync server: real TLS,
// the real hash database, waits scaled 1000 times down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/sync/client/sync_run.h"
#include "cloudapi/udm/udm_client.h"
#include "cloudapi/udm/udm_engine.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/base64.h"
#include "halvex/core/digest.h"
#include "halvex/core/list.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/files/files.h"
#include "halvex/util/paths/paths.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tarvelon/transfer/transfer.h"
#include "testfarm/message_server.h"
#include "testfarm/sync/sync_server.h"
#include "tests/cloudapi/sync/client/sync_farm_fixture.h"
#include "tests/cloudapi/sync/client/sync_fixture.h"
#include "tests/support/wait.h"

namespace {


std::string fileSha1(const std::string& path) { return zqvCloudUdmSyncFileHash(path.c_str()); }

// The number after a label of the completion log, -1 without the label.
int logCount(const std::string& log, const std::string& label) {
  size_t at = log.find(label);
  return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + label.size());
}

using SyncUploadTest = SyncFarmTest;

TEST_F(SyncUploadTest, FolderUploadSendsWhatTheServerLacksInPiecesAndCompletes) {
  std::string big(20971520 + 5, 'b');
  big[0] = 'x';
  write("big.bin", big);
  write("scenes/shot1/a.ma", "alpha");
  write("scenes/copy.ma", "alpha");  // same content: the second UPLOAD is answered 131
  write("empty.txt", "");
  std::string known = write("known.tx", "already there");
  sync_->addHash(fileSha1(known));
  hlvContainerPtr r = record(project_);

  zqvCloudUdmSyncUpload(r.get());

  EXPECT_EQ(number(r.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_COMPLETE});
  EXPECT_EQ(number(r.get(), UDM_TRANSFER_LAST_STATUS), 1u);
  EXPECT_FALSE(hlvContainerIsFlagSet2(r.get(), UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_STARTED | ZQV_UDM_FLAG_GRANTED));
  EXPECT_TRUE(hlvContainerIsFlagSet2(r.get(), UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_DONE));
  std::vector<uint32_t> sent = commands(r.get());
  EXPECT_NE(std::find(sent.begin(), sent.end(), uint32_t{ZQV_UDM_COMMAND_STARTED}), sent.end());
  EXPECT_EQ(sent.back(), uint32_t{ZQV_UDM_COMMAND_COMPLETE});

  std::string root = serverFolder_.path() + "/jobs/J1/";
  EXPECT_EQ(readTestFile(root + "big.bin"), big);
  std::string one = readTestFile(root + "scenes/shot1/a.ma") + readTestFile(root + "scenes/copy.ma");
  EXPECT_EQ(one, "alpha");  // exactly one of the two copies travelled
  EXPECT_TRUE(hlvFileAccess((root + "empty.txt").c_str(), 0) == 0);
  EXPECT_NE(hlvFileAccess((root + "known.tx").c_str(), 0), 0);
  TestFarmSync::Seen seen = sync_->seen();
  EXPECT_EQ(seen.largestPiece, size_t{20971520});
  EXPECT_EQ(seen.emptyLastPieces, 1u);
  EXPECT_EQ(seen.initAttempts, std::vector<uint32_t>{0});
  ASSERT_EQ(seen.completeLogs.size(), 1u);
  EXPECT_TRUE(seen.completeFlags[0] & ZQV_SYNC_REQ_FLAG_FINAL);
  const std::string& log = seen.completeLogs[0];
  for (const char* line : {"Sync Protocol Version    : 5.04", "numFilesDetected      : 5", "numFilesUploaded      : 2",
                           "numFilesZeroBytes     : 1", "Upload delta            : 0", "Upload Sync Complete:"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  // The second copy of "alpha" is a duplicate while the first is still on
  // its way and already known once the first has landed: which one it is
  // depends on the workers' order, the two counts together do not.
  int duplicate = logCount(log, "numFilesDuplicate     : ");
  int ignored = logCount(log, "numFilesUploadIgnored : ");
  EXPECT_GE(ignored, 1) << log;
  EXPECT_EQ(2, duplicate + ignored) << log;
}

TEST_F(SyncUploadTest, SyncListExpandsFoldersToOneServerFolderInBatches) {
  hlvSettingOverride(HLV_SETTING_SYNC_CLIENT_BATCH, "2");
  std::string scene = write("scene.ma", "scene");
  write("tex/a.png", "a");
  write("tex/deep/b.png", "b");
  std::string folder = project_ + "/tex";
  std::u16string list = u"# project\n";
  for (const std::string& line : {scene + ",/", folder + ",maps\\", scene + ",/", project_ + "/gone.ma,x"})
    list += std::u16string(line.begin(), line.end()) + u"\r\n";
  hlvContainerPtr r = record(project_, 0, list);

  zqvCloudUdmSyncUpload(r.get());

  EXPECT_EQ(number(r.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_COMPLETE});
  std::string root = serverFolder_.path() + "/jobs/J1/";
  EXPECT_EQ(readTestFile(root + "scene.ma"), "scene");
  EXPECT_EQ(readTestFile(root + "maps/a.png"), "a");
  EXPECT_EQ(readTestFile(root + "maps/b.png"), "b");  // sub-folders are not kept
  TestFarmSync::Seen seen = sync_->seen();
  size_t listed = 0;
  for (size_t size : seen.uploadListSizes) {
    EXPECT_LE(size, 2u);
    listed += size;
  }
  EXPECT_EQ(listed, 3u);
  ASSERT_EQ(seen.completeLogs.size(), 1u);
  EXPECT_NE(seen.completeLogs[0].find("Synclist File: <NOT FOUND> '" + project_ + "/gone.ma'"), std::string::npos);
  EXPECT_NE(seen.completeLogs[0].find("Sync list duplicates    : 1 "), std::string::npos);
  EXPECT_NE(seen.completeLogs[0].find("Sync list files missing : 1 "), std::string::npos);
  ASSERT_GE(seen.jobStates.size(), 3u);
  EXPECT_NE(seen.jobStates[1].find("\"totalFiles\": 3"), std::string::npos);
  EXPECT_NE(seen.jobStates[1].find("\"qid\": \"QID-7\""), std::string::npos);
}

TEST_F(SyncUploadTest, PreparedListsAreSentAndFlaggedAtInit) {
  std::string file = write("one.ma", "one");
  HLV_LIST* lists[3] = {hlvContainerListCreate(), hlvContainerListCreate(), hlvContainerListCreate()};
  auto entry = [](HLV_LIST* list, const std::string& relative, const std::string& parent, uint64_t size) {
    HLV_CONTAINER* rec = tarvelonContainerUdmSyncFile();
    hlvContainerBinarySet(rec, UDM_SYNC_FILE_REF_PATH_UTF8, relative.data(), relative.size());
    if (!parent.empty()) {
      hlvContainerSet(rec, UDM_SYNC_FILE_PARENT_KEY, parent.c_str());
      hlvContainerSet(rec, UDM_SYNC_FILE_FLAGS, uint32_t{ZQV_SYNC_FILE_ABSOLUTE});
    }
    hlvContainerSetUint64(rec, UDM_SYNC_FILE_SIZE, size);
    hlvContainerSet(rec, UDM_SYNC_FILE_SHA1, "0000000000000000000000000000000000000001");
    hlvListAdd(list, rec);
  };
  entry(lists[0], "one.ma", file, 3);
  entry(lists[1], "old.ma", "", 0);
  entry(lists[2], "renamed.ma", "", 0);
  hlvContainerPtr r = record(project_);
  hlvContainerSet(r.get(), UDM_TRANSFER_OPTIONS_OID, uint32_t{ZQV_UDM_OPTION_NO_SIZES});
  hlvContainerSet(r.get(), UDM_TRANSFER_CALLBACK_ARGUMENT, static_cast<const void*>(lists));

  zqvCloudUdmSyncUpload(r.get());

  TestFarmSync::Seen seen = sync_->seen();
  EXPECT_EQ(seen.initFlags, std::vector<uint32_t>{ZQV_SYNC_REQ_FLAG_PREPARED});
  EXPECT_EQ(seen.removed, std::vector<std::string>{"old.ma"});
  EXPECT_EQ(seen.renamed, std::vector<std::string>{"renamed.ma"});
  EXPECT_EQ(readTestFile(serverFolder_.path() + "/jobs/J1/one.ma"), "one");
  EXPECT_EQ(sync_->count(ZQV_SYNC_OP_UPLOAD_LIST), 0u);  // no scan: the lists are the work
  for (HLV_LIST* list : lists) hlvContainerListDestroy(list);
}

TEST_F(SyncUploadTest, LostReplyLeadsToAnotherTry) {
  write("a.ma", "a");
  write("b.ma", "b");
  sync_->dropNext(ZQV_SYNC_OP_UPLOAD_LIST, 1);
  hlvContainerPtr r = record(project_);

  zqvCloudUdmSyncUpload(r.get());

  EXPECT_EQ(number(r.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_COMPLETE});
  TestFarmSync::Seen seen = sync_->seen();
  EXPECT_EQ(seen.initAttempts, (std::vector<uint32_t>{0, 1}));
  // The first try's connection is gone: its COMPLETE cannot arrive.
  ASSERT_EQ(seen.completeLogs.size(), 1u);
  EXPECT_TRUE(seen.completeFlags[0] & ZQV_SYNC_REQ_FLAG_FINAL);
  EXPECT_NE(seen.completeLogs[0].find("UPLOAD_LIST : 3"), std::string::npos);  // three failed tries
  EXPECT_NE(seen.completeLogs[0].find("Upload attempt           : 1 of 3"), std::string::npos);
  EXPECT_EQ(readTestFile(serverFolder_.path() + "/jobs/J1/b.ma"), "b");
}

TEST_F(SyncUploadTest, InitAttemptNumbersCountTriesWithinUdmAttempts) {
  write("a.ma", "a");
  sync_->dropNext(ZQV_SYNC_OP_INIT, 8);
  hlvContainerPtr r = record(project_);

  zqvCloudUdmSyncUpload(r.get());

  EXPECT_EQ(sync_->seen().initAttempts, (std::vector<uint32_t>{0, 1, 2, 3, 3, 4, 5, 6, 6}));
  EXPECT_EQ(number(r.get(), UDM_TRANSFER_ERROR_COUNT), 2u);
  EXPECT_EQ(number(r.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_COMPLETE});
}

TEST_F(SyncUploadTest, FailedRunIsReportedAsFailedAndTheNextUploadsOnlyWhatIsMissing) {
  write("a.ma", "a");
  write("b.ma", "b");
  write("c.ma", "c");
  sync_->dropNext(ZQV_SYNC_OP_UPLOAD, 1000, 1);  // the first file gets there, then every reply is lost
  hlvContainerPtr failed = record(project_, ZQV_SYNC_UDM_ATTEMPTS - 1);

  zqvCloudUdmSyncUpload(failed.get());

  EXPECT_EQ(number(failed.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_ERROR});
  EXPECT_NE(number(failed.get(), UDM_TRANSFER_LAST_STATUS), 1u);
  EXPECT_EQ(commands(failed.get()).back(), uint32_t{ZQV_UDM_COMMAND_FAILED});
  EXPECT_TRUE(hlvContainerIsFlagSet2(failed.get(), UDM_TRANSFER_FLAGS_OID, ZQV_UDM_FLAG_DELETE));
  EXPECT_EQ(hlvContainerGetText(failed.get(), UDM_TRANSFER_DELETION_REASON), "Upload error");
  EXPECT_EQ(farm_.receivedCount(TARVELON_MSG_TYPE_CLOUD_JOB_EVENT_MESSAGE), 1u);
  EXPECT_EQ(sync_->seen().initAttempts.size(), 4u);
  ASSERT_EQ(sync_->seen().uploaded.size(), 1u);

  sync_->dropNext(ZQV_SYNC_OP_UPLOAD, 0);
  size_t uploadsBefore = sync_->count(ZQV_SYNC_OP_UPLOAD);
  hlvContainerPtr again = record(project_);
  zqvCloudUdmSyncUpload(again.get());

  EXPECT_EQ(number(again.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_COMPLETE});
  EXPECT_EQ(sync_->count(ZQV_SYNC_OP_UPLOAD) - uploadsBefore, 2u);
  EXPECT_EQ(sync_->seen().uploaded.size(), 3u);
}

TEST_F(SyncUploadTest, RecordOutOfAttemptsSendsNothingButTheJobEvent) {
  write("a.ma", "a");
  hlvContainerPtr r = record(project_, ZQV_SYNC_UDM_ATTEMPTS);

  zqvCloudUdmSyncUpload(r.get());

  EXPECT_TRUE(sync_->seen().ops.empty());
  EXPECT_EQ(farm_.receivedCount(TARVELON_MSG_TYPE_CLOUD_JOB_EVENT_MESSAGE), 1u);
  EXPECT_EQ(number(r.get(), UDM_TRANSFER_STATE_OID), uint32_t{ZQV_UDM_STATE_ERROR});
}

TEST_F(SyncUploadTest, SecondUploadOfTheSameFolderWaitsForTheFirst) {
  write("a.ma", std::string(1 << 20, 'a'));
  hlvContainerPtr first = record(project_);
  hlvContainerPtr second = record(project_);
  std::thread one([&] { zqvCloudUdmSyncUpload(first.get()); });
  std::thread two([&] { zqvCloudUdmSyncUpload(second.get()); });
  one.join();
  two.join();

  std::vector<uint32_t> ops = sync_->seen().ops;
  auto firstComplete = std::find(ops.begin(), ops.end(), uint32_t{ZQV_SYNC_OP_COMPLETE});
  ASSERT_NE(firstComplete, ops.end());
  EXPECT_EQ(std::count(ops.begin(), firstComplete, uint32_t{ZQV_SYNC_OP_INIT}), 1);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), uint32_t{ZQV_SYNC_OP_INIT}), 2);
}

TEST_F(SyncUploadTest, KeepAliveStampsAClientInsideARequest) {
  hlvContainerPtr r = record(project_);
  UDM_SYNC_CLIENT client{};
  client.record = r.get();
  hlvContainerSet(r.get(), UDM_TRANSFER_THREAD_LAST_UPDATE, uint32_t{1});
  zqvCloudUdmSyncKeepAlivePass();
  EXPECT_EQ(number(r.get(), UDM_TRANSFER_THREAD_LAST_UPDATE), 1u);  // not active: left alone
  zqvCloudUdmSyncActiveEnter(&client);
  zqvCloudUdmSyncKeepAlivePass();
  zqvCloudUdmSyncActiveLeave(&client);
  EXPECT_GT(number(r.get(), UDM_TRANSFER_THREAD_LAST_UPDATE), 1u);
}

TEST_F(SyncUploadTest, JobRegisterTakesEachQidOnce) {
  // The process keeps its registered QIDs: a repeated run takes one of its own.
  static int run = 0;
  const std::string qid = "QID-R-" + std::to_string(++run);
  EXPECT_EQ(zqvCloudUdmSyncJobRegister(qid.c_str(), "UID-1"), 1);
  EXPECT_EQ(zqvCloudUdmSyncJobRegister(qid.c_str(), "UID-2"), 0);
  EXPECT_EQ(zqvCloudUdmSyncJobRegister(nullptr, "UID-2"), 0);
  EXPECT_TRUE(zqvCloudUdmSyncJobRegistered(qid.c_str()));
}

// ---------------------------------------------------------------------------
// Check

TEST(SyncStatusWords, FlagsGiveTheWordsInOrder) {
  struct Case {
    uint32_t flags;
    const char* words;
  } cases[] = {
      {0, "synced"},
      {0x4, "notSynced"},
      {0x4 | 0x8 | 0x20, "notSynced"},
      {0x8 | 0x20, "sizeMismatch,HashMismatch"},
      {0x10, "modtimeMismatch"},
      {0x8 | 0x10 | 0x20, "sizeMismatch,modtimeMismatch,HashMismatch"},
  };
  for (const Case& c : cases) {
    UDM_SYNC_CLIENT client{};
    EXPECT_EQ(zqvCloudUdmSyncStatusWords(&client, c.flags), c.words) << c.flags;
  }
  UDM_SYNC_CLIENT client{};
  zqvCloudUdmSyncStatusWords(&client, 0x8 | 0x20);
  EXPECT_EQ(client.sizeMismatch + client.hashMismatch, 2u);
  EXPECT_EQ(client.synced + client.notSynced + client.modTimeMismatch, 0u);
}

TEST_F(SyncUploadTest, CheckOfAFolderReportsEveryFileWithTheClosingBlock) {
  std::string a = write("a.ma", "a");
  write("sub/b.ma", "bb");
  sync_->addHash(fileSha1(a));
  ASSERT_EQ(zqvCloudUdmServerAdd(farm_.host(), farm_.port()), 1);
  CStore store;

  const char* report = zqvCloudUdmSyncCheck(farm_.host(), farm_.port(), "CID-1", project_.c_str(), &store, 0);

  ASSERT_NE(report, nullptr);
  std::string text = report;
  EXPECT_EQ(text.rfind("Local Database Size: ", 0), 0u) << text;
  EXPECT_NE(text.find(project_ + "/a.ma"), std::string::npos) << text;
  EXPECT_NE(text.find(project_ + "/sub/b.ma"), std::string::npos) << text;
  EXPECT_NE(text.find("   synced\n"), std::string::npos) << text;
  EXPECT_NE(text.find("   notSynced\n"), std::string::npos) << text;
  for (const char* line : {"Number of files   : 2\n", "Synced            : 1\n", "Not synced        : 1\n",
                           "Total file size   : 3\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << text;
  EXPECT_EQ(sync_->seen().completeFlags, std::vector<uint32_t>{ZQV_SYNC_REQ_FLAG_FINAL});
}

TEST_F(SyncUploadTest, CheckOfAListInCsvFormCountsFoldersAsMissing) {
  std::string a = write("a.ma", "a");
  std::string b = write("b.ma", "b");
  sync_->setCheckFlags("/b.ma", ZQV_SYNC_FILE_SIZE_MISMATCH | ZQV_SYNC_FILE_HASH_MISMATCH);
  std::string listFile = files_.path() + "/check.txt";
  ASSERT_TRUE(writeTestFile(listFile, "# check\n" + a + ",x\n" + b + "\n" + a + "\n" + project_ + "\n"));
  ASSERT_EQ(zqvCloudUdmServerAdd(farm_.host(), farm_.port()), 1);
  CStore store;

  const char* csv = zqvCloudUdmSyncCheck(farm_.host(), farm_.port(), "CID-1", listFile.c_str(), &store, 1);
  ASSERT_NE(csv, nullptr);
  std::string text = csv;
  EXPECT_NE(text.find(a + ",notSynced\n"), std::string::npos) << text;
  EXPECT_NE(text.find(b + ",sizeMismatch,HashMismatch\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("Local Database Size"), std::string::npos) << text;
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;

  const char* plain = zqvCloudUdmSyncCheck(farm_.host(), farm_.port(), "CID-1", listFile.c_str(), &store, 0);
  ASSERT_NE(plain, nullptr);
  text = plain;
  EXPECT_NE(text.find("Missing files     : 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Duplicate files   : 1\n"), std::string::npos) << text;
}

TEST_F(SyncUploadTest, CheckWithoutItsTemporaryFolderSaysSoInTheLog) {
  static TempDir logFolder;  // the cloud API log lives for the process
  if (!zqvCloudLog()) zqvCloudRegisterLogChannels(hlvLogCreate("cloudApi", logFolder.path().c_str(), 0));
  ASSERT_NE(zqvCloudLog(), nullptr);
  write("a.ma", "a");
  ASSERT_EQ(zqvCloudUdmServerAdd(farm_.host(), farm_.port()), 1);
  std::string gone = files_.path() + "/no-temp";
  zqvCloudSetTempPath(gone.c_str());
  CStore store;
  EXPECT_EQ(zqvCloudUdmSyncCheck(farm_.host(), farm_.port(), "CID-1", project_.c_str(), &store, 0), nullptr);
  zqvCloudSetTempPath(temp_.path().c_str());
  std::string log = readTestFile(hlvLogGetPath(zqvCloudLog()));
  EXPECT_NE(log.find("Sync check of '" + project_ + "': cannot write its report '" + gone + "/"), std::string::npos)
      << log;
  EXPECT_TRUE(sync_->seen().ops.empty());
}

TEST_F(SyncUploadTest, CheckRefusesAHostNotRegisteredAtSignIn) {
  write("a.ma", "a");
  CStore store;
  EXPECT_EQ(zqvCloudUdmSyncCheck(farm_.host(), farm_.port(), "CID-1", project_.c_str(), &store, 0), nullptr);
  EXPECT_TRUE(sync_->seen().ops.empty());
}

}  // namespace

namespace {

TEST(SyncDelivery, Protocol8UploadAndDownloadAreTheSyncClient) {
  ZQV_UDM_DELIVERY upload = nullptr, download = nullptr;
  ASSERT_TRUE(zqvCloudUdmDeliveryFind(ZQV_UDM_DELIVERY_SYNC_CLIENT, &upload, &download));
  EXPECT_EQ(upload, &zqvCloudUdmSyncUpload);
  EXPECT_EQ(download, &zqvCloudUdmSyncDownload);
}

}  // namespace
