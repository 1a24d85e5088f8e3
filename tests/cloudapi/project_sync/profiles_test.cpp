// Sync profiles against the farm: creation with its limits and the clone
// upload, syncs of unchanged and changed folders with the delta uploads,
// and the signature kept when a file does not arrive.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "cloudapi/core/request_pattern.h"
#include "cloudapi/project_sync/profiles.h"
#include "cloudapi/project_sync/signature.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/files/files.h"
#include "halvex/platform/system/system.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/layouts/udm_records.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/cloudapi/project_sync/sync_env.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

namespace {

// Creates and syncs project folders against the test farm and checks the returned status, the
// order of the messages, the signature kept by the farm and the uploads registered with UDM.
// Creation sends the whole folder as one clone upload. A later sync fetches the profile first,
// then either just updates the sync time or uploads the changed files and records a new signature.
// Messages and uploads pile up during a test, so checks of a later step count from a size taken
// before it.
constexpr uint32_t kCreate = TARVELON_MSG_TYPE_CLOUD_SYNC_CREATE;
constexpr uint32_t kClone = TARVELON_MSG_TYPE_CLOUD_SYNC_CLONE_COMPLETE;
constexpr uint32_t kFetch = TARVELON_MSG_TYPE_CLOUD_SYNC_PROFILE_FETCH;
constexpr uint32_t kTime = TARVELON_MSG_TYPE_CLOUD_UPDATE_SYNC_TIME;
constexpr uint32_t kStart = TARVELON_MSG_TYPE_CLOUD_SYNC_START;
constexpr uint32_t kSignature = TARVELON_MSG_TYPE_CLOUD_SYNC_SIGNATURE;
constexpr uint32_t kUpdate = TARVELON_MSG_TYPE_CLOUD_SYNC_SIGNATURE_UPDATE;
constexpr uint32_t kComplete = TARVELON_MSG_TYPE_CLOUD_SYNC_COMPLETE;
// 64 bits wide, because 2 * kGiB would not fit a 32-bit int.
constexpr uint64_t kGiB = uint64_t{1} << 30;

// A missing text reads as an empty one; building a std::string from a null pointer would be
// undefined.
std::string text(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) {
  const char* value = hlvContainerInternalGetStr(c, oid);
  return value ? value : "";
}

// Growing an empty file sets its size without writing data. On file systems with sparse files this
// takes hardly any space, so a test can have a file larger than the free disk.
void sparseFile(const std::string& path, uint64_t size) {
  fs::create_directories(fs::path(path).parent_path());
  writeTestFile(path, "");
  fs::resize_file(path, size);
}

class SyncProfiles : public SyncFarmTest {
 protected:
  void TearDown() override {
    // The limits are set through free functions and outlast the fixture. They go back to 0, with
    // which a 2 GB project passes.
    zqvCloudSyncSetMaxProjectSize(0);
    zqvCloudSyncSetStorageLimit(0, 0);
    SyncFarmTest::TearDown();
  }

