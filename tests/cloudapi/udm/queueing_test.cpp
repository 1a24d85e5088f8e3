// Queueing: what a new record holds, what is refused, the local copy, and
// staging's registration with its retries.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cloudapi/udm/udm_internal.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "tarvelon/layouts/layouts.h"
#include "tests/cloudapi/udm/udm_test_env.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

// Stops every transfer short of delivery so that tests can read its record. The limit is set after
// the base set-up, so nothing done there can replace it.
class UdmQueueing : public UdmTest {
 protected:
  void SetUp() override {
    UdmTest::SetUp();
    udm().with([](TestFarmUdmState& s) { s.maxUserTransfers = 0; });  // records stay listed
  }
};

TEST_F(UdmQueueing, ARecordCarriesTheCallersValuesAndPriorityAboveRangeBecomes24) {
  struct Case {
    uint32_t priority, stored;
    const char* userId1;
    const char* storedId1;
  };
  // 25 is the highest priority that is kept. Anything above it becomes 24, not 25: both 26 and 90
  // are stored as 24. The last case also passes no caller id, which is stored as "NONE".
  const Case cases[] = {{25, 25, "QID-A", "QID-A"}, {26, 24, "QID-B", "QID-B"}, {90, 24, nullptr, "NONE"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.priority);
    // The name is built from the priority (p25, p26, p90), so uidOf, which looks a record up by
    // its source, finds the record of the current case.
    std::string source = file(std::string("p") + std::to_string(c.priority), "bytes");
    ASSERT_EQ(1u, upload(source, 0, c.userId1, c.priority));
    std::string uid = uidOf(source);
    // The record is read only once staging is through with it, because the registered flag checked
    // below is not there from the start.
    ASSERT_EVENTUALLY(stateOf(uid) == ZQV_UDM_STATE_UPLOAD_READY);
    HLV_CONTAINER* r = recordOf(uid);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(c.stored, hlvContainerInternalGetUint(r, UDM_TRANSFER_PRIORITY));
    EXPECT_EQ(c.storedId1, udmText(r, UDM_TRANSFER_USER_ID1));
    EXPECT_EQ("job-t", udmText(r, UDM_TRANSFER_USER_ID2));
    EXPECT_EQ(0u, uid.rfind("UDMID", 0));
    // "bytes" has five characters, and the record holds the size of the source before any packing.
    EXPECT_EQ(5u, hlvContainerGetUint64(r, UDM_TRANSFER_SOURCE_SIZE));
    EXPECT_EQ(host(), udmText(r, UDM_TRANSFER_SERVER_HOST));
    EXPECT_EQ(port(), hlvContainerInternalGetUint(r, UDM_TRANSFER_SERVER_PORT));
    EXPECT_EQ(1u, hlvContainerInternalGetUint(r, UDM_TRANSFER_FIXED_50));
    EXPECT_EQ(0x5u, hlvContainerInternalGetUint(r, UDM_TRANSFER_FIXED_FLAGS_54));
    uint32_t flags = udmFlags(r);
    EXPECT_TRUE(flags & ZQV_UDM_FLAG_REGISTERED);
    EXPECT_TRUE(flags & ZQV_UDM_FLAG_NEW);
    EXPECT_FALSE(flags & ZQV_UDM_FLAG_DOWNLOAD);
    hlvContainerFree(r);
  }
}

