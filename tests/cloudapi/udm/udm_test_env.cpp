/*
 * Starts the UDM client once for the whole test process and gives each test a fresh farm to talk
 * to. The global environment prepares folders and settings before the client's init call; the
 * fixture then points the client at its farm and installs delivery stubs. A stub copies a local
 * file and moves the record's state on, and the completion callback stores what it saw in the
 * fixture and in a process-wide map. Since the client outlives each test, teardown empties its
 * lists before the farm and the fixture go away.
 */
#include "tests/cloudapi/udm/udm_test_env.h"

#include <strings.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/udm/udm_internal.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "tarvelon/layouts/udm_records.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

namespace {

// Empty until the environment's SetUp has run, so udmTestEnv() is of use only inside tests, not in
// static initialisers.
UdmTestEnv g_env;

// The delivery stubs' files: served downloads and uploaded copies.
struct StubFiles {
  // Guards both maps, which the tests and the delivery stubs use from different threads.
  std::mutex mutex;
  std::map<std::string, std::string> served;    // Source Path -> local file
  std::map<std::string, std::string> uploaded;  // UID -> copy
};
StubFiles& stubFiles() {
  // Deliberately never deleted: client threads can still be running when the process exits, and a
  // destroyed map would be pulled away under them. The map of called-back UIDs is kept the same
  // way.
  static StubFiles* files = new StubFiles;
  return *files;
}

// The UIDs of the records that called back, by Source Path: what a record
// that has left its list was.
struct CalledBack {
  std::mutex mutex;
  std::map<std::string, std::string> uidBySource;
};
CalledBack& calledBack() {
  static CalledBack* uids = new CalledBack;
  return *uids;
}

class UdmEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    base_ = std::make_unique<TempDir>();
    g_env.base = base_->path();
    g_env.configFolder = base_->file("config");
    g_env.tempFolder = base_->file("tmp");
    g_env.logFolder = base_->file("log");
    // The configuration folder must exist before kxd is copied into it, and udmStubUpload expects
    // the "uploaded" folder to be there.
    for (const std::string& f : {g_env.configFolder, g_env.tempFolder, g_env.logFolder, base_->file("uploaded")})
      fs::create_directories(f);
    fs::copy_file(testFarmKxdPath(), g_env.configFolder + "/kxd");
    hlvSettingsSetHome(g_env.base.c_str());
    // A fixed wait of 10 seconds takes 10 ms at this scale. Home, scale and paths are all set
    // before zqvCloudInit so that the client starts with them.
    hlvSettingsSetTimeScale(0.001);
    zqvCloudSetConfigPath(g_env.configFolder.c_str());
    zqvCloudSetTempPath(g_env.tempFolder.c_str());
    zqvCloudSetLogEnabled(1);
    // Client type 2: no recent-jobs database, which these tests do not need.
    zqvCloudInit(2, g_env.logFolder.c_str());
    zqvCloudSetLogLevels(1, 63);
  }
  void TearDown() override { base_.reset(); }

 private:
  std::unique_ptr<TempDir> base_;
};

// Registering from a static initialiser puts the environment in place before the tests are run.
// GoogleTest takes ownership of the object, so nothing here deletes it.
const auto* g_registered = ::testing::AddGlobalTestEnvironment(new UdmEnvironment);

// Visits only the main lists. A record still in staging is missed by this pass and caught by a
// later one, which is why TearDown calls this repeatedly.
void cancelEverything() {
  for (uint32_t direction : {ZQV_UDM_UPLOAD, ZQV_UDM_DOWNLOAD}) {
    HLV_LIST* list = _zqvCloudUdmList(direction);
    HLV_LIST_POS pos = nullptr;
    // A list that cannot be locked is skipped for this round; the next call tries it again.
    if (!hlvListLock(list)) continue;
    while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(list, &pos)))
      zqvCloudUdmCancelTransfer(record, "test over");
    hlvListUnlock(list);
  }
}

bool nothingLeft() {
  return !zqvCloudUdmClientUploadCount() && !zqvCloudUdmClientDownloadCount() &&
         !zqvCloudUdmClientUploadStagingCount() && !zqvCloudUdmClientDownloadStagingCount();
}

// Uses the overload with an error code, so a missing file gives false instead of an exception in
// the thread that runs the delivery.
bool copyFile(const std::string& from, const std::string& to) {
  std::error_code error;
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
}

}  // namespace

const UdmTestEnv& udmTestEnv() { return g_env; }

void UdmTest::SetUp() {
  farm_ = std::make_unique<TestFarmTlsServer>();
  ASSERT_TRUE(farm_->running());
  farm_->trustForClient();
  service_ = std::make_unique<TestFarmService>(*farm_);
  udm_ = std::make_unique<TestFarmUdm>(*farm_);
  files_ = std::make_unique<TempDir>();
  // The manage check asks the sync port: this farm's.
  hlvSettingOverride(HLV_SETTING_PORT_UDM_SYNC, std::to_string(farm_->port()).c_str());
  zqvCloudUdmDeliverySet(0, udmStubUpload, udmStubDownload);
}