  ZQV_CLOUD_STATUS create(const std::string& folder) {
    return zqvCloudSyncCreate(host(), port(), "studio-1", "artist", "lease-1", "QID-1", folder.c_str(), 0,
                              nullptr, 1);
  }
  ZQV_CLOUD_STATUS sync(const std::string& name, const std::string& folder) {
    return zqvCloudSyncProject(host(), port(), "studio-1", "artist", "lease-1", "QID-1", name.c_str(),
                               folder.c_str(), nullptr);
  }
  // The farm's profile of the studio (shared), or null.
  TestFarmRecord profile() {
    // The newest profile comes last. The record is the farm's own and not a copy, so a test that
    // sets a field on it changes what the farm answers next.
    return service().with([](TestFarmServiceState& s) {
      return s.syncs["studio-1"].empty() ? nullptr : s.syncs["studio-1"].back();
    });
  }
  std::string userShaq() {
    TestFarmRecord record = profile();
    return service().with([&](TestFarmServiceState&) { return text(record.get(), CLOUD_SYNC_USER_SHAQ); });
  }
  std::vector<uint32_t> messagesSince(size_t count) {
    std::vector<uint32_t> all = syncMessages();
    // The count is capped at the number of messages, so the start cannot lie beyond the end.
    return std::vector<uint32_t>(all.begin() + static_cast<long>(std::min(count, all.size())), all.end());
  }
  // The entries of the lists 290 carried, one text per update.
  std::vector<std::vector<std::string>> signatureUpdates() {
    return service().with([](TestFarmServiceState& s) {
      std::vector<std::vector<std::string>> lists;
      for (const TestFarmRecord& list : s.syncProfiles.signatureUpdates) lists.push_back(entryNames(list.get()));
      return lists;
    });
  }
  // A created project of three files; its folder.
  std::string createdProject() {
    // The files share one time stamp; the tests write their changes 500 seconds later, so that
    // time and content both differ.
    std::string project = path("proj");
    writeSyncFile(project + "/scene.ma", "scene", 1700000000);
    writeSyncFile(project + "/tex/wood.png", "wood", 1700000000);
    writeSyncFile(project + "/tex/old.png", "old", 1700000000);
    // An ASSERT macro returns without a value and does not compile in a function that returns a
    // string, hence EXPECT.
    EXPECT_EQ(1u, create(project));
    return project;
  }
};

}  // namespace

// The project limit compares whole GB (a folder of exactly the limit
// passes); the storage limit is given in units of 1024 GB; a temporary
// folder without room stops everything with 63.
TEST_F(SyncProfiles, CreationChecksTheLimitsBeforeSendingAnything) {
  std::string project = path("big");
  sparseFile(project + "/cache.bin", 2 * kGiB);
  // The farm refuses each creation with 2. That status therefore shows that the local checks were
  // passed and the request was sent.
  service().with([](TestFarmServiceState& s) { s.syncProfiles.createStatus = 2; });
  struct Case {
    uint32_t projectLimit, inUse, allowed;
    uint32_t expected;
  };
  // The folder holds 2 GB, so a project limit of 2 passes and 1 gives 99. An allowance of 2 means
  // 2 * 1024 = 2048 GB: 2048 in use still passes, 2049 gives 100.
  const Case cases[] = {
      {2, 0, 0, 2},     // exactly the limit: on to the farm, which refuses
      {1, 0, 0, 99},
      {0, 2049, 2, 100},
      {0, 2048, 2, 2},
      {1, 2049, 2, 100},  // both noted: 100
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    zqvCloudSyncSetMaxProjectSize(c.projectLimit);
    zqvCloudSyncSetStorageLimit(c.inUse, c.allowed);
    size_t before = farm().receivedCount(kCreate);
    EXPECT_EQ(c.expected, create(project));
    // The comparison adds 1 just for the cases that reach the farm; a local refusal must leave the
    // count of creation messages unchanged.
    EXPECT_EQ(before + (c.expected == 2), farm().receivedCount(kCreate));
  }
  zqvCloudSyncSetMaxProjectSize(0);
  zqvCloudSyncSetStorageLimit(0, 0);
  // One GB more than the temporary folder has free, whatever the machine. The limits are cleared
  // first, as they would otherwise answer with 99 or 100.
  sparseFile(project + "/huge.bin", hlvSystemGetDiskFree(syncTestEnv().tempFolder.c_str()) + kGiB);
  EXPECT_EQ(63u, create(project));
  EXPECT_EQ(53u, create(path("missing")));
  EXPECT_EQ(3u, zqvCloudSyncCreate(nullptr, port(), "c", "k", "l", "q", project.c_str(), 0, nullptr, 1));
  // The farm accepts again, so the 89 below comes from the empty folder and not from a refusal.
  service().with([](TestFarmServiceState& s) { s.syncProfiles.createStatus = 1; });
  fs::create_directories(path("empty"));
  EXPECT_EQ(89u, create(path("empty")));
}