TEST_F(UdmQueueing, RefusesDuplicatesMissingSourcesAndMissingArguments) {
  std::string source = file("scene.ma", "scene");
  ASSERT_EQ(1u, upload(source, 0, "QID-D"));
  // The same caller id, source and target in other letter case.
  std::string other = source;
  // The cast to unsigned char is needed: toupper is undefined for negative values, which a plain
  // char can hold for bytes above 127.
  for (char& ch : other) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  // 114 is the answer to a duplicate. The comparison ignores letter case, so "qid-d" and
  // "\\\\FARM\\IN" match the record queued above.
  EXPECT_EQ(114u, zqvCloudUdmClientTransfer(host(), port(), ZQV_UDM_UPLOAD, 1, 5, "qid-d", "job", nullptr, "c",
                                            "k", "l", other.c_str(), "\\\\FARM\\IN", nullptr, nullptr, 0,
                                            nullptr, 0));
  // A download of the same paths is another direction; a lookup by that key
  // prefers it.
  EXPECT_EQ(1u, download(source, "\\\\farm\\in", 0, "QID-D"));
  // Both records must have left staging before the lookup; with only one of them listed, the
  // result would not show which direction is preferred.
  ASSERT_EVENTUALLY(zqvCloudUdmClientUploadCount() == 1 && zqvCloudUdmClientDownloadCount() == 1);
  // "qid-d" fits the upload as well as the download, since both were queued under "QID-D". The
  // download flag is what tells which of them came back.
  HLV_CONTAINER* found = zqvCloudUdmClientGetTransfer(UDM_TRANSFER_USER_ID1, "qid-d");
  ASSERT_NE(nullptr, found);
  EXPECT_TRUE(udmFlags(found) & ZQV_UDM_FLAG_DOWNLOAD);
  hlvContainerFree(found);
  // Without a caller id both count as "NONE".
  std::string anonymous = file("anonymous.ma", "a");
  ASSERT_EQ(1u, upload(anonymous, 0, nullptr));
  EXPECT_EQ(114u, upload(anonymous, 0, nullptr));
  EXPECT_EQ(114u, upload(anonymous, 0, "NONE"));

  // Staged and listed uploads are added up because a record may move from one to the other at any
  // moment; the sum stays the same through such a move.
  uint32_t staged = zqvCloudUdmClientUploadStagingCount() + zqvCloudUdmClientUploadCount();
  // file() creates "gone", and the added suffix turns it into a path that does not exist. 53 is
  // the answer to a missing source.
  EXPECT_EQ(53u, upload(file("gone", "x") + ".missing"));
  // 3 is the answer to a missing argument: the first call passes null where the other calls pass
  // "c", the second passes null as the target.
  EXPECT_EQ(3u, zqvCloudUdmClientTransfer(host(), port(), 0, 1, 5, "q", "j", nullptr, nullptr, "k", "l",
                                          source.c_str(), "t", nullptr, nullptr, 0, nullptr, 0));
  EXPECT_EQ(3u, zqvCloudUdmClientTransfer(host(), port(), 0, 1, 5, "q", "j", nullptr, "c", "k", "l",
                                          source.c_str(), nullptr, nullptr, nullptr, 0, nullptr, 0));
  // None of the three refusals may leave a record behind, neither in staging nor on the list.
  EXPECT_EQ(staged, zqvCloudUdmClientUploadStagingCount() + zqvCloudUdmClientUploadCount());
}

TEST_F(UdmQueueing, LocalCopyStandsInOnlyWhenEverythingWasCopied) {
  std::string source = folder("project");
  writeTestFile(source + "/scene.ma", "scene");
  std::string target = folder("copy");
  // 106 tells the caller that the local copy has replaced the transfer, so there is neither a
  // record nor a UID to wait for.
  EXPECT_EQ(106u, zqvCloudUdmClientTransfer(host(), port(), ZQV_UDM_UPLOAD, 1, 5, "QID-L", "j", nullptr, "c",
                                            "k", "l", source.c_str(), target.c_str(), nullptr, nullptr, 0,
                                            nullptr, ZQV_UDM_OPTION_LOCAL_COPY));
  EXPECT_EQ("scene", readTestFile(target + "/scene.ma"));
  EXPECT_TRUE(uidOf(source).empty()) << "nothing queued";
  // A target inside the source cannot be a copy of it: the transfer is queued.
  std::string inside = source + "/inside";
  fs::create_directories(inside);
  // Copying a folder into its own subfolder would meet its own output. The call falls back to
  // queueing and returns 1. The earlier call with the same caller id is no duplicate, since it
  // queued nothing.
  EXPECT_EQ(1u, zqvCloudUdmClientTransfer(host(), port(), ZQV_UDM_UPLOAD, 1, 5, "QID-L", "j", nullptr, "c",
                                          "k", "l", source.c_str(), inside.c_str(), nullptr, nullptr, 0,
                                          nullptr, ZQV_UDM_OPTION_LOCAL_COPY));
  EXPECT_FALSE(uidOf(source).empty());
}