void UdmTest::TearDown() {
  // Cancelling is part of the polled condition because records may still move from staging to the
  // main lists. It happens while the farm is up, since cancels are reported to it, and before the
  // fixture is destroyed, since records hold it as their callback argument.
  EXPECT_TRUE(waitUntil([] {
    cancelEverything();
    return nothingLeft();
  })) << "records left on the lists";
  zqvCloudUdmDeliveryReset();
  zqvCloudUdmSetSyncJobRegister(nullptr);
  kxdFail(0);
  // The farm goes before the two objects that were constructed from it, so their destructors must
  // not use it.
  farm_.reset();
  service_.reset();
  udm_.reset();
  hlvSettingOverride(HLV_SETTING_PORT_UDM_SYNC, nullptr);
  hlvSettingOverride(HLV_SETTING_TLS_CA_FILE, nullptr);
}

// The fixture is the callback argument, and 7 and "upload text" come back in CallbackSeen. A
// download passes 9 and a null text, which is stored as an empty string, so a test can tell the
// two apart.
ZQV_CLOUD_STATUS UdmTest::upload(const std::string& source, uint32_t options, const char* userId1,
                                 uint32_t priority) {
  return zqvCloudUdmClientTransfer(host(), port(), ZQV_UDM_UPLOAD, 1, priority, userId1, "job-t", nullptr,
                                   "studio-1", "artist", "lease-1", source.c_str(), "\\\\farm\\in",
                                   recordCallback, this, 7, "upload text", options);
}

ZQV_CLOUD_STATUS UdmTest::download(const std::string& source, const std::string& target, uint32_t options,
                                   const char* userId1) {
  return zqvCloudUdmClientTransfer(host(), port(), ZQV_UDM_DOWNLOAD, 2, 5, userId1, "job-t", nullptr,
                                   "studio-1", "artist", "lease-1", source.c_str(), target.c_str(),
                                   recordCallback, this, 9, nullptr, options);
}

std::string UdmTest::uidOf(const std::string& source) {
  // Looked for where a record goes next: it joins its main list before it
  // leaves the staging list, and calls back before it leaves the main list,
  // so one that moves on between two looks is found by the later one.
  for (uint32_t direction : {ZQV_UDM_UPLOAD, ZQV_UDM_DOWNLOAD})
    for (HLV_LIST* list : {_zqvCloudUdmStagingList(direction), _zqvCloudUdmList(direction)}) {
      std::string uid;
      // The UID is copied out inside the callback, so no pointer to a listed record is kept.
      // Uploads are searched before downloads, and the first match wins.
      if (udmWithListed(list, UDM_TRANSFER_SOURCE_PATH, source.c_str(),
                        [&](HLV_CONTAINER* record) { uid = udmText(record, UDM_TRANSFER_UID); }))
        return uid;
    }
  // This map is not emptied between tests. A source path used again in a later test can bring back
  // the older UID, so an empty result means "never queued" only for a path that is new to the
  // process.
  std::lock_guard<std::mutex> lock(calledBack().mutex);
  auto found = calledBack().uidBySource.find(source);
  return found == calledBack().uidBySource.end() ? "" : found->second;
}

HLV_CONTAINER* UdmTest::recordOf(const std::string& uid) {
  return uid.empty() ? nullptr : zqvCloudUdmClientGetTransfer(UDM_TRANSFER_UID, uid.c_str());
}

uint32_t UdmTest::stateOf(const std::string& uid) {
  HLV_CONTAINER* record = recordOf(uid);
  // UINT32_MAX stands for "no record". The state comes from a copy, so it may already be out of
  // date when the caller looks at it.
  uint32_t state = record ? udmState(record) : UINT32_MAX;
  if (record) hlvContainerFree(record);
  return state;
}

bool UdmTest::listed(const std::string& uid) {
  HLV_CONTAINER* record = recordOf(uid);
  if (record) hlvContainerFree(record);
  return record != nullptr;
}

void UdmTest::recordCallback(HLV_CONTAINER* record, void* argument, uint32_t userValue, const char* text) {
  {
    // The scope ends this lock before the fixture's mutex is taken. The two are never held
    // together here, so they need no fixed order.
    std::lock_guard<std::mutex> lock(calledBack().mutex);
    // Written while the record is still on its main list, which uidOf relies on to find it without
    // a gap. A second record with the same source path replaces the first one's UID.
    calledBack().uidBySource[udmText(record, UDM_TRANSFER_SOURCE_PATH)] = udmText(record, UDM_TRANSFER_UID);
  }
  auto* test = static_cast<UdmTest*>(argument);
  std::lock_guard<std::mutex> lock(test->mutex_);
  test->callbacks_.push_back({udmText(record, UDM_TRANSFER_UID), argument, userValue, text ? text : "",
                              udmState(record), udmText(record, UDM_TRANSFER_DELETION_REASON),
                              hlvTickMs64()});
}