TEST_F(SyncProfiles, CreationUploadsTheWholeFolderAndRecordsItsSignature) {
  std::string project = path("proj");
  writeSyncFile(project + "/scene.ma", "scene", 1700000000);
  writeSyncFile(project + "/tex/wood.png", "wood", 1700000000);
  // Thumbs.db must stay out of the signature: the update checked below lists the other two files.
  writeSyncFile(project + "/Thumbs.db", "thumbs", 1700000000);
  ASSERT_EQ(1u, create(project));
  // The signature update is sent between the creation and the message that completes the clone.
  EXPECT_EQ((std::vector<uint32_t>{kCreate, kUpdate, kClone}), syncMessages());

  HLV_CONTAINER* local = zqvCloudSyncFileList(project.c_str(), nullptr);
  // Listing the folder afresh must give the signature that the farm stored; otherwise the next
  // sync would take the untouched folder for a changed one.
  EXPECT_EQ(text(local, SYNC_FILE_LIST_SIGNATURE), userShaq());
  hlvContainerFree(local);
  // Names are relative to the project and use backslashes, also for a folder with forward slashes.
  // The 1 after the bar marks a new file.
  EXPECT_EQ((std::vector<std::vector<std::string>>{{"scene.ma|1", "tex\\wood.png|1"}}), signatureUpdates());

  // The clone: one folder upload with an upload list file, gone once queued.
  auto records = registered();
  // One record for the folder as a whole, unlike the delta, which registers one per file.
  ASSERT_EQ(1u, records.size());
  HLV_CONTAINER* clone = records[0].get();
  EXPECT_EQ(uint32_t{ZQV_SYNC_OPTIONS_CLONE}, hlvContainerInternalGetUint(clone, UDM_TRANSFER_OPTIONS_OID));
  EXPECT_EQ(uint32_t{ZQV_SYNC_TRANSFER_CLONE}, hlvContainerInternalGetUint(clone, UDM_TRANSFER_TYPE_OID));
  EXPECT_EQ(project, text(clone, UDM_TRANSFER_SOURCE_PATH));
  EXPECT_EQ(text(profile().get(), CLOUD_SYNC_SERVER_PATH), text(clone, UDM_TRANSFER_TARGET_PATH));
  EXPECT_EQ(text(profile().get(), CLOUD_SYNC_SID), text(clone, UDM_TRANSFER_USER_ID1));
  // The path of the list file travels in the record's user text. The file itself must no longer
  // exist once the creation has returned.
  std::string listFile = text(clone, UDM_TRANSFER_USER_TEXT);
  EXPECT_TRUE(listFile.ends_with(".dat")) << listFile;
  EXPECT_FALSE(fs::exists(listFile));
  EXPECT_EQ((std::vector<std::string>{"Sync Creation Succeeded|Project '" + project + "' successfully synced on server."}),
            takeEvents());
}

TEST_F(SyncProfiles, UnchangedFolderOnlyTouchesTheSyncTimeAndBusyProfilesStop) {
  std::string project = createdProject();
  size_t before = syncMessages().size();
  EXPECT_EQ(1u, sync("proj", project));
  EXPECT_EQ((std::vector<uint32_t>{kFetch, kTime}), messagesSince(before));

  // Written straight into the farm's record: status 1 marks the profile as busy. The sync then
  // stops with 59 after the fetch, before it sends a start.
  hlvContainerSet(profile().get(), CLOUD_SYNC_STATUS, 1u);
  before = syncMessages().size();
  EXPECT_EQ(59u, sync("proj", project));
  EXPECT_EQ((std::vector<uint32_t>{kFetch}), messagesSince(before));
  EXPECT_EQ(72u, sync("nothing", project));
  // The profile is still busy here, yet the missing folder is what gets reported: 53 and not 59.
  EXPECT_EQ(53u, sync("proj", path("missing")));
  EXPECT_EQ(3u, zqvCloudSyncProject(host(), port(), nullptr, "k", "l", "q", "proj", project.c_str(), nullptr));
}