TEST_F(UdmQueueing, ADownloadTakesItsFileListFromTheUserText) {
  HLV_LIST* files = hlvContainerListCreate();
  for (const char* name : {"a.exr", "b.exr"}) {
    HLV_CONTAINER* entry = tarvelonContainerUdmSyncFile();
    hlvContainerSet(entry, UDM_SYNC_FILE_KEY, name);
    // The list takes the entry over; hlvContainerListDestroy below releases the entries with it,
    // so they are not freed one by one.
    hlvListAdd(files, entry);
  }
  std::string listFile = folder("lists") + "/files.dat";
  ASSERT_EQ(1, hlvContainerListFileSave(files, listFile.c_str()));
  hlvContainerListDestroy(files);
  // With the file list option, the text argument before the options is read as the path of a saved
  // list, and its entries end up inside the record.
  ASSERT_EQ(1u, zqvCloudUdmClientTransfer(host(), port(), ZQV_UDM_DOWNLOAD, 2, 5, "QID-F", "j", nullptr, "c", "k",
                                          "l", "\\\\farm\\frames", folder("frames").c_str(), nullptr, nullptr,
                                          0, listFile.c_str(), ZQV_UDM_OPTION_FILE_LIST));
  std::string uid = uidOf("\\\\farm\\frames");
  ASSERT_EVENTUALLY(listed(uid));
  HLV_CONTAINER* r = recordOf(uid);
  // The list taken out of the record belongs to the test and is destroyed separately from the
  // record.
  HLV_LIST* carried = hlvContainerBinaryTableGet(r, UDM_TRANSFER_FILE_LIST);
  ASSERT_NE(nullptr, carried);
  EXPECT_EQ(2u, hlvListCount(carried));
  EXPECT_NE(nullptr, hlvContainerListFindStr(carried, UDM_SYNC_FILE_KEY, "b.exr", 0));
  hlvContainerListDestroy(carried);
  hlvContainerFree(r);
}

namespace {

// Registration runs on the client's staging threads while the test thread clears and reads the
// calls, so every access to g_hookCalls needs this lock.
std::mutex g_hookMutex;
std::vector<std::pair<std::string, std::string>> g_hookCalls;

// Stores both ids as strings of its own, so the calls can be compared after the pointers have gone
// out of use.
int recordSyncJob(const char* qid, const char* uid) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  g_hookCalls.emplace_back(qid, uid);
  return 1;
}

}  // namespace