std::vector<CallbackSeen> UdmTest::callbacks() {
  // Returns a copy made under the lock, so the caller can walk it while further callbacks arrive.
  std::lock_guard<std::mutex> lock(mutex_);
  return callbacks_;
}

size_t UdmTest::callbacksOf(const std::string& uid) {
  size_t count = 0;
  for (const CallbackSeen& seen : callbacks()) count += seen.uid == uid;
  return count;
}

std::string UdmTest::file(const std::string& name, const std::string& bytes) {
  std::string path = files_->file(name);
  // The name may contain subfolders, so the parent is created as well.
  fs::create_directories(fs::path(path).parent_path());
  EXPECT_TRUE(writeTestFile(path, bytes));
  return path;
}

std::string UdmTest::folder(const std::string& name) {
  std::string path = files_->file(name);
  fs::create_directories(path);
  return path;
}

// ---------------------------------------------------------------------------
// Delivery stubs

void udmStubUpload(HLV_CONTAINER* record) {
  std::string uid = udmText(record, UDM_TRANSFER_UID);
  // The hash turns the UID into a file name made of digits only, whatever characters the UID
  // holds. A repeated delivery of the same UID overwrites its earlier copy.
  std::string copy = g_env.base + "/uploaded/" + std::to_string(std::hash<std::string>{}(uid));
  bool copied = copyFile(udmText(record, UDM_TRANSFER_TRANSFER_FILE), copy);
  {
    // The copy is entered before the state changes below, so a test that sees the upload complete
    // can already ask for it.
    std::lock_guard<std::mutex> lock(stubFiles().mutex);
    if (copied) stubFiles().uploaded[uid] = copy;
  }
  hlvContainerSetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED,
                        hlvContainerGetUint64(record, UDM_TRANSFER_TRANSFER_SIZE));
  hlvContainerSet(record, UDM_TRANSFER_LAST_STATUS, 1u);
  udmSetState(record, copied ? ZQV_UDM_STATE_COMPLETE : ZQV_UDM_STATE_ERROR);
  // Both stubs clear the grant as their last step, after the final state has been set.
  udmClear(record, ZQV_UDM_FLAG_GRANTED);
}

void udmStubDownload(HLV_CONTAINER* record) {
  std::string source = udmText(record, UDM_TRANSFER_SOURCE_PATH);
  std::string served;
  {
    // Only the path is read under the lock; the file copy below runs without it, so a large file
    // does not hold up other deliveries.
    std::lock_guard<std::mutex> lock(stubFiles().mutex);
    auto found = stubFiles().served.find(source);
    if (found != stubFiles().served.end()) served = found->second;
  }
  // Written under the name of the farm's file.
  std::string local = udmText(record, UDM_TRANSFER_TARGET_PATH) + "/" + udmLastComponent(served);
  fs::create_directories(udmText(record, UDM_TRANSFER_TARGET_PATH));
  // A source for which no test has served a file ends in the error state, just like a failed copy.
  if (served.empty() || !copyFile(served, local)) {
    udmSetState(record, ZQV_UDM_STATE_ERROR);
    udmClear(record, ZQV_UDM_FLAG_GRANTED);
    return;
  }
  hlvContainerSet(record, UDM_TRANSFER_TRANSFER_FILE, local.c_str());
  hlvContainerSetUint64(record, UDM_TRANSFER_BYTES_TRANSFERRED, fs::file_size(local));
  // State and flag are set before the record is queued, because unpacking may pick it up at once
  // and must find both in place.
  udmSetState(record, ZQV_UDM_STATE_DECOMPRESS_WAIT);
  udmSet(record, ZQV_UDM_FLAG_PACK_WAIT);
  zqvCloudUdmQueueDecompress(record);
  udmClear(record, ZQV_UDM_FLAG_GRANTED);
}

void udmServeFile(const std::string& sourcePath, const std::string& localFile) {
  std::lock_guard<std::mutex> lock(stubFiles().mutex);
  stubFiles().served[sourcePath] = localFile;
}

std::string udmUploadedCopy(const std::string& uid) {
  std::lock_guard<std::mutex> lock(stubFiles().mutex);
  auto found = stubFiles().uploaded.find(uid);
  return found == stubFiles().uploaded.end() ? "" : found->second;
}

std::vector<std::string> kxdCalls() {
  std::vector<std::string> lines;
  // Reads the whole file again on each call. Nothing here empties it, so lines from earlier tests
  // stay in and a test should compare with the count it started from.
  std::istringstream in(readTestFile(g_env.configFolder + "/kxd.calls"));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void kxdFail(int exitCode) {
  // The marker lies next to kxd and holds the exit code as text: kxdFail(3) writes "3". Zero
  // removes it, and removing a marker that is not there is no error, so TearDown can do so every
  // time.
  std::string marker = g_env.configFolder + "/kxd.fail";
  if (exitCode)
    writeTestFile(marker, std::to_string(exitCode));
  else
    fs::remove(marker);
}