TEST_F(SyncProfiles, ChangedFolderUploadsTheDifferenceAndRecordsTheNewSignature) {
  std::string project = createdProject();
  // One file is modified, one is new and one is deleted, so that each kind of difference occurs
  // once.
  writeSyncFile(project + "/scene.ma", "scene v2", 1700000500);
  writeSyncFile(project + "/tex/new.png", "new", 1700000500);
  fs::remove(project + "/tex/old.png");
  size_t before = syncMessages().size(), uploads = registered().size();
  // Throws away the events of the creation, so that those read at the end belong to this sync.
  takeEvents();
  ASSERT_EQ(1u, sync("proj", project));
  EXPECT_EQ((std::vector<uint32_t>{kFetch, kStart, kSignature, kUpdate, kComplete}), messagesSince(before));
  // The new file comes first with 1, then the deleted one with 4 and the modified one with 2.
  EXPECT_EQ((std::vector<std::string>{"tex\\new.png|1", "tex\\old.png|4", "scene.ma|2"}), signatureUpdates().back());
  HLV_CONTAINER* local = zqvCloudSyncFileList(project.c_str(), nullptr);
  EXPECT_EQ(text(local, SYNC_FILE_LIST_SIGNATURE), userShaq());
  hlvContainerFree(local);

  auto records = registered();
  // Three entries changed but two uploads are expected: the deleted file has nothing to send and
  // shows up in the signature update alone.
  ASSERT_EQ(uploads + 2, records.size()) << "one upload per new or modified file";
  std::vector<std::string> sources;
  for (size_t i = uploads; i < records.size(); ++i) {
    EXPECT_EQ(uint32_t{ZQV_SYNC_OPTIONS_DELTA}, hlvContainerInternalGetUint(records[i].get(), UDM_TRANSFER_OPTIONS_OID));
    EXPECT_EQ(uint32_t{ZQV_SYNC_TRANSFER_DELTA}, hlvContainerInternalGetUint(records[i].get(), UDM_TRANSFER_TYPE_OID));
    sources.push_back(text(records[i].get(), UDM_TRANSFER_SOURCE_PATH));
  }
  // Sorted because the order of the uploads is not part of what is checked here.
  std::sort(sources.begin(), sources.end());
  EXPECT_EQ((std::vector<std::string>{project + "/scene.ma", project + "/tex/new.png"}), sources);
  std::vector<std::string> events = takeEvents();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ("Sync Update Success|Project '" + project + "' successfully updated on server.", events.back());

  before = syncMessages().size();
  // A second sync with nothing changed shows that the farm took over the new signature: it ends
  // after the fetch and the time update.
  EXPECT_EQ(1u, sync("proj", project));
  EXPECT_EQ((std::vector<uint32_t>{kFetch, kTime}), messagesSince(before)) << "now in step";
}

// A file that does not arrive keeps the old signature on the farm, so the
// next sync sends it again.
TEST_F(SyncProfiles, FailedUploadLeavesTheSignatureAndIsSentAgain) {
  std::string project = createdProject();
  std::string signature = userShaq();
  writeSyncFile(project + "/scene.ma", "scene v2", 1700000500);
  udm().with([](TestFarmUdmState& s) { s.registerStatus = 2; });  // refused: the record is dropped
  size_t before = syncMessages().size();
  EXPECT_NE(1u, sync("proj", project));
  // The messages stop before the signature update and the completion. Had the update been sent,
  // the farm would count scene.ma as current and the next sync would skip it.
  EXPECT_EQ((std::vector<uint32_t>{kFetch, kStart, kSignature}), messagesSince(before));
  EXPECT_EQ(signature, userShaq());

  udm().with([](TestFarmUdmState& s) { s.registerStatus = 1; });
  size_t uploads = registered().size();
  ASSERT_EQ(1u, sync("proj", project));
  auto records = registered();
  // Exactly one more upload: the file that failed is sent again, and the unchanged ones are not.
  ASSERT_EQ(uploads + 1, records.size());
  EXPECT_EQ(project + "/scene.ma", text(records.back().get(), UDM_TRANSFER_SOURCE_PATH));
  EXPECT_NE(signature, userShaq());
}