TEST_F(UdmQueueing, RegistrationHandsSyncJobsToTheSyncClient) {
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hookCalls.clear();  // a repeated run starts afresh
  }
  zqvCloudUdmSetSyncJobRegister(recordSyncJob);
  HLV_CONTAINER* job = tarvelonContainerCloudJob();
  hlvContainerSet(job, CLOUD_JOB_QID, "QID-SYNC");
  std::string withJob = file("with-job", "a"), withoutOption = file("without-option", "b");
  // Both uploads share the job and the caller id and differ in source and options. Only this one,
  // with options set, may reach the hook.
  ASSERT_EQ(1u, zqvCloudUdmClientTransfer(host(), port(), ZQV_UDM_UPLOAD, 1, 5, "QID-SYNC", "j", job, "c", "k",
                                          "l", withJob.c_str(), "t", nullptr, nullptr, 0, nullptr,
                                          ZQV_UDM_OPTION_NO_SIZES | ZQV_UDM_OPTION_MARK));
  ASSERT_EQ(1u, zqvCloudUdmClientTransfer(host(), port(), ZQV_UDM_UPLOAD, 1, 5, "QID-SYNC", "j", job, "c", "k",
                                          "l", withoutOption.c_str(), "t", nullptr, nullptr, 0, nullptr, 0));
  // The job is released as soon as both calls have returned, while registration may still be under
  // way. The client must not need the caller's container after that.
  hlvContainerFree(job);
  std::string uid = uidOf(withJob);
  // Being listed means that registration is over, so a second hook call would already have been
  // recorded. The lock is taken only after this wait: held during it, it would block the hook and
  // with it the registration.
  ASSERT_EVENTUALLY(listed(uid) && listed(uidOf(withoutOption)));
  std::lock_guard<std::mutex> lock(g_hookMutex);
  ASSERT_EQ(1u, g_hookCalls.size());
  EXPECT_EQ("QID-SYNC", g_hookCalls[0].first);
  EXPECT_EQ(uid, g_hookCalls[0].second);
  HLV_CONTAINER* r = recordOf(uid);
  EXPECT_TRUE(udmFlags(r) & ZQV_UDM_FLAG_MARKED) << "option 0x10000 marks the registration";
  EXPECT_EQ(0u, hlvContainerGetUint64(r, UDM_TRANSFER_SOURCE_SIZE)) << "option 0x2000: no sizes";
  hlvContainerFree(r);
}

// Staging: a registration that gets no answer is tried again after the
// pause, up to the eleventh failure; a refusal drops the record at once.
// Meanwhile the staging thread sleeps and starts one thread per attempt.
TEST_F(UdmQueueing, StagingRetriesWithoutSpinningThenDrops) {
  struct Case {
    const char* name;
    bool close;
    uint32_t status;
    size_t attempts;
  };
  // A connection closed without an answer costs the first attempt and ten more, 11 in all. Status
  // 2 is a refusal and ends the matter after one attempt.
  const Case cases[] = {{"no answer", true, 1, 11}, {"refused", false, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both fields are written for each case, so the second one also takes back the closing that
    // the first one switched on.
    udm().with([&](TestFarmUdmState& s) {
      s.closeOnRegister = c.close;
      s.registerStatus = c.status;
    });
    std::string source = file(c.name, "bytes");
    // These totals run on for the whole process, so they are read before the upload and compared
    // as differences.
    uint64_t cycles = _zqvCloudUdmStagingCycles(), threads = _zqvCloudUdmStagingThreadsStarted();
    uint64_t startMs = hlvTickMs64();
    ASSERT_EQ(1u, upload(source));
    std::string uid = uidOf(source);
    // The UID has to be seen first. Otherwise the wait for an empty one below would also succeed
    // for a record that was never queued.
    ASSERT_FALSE(uid.empty());
    ASSERT_EVENTUALLY(uidOf(source).empty());
    // This time sets the limit for the cycles below. Eleven attempts with ten pauses take at least
    // 600 scaled seconds, which allows 4 * 601 + 8 * 11 = 2492 cycles; a refusal within the first
    // scaled second allows 4 * 1 + 8 = 12. A loop that does not sleep would go far beyond that.
    uint64_t elapsedMs = hlvTickMs64() - startMs;
    size_t attempts = udm().with([&](TestFarmUdmState& s) { return s.registrationsOf(uid); });
    EXPECT_EQ(c.attempts, attempts);
    EXPECT_EQ(c.attempts, _zqvCloudUdmStagingThreadsStarted() - threads);
    // Eleven attempts have ten pauses between them, so at least ten scaled minutes must have
    // passed. A single attempt has no pause to check.
    if (c.attempts > 1) {
      EXPECT_GE(elapsedMs, (c.attempts - 1) * hlvScaleMs(60000));
    }
    // A sleeping cycle lasts its scaled second at least, unless something woke it.
    EXPECT_LT(_zqvCloudUdmStagingCycles() - cycles, 4 * (elapsedMs / hlvScaleMs(1000) + 1) + 8 * attempts);
    EXPECT_EQ(0u, callbacksOf(uid)) << "a dropped record calls nobody back";
  }
}