TEST_F(SyncProfiles, PathCheckHoldsTheSubFolderWithinTheBaseSubFolder) {
  std::string base = path("proj/shots");
  fs::create_directories(base + "/s1");
  HLV_CONTAINER* profile = tarvelonContainerCloudSync();
  hlvContainerSet(profile, CLOUD_SYNC_BASE_SUB_FOLDER, base.c_str());
  EXPECT_EQ(1u, zqvCloudSyncCheckPath(profile, (base + "/s1").c_str()));
  // Without a sub folder the check comes down to the base folder, which exists here.
  EXPECT_EQ(1u, zqvCloudSyncCheckPath(profile, nullptr));
  // The text of ".../shotsX/s1" begins with ".../shots", so a plain prefix comparison would let it
  // through. The match has to end at a folder boundary.
  EXPECT_EQ(92u, zqvCloudSyncCheckPath(profile, (base + "X/s1").c_str())) << "a sibling sharing the prefix";
  EXPECT_EQ(92u, zqvCloudSyncCheckPath(profile, path("proj").c_str()));
  hlvContainerSet(profile, CLOUD_SYNC_BASE_SUB_FOLDER, path("proj/gone").c_str());
  // A base folder that is missing on disk gives 93 even when no sub folder is passed.
  EXPECT_EQ(93u, zqvCloudSyncCheckPath(profile, nullptr));
  hlvContainerSet(profile, CLOUD_SYNC_BASE_SUB_FOLDER, nullptr);
  // Without a base sub folder there is nothing to stay within, and the path need not exist either.
  EXPECT_EQ(1u, zqvCloudSyncCheckPath(profile, path("anywhere").c_str()));
  hlvContainerFree(profile);
}

// While the UDM client holds more than 50 uploads the delta waits before
// queueing its next file.
TEST_F(SyncProfiles, ManyPendingUploadsHoldTheNextFile) {
  std::string project = createdProject();
  writeSyncFile(project + "/a.ma", "a", 1700000500);
  writeSyncFile(project + "/b.ma", "b", 1700000500);
  // While admissions are held, queued uploads stay pending, which lets the test fix their number.
  udm().with([](TestFarmUdmState& s) { s.holdAdmissions = true; });
  // 51 is the smallest number above the limit of 50.
  for (int i = 0; i < 51; ++i) {
    std::string held = path("held/" + std::to_string(i));
    writeSyncFile(held, "h");
    ASSERT_EQ(1u, zqvCloudUdmClientTransfer(host(), port(), ZQV_UDM_UPLOAD, 0, 5, "HOLD", "HOLD", nullptr,
                                            "studio-1", "artist", "lease-1", held.c_str(), "\\\\farm\\held", nullptr,
                                            nullptr, 0, nullptr, ZQV_UDM_OPTION_NO_ENCRYPT));
  }
  ASSERT_EVENTUALLY(zqvCloudUdmClientUploadCount() == 51);
  auto registeredSource = [&](const std::string& source) {
    for (auto& record : registered())
      if (text(record.get(), UDM_TRANSFER_SOURCE_PATH) == source) return true;
    return false;
  };
  // Starts as an error, so a sync that never stored its status would not pass for a success. The
  // thread writes it, and it is read after join().
  ZQV_CLOUD_STATUS result = ZQV_CLOUD_STATUS_ERROR;
  // The sync blocks while too many uploads are pending, so it needs its own thread while the test
  // goes on to release them.
  std::thread syncing([&] { result = sync("proj", project); });
  // The first file is queued although 51 uploads are pending, because the wait comes before the
  // next one. Seeing a.ma registered shows that the sync has got as far as this wait.
  ASSERT_EVENTUALLY(registeredSource(project + "/a.ma"));
  EXPECT_FALSE(registeredSource(project + "/b.ma"));
  {
    // Cancelling the HOLD uploads brings the pending count down again. The braces close the
    // connection as soon as the cancellation is sent.
    zqv_request::Handle handle(host(), port());
    zqvCloudUdmClientCancelJob(handle.ssl(), "HOLD");
  }
  // Must come before join(): the project's own files are subject to the hold as well, and the sync
  // waits for them to arrive.
  udm().with([](TestFarmUdmState& s) { s.holdAdmissions = false; });
  syncing.join();
  EXPECT_EQ(1u, result);
  EXPECT_TRUE(registeredSource(project + "/b.ma"));
}
