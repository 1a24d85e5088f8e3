// Job submission (250) against the test farm, test jobs, random files and
// the sync-list check.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cloudapi/apps/app_render.h"
#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/handoffs.h"
#include "cloudapi/core/job_profiles.h"
#include "cloudapi/core/op_client.h"
#include "cloudapi/core/submit_job.h"
#include "cloudapi/core/submitted_jobs.h"
#include "cloudapi/core/test_job.h"
#include "cloudapi/watch/job_queue_watch.h"
#include "cloudapi/watch/watch_record.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/core/store.h"
#include "halvex/core/strings.h"
#include "halvex/core/strlist.h"
#include "halvex/core/utf.h"
#include "halvex/files/paths.h"
#include "halvex/util/json/json.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/cloudapi/core/cloud_test_env.h"
#include "tests/support/test_env.h"
#include "tests/support/wait.h"

namespace fs = std::filesystem;

namespace {

// An absent field reads as "<unset>", so a test can tell it from a field set to an empty string,
// and no null pointer ever reaches a std::string.
std::string textOf(HLV_CONTAINER* c, HLV_CONTAINER_OID oid) {
  const char* text = hlvContainerInternalGetStr(c, oid);
  return text ? text : "<unset>";
}

// std::unique_ptr calls its deleter for non-null pointers only, so a Record may hold null, as
// lastSubmission returns when nothing was sent.
struct Freed {
  void operator()(HLV_CONTAINER* c) const { hlvContainerFree(c); }
};
using Record = std::unique_ptr<HLV_CONTAINER, Freed>;

// Takes every answer off the upload list.
std::vector<Record> drainUploads() {
  std::vector<Record> answers;
  // Popping hands the container over to the caller: each one is wrapped in a Record at once and
  // freed with the vector. A null pop ends the loop, so an empty list gives an empty vector.
  while (auto* answer = static_cast<HLV_CONTAINER*>(hlvListPopHead(zqvCloudUploadList())))
    answers.emplace_back(answer);
  return answers;
}

// The text is the prefix followed by count characters of the set.
bool matches(const std::string& text, const std::string& prefix, size_t count, const char* set) {
  // The length is compared first, so the later search starts inside the text or at its end.
  // "shot_07" with prefix "shot_" and count 2 has 5 + 2 = 7 characters, and only those from index
  // 5 on are checked against the set.
  return text.size() == prefix.size() + count && text.starts_with(prefix) &&
         text.find_first_not_of(set, prefix.size()) == std::string::npos;
}

// The job-transfer record of the farm's last submission.
Record lastSubmission(TestFarmService& service) {
  // The copy is made inside the callback, while the farm's state is at hand, and belongs to the
  // caller. Later submissions or the farm's end do not touch it. Without any submission the Record
  // is null.
  return Record(service.with([](TestFarmServiceState& s) {
    return s.submissions.empty() ? nullptr : _hlvContainerDup(s.submissions.back().get());
  }));
}

// The farm finishes every operation it gave out, and the client drops them,
// so that no record outlives its farm.
void finishOperations(TestFarmService& service) {
  // Marks each operation finished and takes the ids out as copies, so the wait below asks only the
  // client and no longer needs the farm's state.
  std::vector<std::string> ids = service.with([](TestFarmServiceState& s) {
    std::vector<std::string> all;
    for (auto& [id, op] : s.operations) {
      op.finished = true;
      all.push_back(id);
    }
    return all;
  });
  // The client drops finished operations in its own time, hence a wait and not a single look. With
  // no operations all_of is true at once and the wait ends immediately.
  EXPECT_TRUE(waitUntil([&] {
    return std::all_of(ids.begin(), ids.end(), [](const std::string& id) { return !zqvCloudOpClientFind(id.c_str()); });
  }));
}

// A watch record of its own for a test (records live as long as the
// process), made without its thread.
struct WatchRecord {
  // Held as a string of its own, because shown() looks the record up by this id long after the
  // constructor's argument may be gone.
  std::string cid;
  _CLOUD_DOWNLOAD_MANAGER_INFO* record;
  WatchRecord(const char* host, uint32_t port, const char* id)
      : cid(id), record(_zqvCloudDownloadManagerAdd(host, port, id, "artist", "lease-1")) {}
  uint32_t submissions() const { return record->submissions.load(); }
  // Counts the jobs on display by visiting them. This differs from submissions(), which also rises
  // when a QID already shown is sent again.
  size_t shown() const {
    size_t count = 0;
    zqvCloudWatchVisitDisplay(cid.c_str(), [&](HLV_CONTAINER*) { ++count; });
    return count;
  }
};

}  // namespace

// Gives each test an empty upload list and a small project on disk of two files, 300 and 45 bytes,
// one of them in a subfolder, so that a measured project size shows whether subfolders were
// counted.
class JobSubmission : public CloudFarmTest {
 protected:
  void SetUp() override {
    CloudFarmTest::SetUp();
    // The upload list is reached through a global function and not through the fixture, so entries
    // left by an earlier test would upset the exact counts checked here.
    drainUploads();
    fs::create_directories(folders_.file("project/sub"));
    writeTestFile(folders_.file("project/a.bin"), std::string(300, 'a'));
    writeTestFile(folders_.file("project/sub/b.bin"), std::string(45, 'b'));
  }
  void TearDown() override {
    // Has to come before the base class's TearDown, since it still needs the running farm to
    // report the operations as finished.
    finishOperations(service());
    CloudFarmTest::TearDown();
  }

  // Builds a job that passes all local checks: the project exists and the output folder is made
  // here. Tests then change single fields to reach one particular case. The default account is
  // studio-1, artist, lease-1.
  Record makeJob(const char* qid, const char* cid = "studio-1") {
    Record job(tarvelonContainerCloudJob());
    HLV_CONTAINER* j = job.get();
    hlvContainerSet(j, CLOUD_JOB_QID, qid);
    hlvContainerSet(j, CLOUD_JOB_CID, cid);
    hlvContainerSet(j, CLOUD_JOB_UID, "artist");
    hlvContainerSet(j, CLOUD_JOB_LID, "lease-1");
    hlvContainerSet(j, CLOUD_JOB_USER_NAME, "Artist");
    // The two # signs are a placeholder that submission replaces with two digits. The same text
    // stands twice in the render command, so a test can see that both places get the same id.
    hlvContainerSet(j, CLOUD_JOB_JOB_ID, "shot_##");
    hlvContainerSet(j, CLOUD_JOB_RENDER_COMMAND, "zqv --submit --jobId shot_## --x shot_##");
    // The literal adds two slashes and one backslash to the folder, so the path must be normalised
    // before it is sent; projectAsSent gives the form to expect.
    hlvContainerSet(j, CLOUD_JOB_USER_PROJECT_FOLDER, (folders_.file("project") + "//\\").c_str());
    hlvContainerSet(j, CLOUD_JOB_USER_OUTPUT_DIR, folders_.file("out").c_str());
    fs::create_directories(folders_.file("out"));
    return job;
  }

  size_t farmSubmissions() {
    return service().with([](TestFarmServiceState& s) { return s.submissions.size(); });
  }
  std::string projectAsSent() {
    CStore store;
    // The result becomes a std::string before the store is destroyed, so the normalised text need
    // not outlive it.
    return hlvPathNormalize(folders_.file("project").c_str(), &store);
  }

  TempDir folders_;
};

TEST_F(JobSubmission, ApprovalCompletesTheJobAndReachesTheUploadListAndTheWatchOnce) {
  // The watch keeps a record per CID for the life of the process: a CID per run.
  static int run = 0;
  // When the tests are repeated in one process, the first run uses studio-approval-1, the next
  // studio-approval-2, so the counts of 1 and 2 below start from a fresh record each time.
  const std::string cid = "studio-approval-" + std::to_string(++run);
  WatchRecord watch(host(), port(), cid.c_str());
  Record job = makeJob("QID-SUBMIT-1", cid.c_str());
  // The transfer record numbers its flags differently from the job: 24 here and 8 in the second
  // flag field are expected to arrive as 1 + 8 + 2048 = 2057, in which 16 does not appear.
  hlvContainerSet(job.get(), CLOUD_JOB_FLAGS, 16u | 8u);
  hlvContainerSet(job.get(), CLOUD_JOB_FLAGS2, 8u);
  // Read before the call, so the submit time can only be equal or later. The clock counts whole
  // seconds, so equality is the usual case.
  uint32_t before = hlvTimeSeconds();
  ASSERT_EQ(ZQV_CLOUD_STATUS_OK, zqvCloudAddJob(host(), port(), job.get()));

  std::string jobId = textOf(job.get(), CLOUD_JOB_JOB_ID);
  EXPECT_TRUE(matches(jobId, "shot_", 2, "0123456789")) << jobId;
  // jobId was read back from the job after the call, so this holds only if the id and both places
  // in the command were filled with the same digits.
  EXPECT_EQ("zqv --submit --jobId " + jobId + " --x " + jobId, textOf(job.get(), CLOUD_JOB_RENDER_COMMAND));
  EXPECT_EQ(projectAsSent(), textOf(job.get(), CLOUD_JOB_USER_PROJECT_FOLDER));
  // 300 bytes in a.bin plus 45 in sub/b.bin.
  EXPECT_EQ(345u, hlvContainerGetUint64(job.get(), CLOUD_JOB_PROJECT_FOLDER_SIZE));
  EXPECT_EQ(hlvSystemGetComputerName(), textOf(job.get(), CLOUD_JOB_SUBMIT_NODE));
  EXPECT_GE(hlvContainerInternalGetUint(job.get(), CLOUD_JOB_SUBMIT_TIME), before);
  EXPECT_EQ(0u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_CLIENT_TYPE));
  EXPECT_TRUE(hlvContainerIsFlagSet2(job.get(), CLOUD_JOB_FLAGS, 128)) << "client type 0";
  EXPECT_EQ(1u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_PLATFORM));
  std::string operation = textOf(job.get(), CLOUD_JOB_OPERATIONS_ID);
  // The id in the job must be one the farm itself gave out, not one made up by the client.
  EXPECT_TRUE(service().with([&](TestFarmServiceState& s) { return s.operations.count(operation) == 1; }));

  Record sent = lastSubmission(service());
  EXPECT_EQ(1u | 8u | 2048u, hlvContainerInternalGetUint(sent.get(), ZQV_JOB_TRANSFER_FLAGS));
  const std::pair<HLV_CONTAINER_OID, std::string> fields[] = {
      {ZQV_JOB_TRANSFER_QID, "QID-SUBMIT-1"}, {ZQV_JOB_TRANSFER_CID, cid},
      {ZQV_JOB_TRANSFER_UID, "artist"},       {ZQV_JOB_TRANSFER_LID, "lease-1"},
      {ZQV_JOB_TRANSFER_JOB_ID, jobId},       {ZQV_JOB_TRANSFER_PROJECT, projectAsSent()},
      {ZQV_JOB_TRANSFER_USER_NAME, "Artist"}, {ZQV_JOB_TRANSFER_OUTPUT, folders_.file("out")},
      {ZQV_JOB_TRANSFER_CUSTOMER, "<unset>"},
  };
  for (const auto& [oid, expected] : fields) EXPECT_EQ(expected, textOf(sent.get(), oid)) << std::hex << oid;
  // The job travels as a container inside the transfer record. It is read out into a Record of its
  // own and freed separately.
  Record sentJob(hlvContainerBinaryGetCon(sent.get(), ZQV_JOB_TRANSFER_JOB));
  // The job as sent already carries the operation id, so the operation has to be opened before the
  // transfer record is packed.
  EXPECT_EQ(operation, textOf(sentJob.get(), CLOUD_JOB_OPERATIONS_ID));

  std::vector<Record> uploads = drainUploads();
  // An approval queues exactly one entry. It adds the host and port to the transfer record, so the
  // entry alone tells where the upload goes, and its job already has the final id.
  ASSERT_EQ(1u, uploads.size());
  EXPECT_EQ(host(), textOf(uploads[0].get(), ZQV_JOB_TRANSFER_HOST));
  EXPECT_EQ(port(), hlvContainerInternalGetUint(uploads[0].get(), ZQV_JOB_TRANSFER_PORT));
  Record uploadJob(hlvContainerBinaryGetCon(uploads[0].get(), ZQV_JOB_TRANSFER_JOB));
  EXPECT_EQ(jobId, textOf(uploadJob.get(), CLOUD_JOB_JOB_ID));
  EXPECT_EQ(1u, hlvContainerInternalGetUint(uploadJob.get(), CLOUD_JOB_PLATFORM));

  EXPECT_EQ(1u, watch.submissions());
  EXPECT_EQ(1u, watch.shown());

  // The same QID again: sent, listed for upload and counted, not shown twice.
  ASSERT_EQ(ZQV_CLOUD_STATUS_OK, zqvCloudAddJob(host(), port(), job.get()));
  EXPECT_EQ(1u, drainUploads().size());
  EXPECT_EQ(2u, watch.submissions());
  EXPECT_EQ(1u, watch.shown());
}

TEST_F(JobSubmission, RefusalCancelsTheOperationAndLeavesNoTrace) {
  WatchRecord watch(host(), port(), "studio-submit-2");
  // Makes the farm turn the job down. The caller gets the farm's status, 75, back unchanged, and
  // the operation opened for the job is cancelled.
  service().with([](TestFarmServiceState& s) { s.submitStatus = 75; });
  Record job = makeJob("QID-REFUSED", "studio-submit-2");
  EXPECT_EQ(75u, zqvCloudAddJob(host(), port(), job.get()));
  std::string operation = textOf(job.get(), CLOUD_JOB_OPERATIONS_ID);
  EXPECT_TRUE(service().with([&](TestFarmServiceState& s) { return s.operations[operation].cancelled; }));
  EXPECT_TRUE(drainUploads().empty());
  EXPECT_EQ(0u, watch.submissions());
  EXPECT_EQ(0u, watch.shown());

  // An approval without a record is no answer: the operation stays open.
  farm().on(TARVELON_MSG_TYPE_CLOUD_ADD_JOB, [](const TestFarmRequest&) { return TestFarmReply::withStatus(1); });
  Record again = makeJob("QID-NO-ANSWER");
  // Status 1 alone does not count as approval: without the answer's container the call returns
  // NO_CONTAINER and nothing is queued for upload.
  EXPECT_EQ(ZQV_CLOUD_STATUS_NO_CONTAINER, zqvCloudAddJob(host(), port(), again.get()));
  operation = textOf(again.get(), CLOUD_JOB_OPERATIONS_ID);
  EXPECT_FALSE(service().with([&](TestFarmServiceState& s) { return s.operations[operation].cancelled; }));
  EXPECT_TRUE(drainUploads().empty());
}

TEST_F(JobSubmission, OutputFolderMustBeWritableUnlessTheJobSaysOtherwise) {
  // A regular file stands where the parent folder would be, so "plain/out" cannot be created by
  // any user, whatever the permissions.
  ASSERT_TRUE(writeTestFile(folders_.file("plain"), "x"));
  const std::string unwritable = folders_.file("plain/out");
  struct Case {
    uint32_t flags;
    // Without flags the bad output folder stops the job; 2048 or 16777216, each by itself, lets
    // the same folder through.
    ZQV_CLOUD_STATUS expected;
  } cases[] = {{0, ZQV_CLOUD_STATUS_OUTPUT_DIR_CANT_WRITE}, {2048, ZQV_CLOUD_STATUS_OK}, {16777216, ZQV_CLOUD_STATUS_OK}};
  for (const Case& c : cases) {
    Record job = makeJob("QID-OUTPUT");
    hlvContainerSet(job.get(), CLOUD_JOB_USER_OUTPUT_DIR, unwritable.c_str());
    hlvContainerSet(job.get(), CLOUD_JOB_FLAGS, c.flags);
    // The cases share one farm, so each compares with the count just before its own call: the
    // refused case leaves it as it was, the two others add one each.
    size_t sentBefore = farmSubmissions();
    EXPECT_EQ(c.expected, zqvCloudAddJob(host(), port(), job.get())) << c.flags;
    bool sent = c.expected == ZQV_CLOUD_STATUS_OK;
    EXPECT_EQ(sentBefore + (sent ? 1 : 0), farmSubmissions()) << c.flags;
    // The folder check comes before the operation is opened, so a job refused here has no
    // operation id and leaves nothing to cancel.
    EXPECT_EQ(sent, hlvContainerIsSet(job.get(), CLOUD_JOB_OPERATIONS_ID) == 1) << "no operation without a send";
  }
  // Clears the entries queued by the two approved cases.
  drainUploads();
  // The temporary job lives until the end of the full statement, so its raw pointer stays valid
  // throughout the call.
  EXPECT_EQ(ZQV_CLOUD_STATUS_NO_CONNECTION, zqvCloudAddJob(nullptr, port(), makeJob("QID-X").get()));
  // With a null first argument the SSL call returns plain 0, whereas the call above returns
  // NO_CONNECTION.
  EXPECT_EQ(0u, zqvCloudAddJobSSL(nullptr, makeJob("QID-X").get()));
}

// A project synced on the farm names the farm's paths: no local folder is
// checked, measured or made, and the farm has nothing to upload.
TEST_F(JobSubmission, AServerProjectJobMakesNoLocalFolderAndUploadsNothing) {
  Record job = makeJob("QID-SERVER-PROJECT");
  // The path lies inside the test's own writable folder, so a client that tried to create it would
  // succeed, and the check for "farm" below would notice.
  const std::string farmOutput = folders_.file("farm/renders/out");
  hlvContainerSet(job.get(), CLOUD_JOB_USER_PROJECT_FOLDER, "my project");
  hlvContainerSet(job.get(), CLOUD_JOB_USER_OUTPUT_DIR, farmOutput.c_str());
  hlvContainerSet(job.get(), CLOUD_JOB_VIDEO_OUTPUT_DIR, folders_.file("farm/video").c_str());
  // This bit in the second flag field marks the project as the farm's. The end of the test sets it
  // on a refused job to show that it alone makes the difference.
  hlvContainerSet(job.get(), CLOUD_JOB_FLAGS2, 0x20000000u);
  ASSERT_EQ(ZQV_CLOUD_STATUS_OK, zqvCloudAddJob(host(), port(), job.get()));
  EXPECT_FALSE(fs::exists(folders_.file("farm")));
  EXPECT_EQ(0u, hlvContainerGetUint64(job.get(), CLOUD_JOB_PROJECT_FOLDER_SIZE)) << "not read as ./my project";
  Record sent = lastSubmission(service());
  EXPECT_EQ("my project", textOf(sent.get(), ZQV_JOB_TRANSFER_PROJECT));
  std::vector<Record> uploads = drainUploads();
  ASSERT_EQ(1u, uploads.size());
  // The entry is still queued, as for every approved job; the flag 0x100 tells whoever takes it
  // off the list that there are no files to send.
  EXPECT_TRUE(hlvContainerIsFlagSet2(uploads[0].get(), ZQV_JOB_TRANSFER_FLAGS, 0x100)) << "nothing to upload";
  EXPECT_EQ("", zqvCloudSubmittedJobOutputFolder("QID-SERVER-PROJECT")) << "the farm's output is no folder here";
  // Looks for the farm's path anywhere in each folder, so the video folder below "farm" is covered
  // as well as the output.
  for (const std::string& folder : zqvCloudSubmittedJobFolders("", ""))
    EXPECT_EQ(std::string::npos, folder.find(folders_.file("farm"))) << folder;

  // The same folders without the mark are this computer's: refused unmade.
  Record local = makeJob("QID-LOCAL-PROJECT");
  ASSERT_TRUE(writeTestFile(folders_.file("plain"), "x"));
  hlvContainerSet(local.get(), CLOUD_JOB_USER_OUTPUT_DIR, folders_.file("plain/out").c_str());
  EXPECT_EQ(ZQV_CLOUD_STATUS_OUTPUT_DIR_CANT_WRITE, zqvCloudAddJob(host(), port(), local.get()));
  // The very record refused above passes once it is marked, although its output path still cannot
  // be created.
  hlvContainerSet(local.get(), CLOUD_JOB_FLAGS2, 0x20000000u);
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, zqvCloudAddJob(host(), port(), local.get()));
  drainUploads();
}

TEST_F(JobSubmission, AJobForAnotherCustomerTakesTheAccountTheAnswerNames) {
  WatchRecord watch(host(), port(), "studio-submit-3");
  Record job = makeJob("QID-CUSTOMER", "studio-submit-3");
  // Flag 512 together with the customer's name asks for a job in another account. On the wire it
  // becomes 32, and the exact comparison below also rules out any other transfer flag.
  hlvContainerSet(job.get(), CLOUD_JOB_FLAGS, 512u);
  hlvContainerSet(job.get(), CLOUD_JOB_IMPERSONATED_CUSTOMER, "Customer Studio");
  ASSERT_EQ(ZQV_CLOUD_STATUS_OK, zqvCloudAddJob(host(), port(), job.get()));
  Record sent = lastSubmission(service());
  EXPECT_EQ(32u, hlvContainerInternalGetUint(sent.get(), ZQV_JOB_TRANSFER_FLAGS));
  EXPECT_EQ("Customer Studio", textOf(sent.get(), ZQV_JOB_TRANSFER_CUSTOMER));
  // makeJob wrote the submitter's own account; after approval the id, user, lease and user name in
  // the job are the ones from the farm's answer.
  EXPECT_EQ("customer-1", textOf(job.get(), CLOUD_JOB_CID));
  EXPECT_EQ("customer-artist", textOf(job.get(), CLOUD_JOB_UID));
  EXPECT_EQ("customer-lease", textOf(job.get(), CLOUD_JOB_LID));
  EXPECT_EQ("Customer User", textOf(job.get(), CLOUD_JOB_USER_NAME));
  // The job now names customer-1, but the watch was made for studio-submit-3, so the display must
  // go by the account the job had before the answer replaced it.
  EXPECT_EQ(1u, watch.shown()) << "the submitting studio's watch shows it";
  drainUploads();
}

TEST_F(JobSubmission, AProfileJobReplacesItsEntryInTheCachedProfile) {
  // Gives the farm a profile with two jobs, prof_job first and other_job second. That order
  // matters for the last check of the test.
  service().with([](TestFarmServiceState& s) {
    HLV_CONTAINER* holder = tarvelonContainerJobProfileRequest();
    HLV_CONTAINER* old = tarvelonContainerCloudJob();
    hlvContainerSet(old, CLOUD_JOB_JOB_ID, "prof_job");
    hlvContainerSet(old, CLOUD_JOB_SHOT_NAME, "old");
    HLV_CONTAINER* other = tarvelonContainerCloudJob();
    hlvContainerSet(other, CLOUD_JOB_JOB_ID, "other_job");
    HLV_LIST* table = hlvContainerListCreate();
    hlvListAdd(table, old);
    hlvListAdd(table, other);
    // The table is stored in the holder before the list is destroyed; the holder does not use the
    // list afterwards.
    hlvContainerBinaryTableSet(holder, 0x60005, table);
    hlvContainerListDestroy(table);
    s.profiles["studio-1|project-submit"] = testFarmRecord(holder);
  });
  // Reading the profile first brings it into the cache, which the submission then has to update.
  Record cached(zqvCloudJobProfileGet(host(), port(), "studio-1", "artist", "project-submit", 0));
  ASSERT_NE(nullptr, cached);

  Record job = makeJob("QID-PROFILE");
  hlvContainerSet(job.get(), CLOUD_JOB_JOB_ID, "prof_job");
  hlvContainerSet(job.get(), CLOUD_JOB_SHOT_NAME, "new");
  // Flag 4 and the project name together tie the job to the cached profile, and its job id picks
  // the entry to replace.
  hlvContainerSet(job.get(), CLOUD_JOB_FLAGS2, 4u);
  hlvContainerSet(job.get(), CLOUD_JOB_USER_PROFILE_PROJECT_NAME, "project-submit");
  ASSERT_EQ(ZQV_CLOUD_STATUS_OK, zqvCloudAddJob(host(), port(), job.get()));
  drainUploads();

  Record after(zqvCloudJobProfileGet(host(), port(), "studio-1", "artist", "project-submit", 0));
  HLV_LIST* table = hlvContainerBinaryTableGet(after.get(), 0x60005);
  ASSERT_NE(nullptr, table);
  std::vector<std::string> entries;
  // A null cursor starts at the head; hlvListNext moves it on and returns null after the last
  // entry.
  HLV_LIST_POS cursor = nullptr;
  while (auto* entry = static_cast<HLV_CONTAINER*>(hlvListNext(table, &cursor)))
    entries.push_back(textOf(entry, CLOUD_JOB_JOB_ID) + "/" + textOf(entry, CLOUD_JOB_SHOT_NAME));
  hlvContainerListDestroy(table);
  // The old entry is removed and the new one added at the end: prof_job was first and is now last,
  // while other_job stays untouched.
  EXPECT_EQ((std::vector<std::string>{"other_job/<unset>", "prof_job/new"}), entries);
}

// Needs no project of its own, unlike JobSubmission, because submitting a test job generates one.
// The checks compare the folders before and after the call.
class TestJobs : public CloudFarmTest {
 protected:
  void SetUp() override {
    CloudFarmTest::SetUp();
    drainUploads();
  }
  void TearDown() override {
    finishOperations(service());
    CloudFarmTest::TearDown();
  }
  std::string testFolder() { return zqvCloudTempPath() + "//testjobs"; }
  // A folder that does not exist yet gives an empty set, so a snapshot can be taken before the
  // first test job has run.
  std::set<std::string> generatedFolders() {
    std::set<std::string> names;
    if (fs::exists(testFolder()))
      for (const auto& entry : fs::directory_iterator(testFolder())) names.insert(entry.path().filename());
    return names;
  }
};

TEST_F(TestJobs, BuildsItsProjectAndSubmitsAVerificationJob) {
  // Frames 5 to 8 become "5-8 (step=1)", and both preflight frames, 5 and 7, lie within that
  // range, so they are kept.
  hlvSafeJsonMap options;
  options.loadJson(R"({"startFrame": 5, "endFrame": 8, "numFiles": 6, "maxFileSize": 2000,
                       "preflight": "5,7", "noArchive": true, "deliveryMethod": 3})");
  std::set<std::string> before = generatedFolders();
  ASSERT_EQ(ZQV_CLOUD_STATUS_OK,
            zqvCloudSubmitTestJob(host(), port(), "Studio", "studio-1", "lease-1", "artist", "Artist", 50, &options));

  Record sent = lastSubmission(service());
  Record job(hlvContainerBinaryGetCon(sent.get(), ZQV_JOB_TRANSFER_JOB));
  ASSERT_NE(nullptr, job);
  // On success the call writes the new qid and job id back into the caller's options, where they
  // must match the job that was sent.
  EXPECT_EQ(options.getString("qid"), textOf(job.get(), CLOUD_JOB_QID));
  EXPECT_EQ(options.getString("jobId"), textOf(job.get(), CLOUD_JOB_JOB_ID));
  EXPECT_TRUE(matches(options.getString("jobId"), "zqv_", 20, "0123456789abcdef")) << options.getString("jobId");
  EXPECT_EQ(9u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_TEMPLATE_ID));
  EXPECT_EQ("5-8 (step=1)", textOf(job.get(), CLOUD_JOB_FRAMES));
  EXPECT_EQ(3u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_DELIVERY_METHOD));
  EXPECT_EQ(50u, hlvContainerInternalGetUint(job.get(), CLOUD_JOB_PRIORITY));
  EXPECT_EQ("5,7", textOf(job.get(), CLOUD_JOB_PRE_FLIGHT_FRAMES));
  // Flag 4 goes with accepted preflight frames; the refused job further down has none and must not
  // carry it.
  EXPECT_TRUE(hlvContainerIsFlagSet2(job.get(), CLOUD_JOB_FLAGS, 4));
  for (uint32_t bit : {1024u, 65536u, 131072u}) EXPECT_TRUE(hlvContainerIsFlagSet2(job.get(), CLOUD_JOB_FLAGS4, bit)) << bit;
  for (uint32_t bit : {16u, 4194304u, 268435456u}) EXPECT_TRUE(hlvContainerIsFlagSet2(job.get(), CLOUD_JOB_FLAGS3, bit)) << bit;

  CStore store;
  // The command is built again from the job as received, so this fails if a field the command
  // depends on changed after the command was written.
  const char* command = zqvCloudAppRenderCommand(job.get(), &store);
  ASSERT_NE(nullptr, command);
  EXPECT_EQ(command, textOf(job.get(), CLOUD_JOB_RENDER_COMMAND));
  EXPECT_NE(std::string::npos, std::string(command).find("--procTime 1 --procMax 1 --sampleSize 1 --randomExitCode 0"));

  // The project on disk and its sync list agree.
  std::string project;
  // The new project folder is found by its name's beginning and by its absence from the earlier
  // snapshot, since folders of other runs may lie beside it.
  for (const std::string& name : generatedFolders())
    if (name.starts_with("zqv_test_in_") && !before.count(name))
      project = testFolder() + "/" + name;
  ASSERT_FALSE(project.empty());
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(project))
    if (entry.is_regular_file()) files.insert(entry.path().string());
  std::string scene = project + "/" + textOf(job.get(), CLOUD_JOB_SCENE_FILE);
  ASSERT_TRUE(fs::is_regular_file(scene)) << scene;
  // The scene file is checked against a range of its own, 100 to 10099 bytes, not against the
  // maxFileSize of 2000 given in the options.
  EXPECT_GE(fs::file_size(scene), 100u);
  EXPECT_LE(fs::file_size(scene), 10099u);
  const char16_t* list = hlvContainerBinaryGetWide(job.get(), CLOUD_JOB_SYNC_UPLOAD_LIST, &store);
  ASSERT_NE(nullptr, list);
  std::string listText = store.wideToNarrow(list);
  std::set<std::string> listed;
  // Only the part before the first comma is the path. A line without a comma is taken whole,
  // because substr accepts npos as its length. Splitting may leave an empty last piece, which is
  // skipped.
  for (const std::string& line : hlvSplit(listText.c_str(), "\n"))
    if (!line.empty()) listed.insert(fs::path(line.substr(0, line.find(','))).lexically_normal().string());
  std::set<std::string> normalised;
  // testFolder joins with a double slash; normalising both sides turns "a//testjobs/f" into
  // "a/testjobs/f", so that only real differences count.
  for (const std::string& f : files) normalised.insert(fs::path(f).lexically_normal().string());
  EXPECT_EQ(normalised, listed);
  EXPECT_EQ(1u, drainUploads().size());
}

TEST_F(TestJobs, ARefusedTestJobLeavesNoFoldersAndIgnoresPreflightOutOfRange) {
  service().with([](TestFarmServiceState& s) { s.submitStatus = 75; });
  hlvSafeJsonMap options;
  // Frame 99 lies outside 5 to 8. The whole preflight list is then dropped, the valid frame 5
  // included, and flag 4 stays clear.
  options.loadJson(R"({"startFrame": 5, "endFrame": 8, "numFiles": 3, "preflight": "5,99"})");
  std::set<std::string> before = generatedFolders();
  EXPECT_EQ(75u, zqvCloudSubmitTestJob(host(), port(), "Studio", "studio-1", "lease-1", "artist", "Artist", 1, &options));
  // The project is built before the farm is asked, so a refusal has to remove it again; equal
  // snapshots show that nothing was left behind.
  EXPECT_EQ(before, generatedFolders());
  // The options get their qid only from a job that was accepted.
  EXPECT_FALSE(options.contains("qid"));
  // The farm records the submission even when it refuses it, so the job can still be examined.
  Record sent = lastSubmission(service());
  Record job(hlvContainerBinaryGetCon(sent.get(), ZQV_JOB_TRANSFER_JOB));
  EXPECT_FALSE(hlvContainerIsFlagSet2(job.get(), CLOUD_JOB_FLAGS, 4));
  EXPECT_EQ("<unset>", textOf(job.get(), CLOUD_JOB_PRE_FLIGHT_FRAMES));
  EXPECT_EQ(ZQV_CLOUD_STATUS_NO_CONNECTION,
            zqvCloudSubmitTestJob(nullptr, port(), "Studio", "studio-1", "lease-1", "artist", "Artist", 1, nullptr));
}

TEST(RandomFiles, ASeedAlwaysGivesTheSameFilesWithinTheSizeRange) {
  TempDir first, second;
  // Seed 7, at most 5000 bytes per file, four files: random_file_0.bin to random_file_3.bin.
  zqvCloudWriteRandomFiles(first.path().c_str(), 7, 5000, 4);
  zqvCloudWriteRandomFiles(second.path().c_str(), 7, 5000, 4);
  for (int n = 0; n < 4; ++n) {
    std::string name = "random_file_" + std::to_string(n) + ".bin";
    std::string bytes = readTestFile(first.file(name));
    EXPECT_GE(bytes.size(), 100u);
    EXPECT_LE(bytes.size(), 5000u);
    EXPECT_EQ(bytes, readTestFile(second.file(name)));
  }
  EXPECT_FALSE(fs::exists(first.file("random_file_4.bin")));
  TempDir small;
  zqvCloudWriteRandomFiles(small.path().c_str(), 1, 50, 1);
  EXPECT_EQ(100u, readTestFile(small.file("random_file_0.bin")).size()) << "a maximum below 100 gives 100 bytes";
  // A maximum of 0 writes nothing at all, unlike 50 above, and neither does a count of 0. The
  // folder therefore still holds the single file from the first call.
  zqvCloudWriteRandomFiles(small.path().c_str(), 1, 0, 3);
  zqvCloudWriteRandomFiles(small.path().c_str(), 1, 500, 0);
  EXPECT_EQ(1, std::distance(fs::directory_iterator(small.path()), fs::directory_iterator()));
}

TEST(SyncListCheck, ProblemLinesAndTheUsableFlag) {
  TempDir folder;
  ASSERT_TRUE(writeTestFile(folder.file("ok, with comma.txt"), "x"));
  std::string okPath = folder.file("ok, with comma.txt");
  std::string missing = folder.file("missing.txt");
  // Four lines, of which three are checked: the comment line does not count, but the repeated
  // missing file does, although it is reported once.
  std::string list = folder.file("ok, with comma.txt") + "\n" + missing + ",sub\n#comment\n" + missing + "\n";
  // The sync list format splits at the first comma: the first line names "<folder>/ok".
  CStrList lines;
  // The stale line and the 99 show that the call clears the list and overwrites the counter
  // instead of adding to them.
  lines.add("stale line");
  uint64_t checked = 99;
  EXPECT_EQ(ZQV_CLOUD_STATUS_FILE_NOT_FOUND, zqvCloudCheckSyncList(list.c_str(), &lines, &checked, 0));
  EXPECT_EQ(3u, checked);
  ASSERT_EQ(2u, lines.count()) << "the duplicate adds no line";
  EXPECT_STREQ(("NOT_FOUND: " + folder.file("ok")).c_str(), lines.getAt(0));
  EXPECT_STREQ(("NOT_FOUND: " + missing).c_str(), lines.getAt(1));

  std::string good = folder.file("good.txt");
  ASSERT_TRUE(writeTestFile(good, "x"));
  std::string goodList = good + ",a\n" + missing + "\n";
  // With 1 as the last argument usable files are listed too, as "OK: " lines in the order of the
  // list. The call returns OK although missing.txt is not there.
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, zqvCloudCheckSyncList(goodList.c_str(), &lines, &checked, 1));
  ASSERT_EQ(2u, lines.count());
  EXPECT_STREQ(("OK: " + good).c_str(), lines.getAt(0));
  EXPECT_STREQ(("NOT_FOUND: " + missing).c_str(), lines.getAt(1));

  // A null list is valid and empty: the status is OK, and the lines and the counter of the
  // previous call are cleared.
  EXPECT_EQ(ZQV_CLOUD_STATUS_OK, zqvCloudCheckSyncList(nullptr, &lines, &checked, 0));
  EXPECT_EQ(0u, lines.count());
  EXPECT_EQ(0u, checked);
}

// The archives page finds a job's recorded output folder by its job id:
// within the account, and only while the jobs of that id agree on one.
TEST(SubmittedJobs, JobIdLookupKeepsToTheAccountAndToOneFolder) {
  struct Job {
    const char *qid, *cid, *kxd, *jobId, *output;
  };
  // shot_020 was sent to two different folders and so has no single answer; shot_030 was sent
  // twice to the same one and keeps it. shot_040 belongs to another account.
  const Job jobs[] = {
      {"QID-LOOKUP-A", "studio-1", "artist", "shot_010", "/out/a"},
      {"QID-LOOKUP-B", "studio-1", "artist", "shot_020", "/out/b"},
      {"QID-LOOKUP-C", "studio-1", "artist", "shot_020", "/out/c"},
      {"QID-LOOKUP-D", "studio-1", "artist", "shot_030", "/out/d"},
      {"QID-LOOKUP-E", "studio-1", "artist", "shot_030", "/out/d"},
      {"QID-LOOKUP-F", "studio-2", "other", "shot_040", "/out/f"},
  };
  for (const Job& job : jobs) {
    Record record(tarvelonContainerCloudJob());
    const std::pair<HLV_CONTAINER_OID, const char*> fields[] = {{CLOUD_JOB_QID, job.qid},
                                                                 {CLOUD_JOB_CID, job.cid},
                                                                 {CLOUD_JOB_UID, job.kxd},
                                                                 {CLOUD_JOB_JOB_ID, job.jobId},
                                                                 {CLOUD_JOB_USER_OUTPUT_DIR, job.output}};
    for (const auto& [oid, text] : fields) hlvContainerSet(record.get(), oid, text);
    // The container is freed at the end of each pass, so the lookups below rely on what was
    // recorded, not on the container.
    zqvCloudSubmittedJobRecord(record.get());
  }
  struct Case {
    const char *cid, *kxd, *jobId, *expected;
  };
  // SHOT_010 finds shot_010, so letter case does not matter. Customer and user must both match:
  // "someone" in studio-1 finds nothing. A QID is not accepted in place of a job id, and an empty
  // id matches no job.
  const Case cases[] = {
      {"studio-1", "artist", "shot_010", "/out/a"}, {"studio-1", "artist", "SHOT_010", "/out/a"},
      {"studio-1", "artist", "shot_020", ""},       {"studio-1", "artist", "shot_030", "/out/d"},
      {"studio-1", "artist", "shot_040", ""},       {"studio-2", "other", "shot_040", "/out/f"},
      {"studio-1", "someone", "shot_010", ""},      {"studio-1", "artist", "QID-LOOKUP-A", ""},
      {"studio-1", "artist", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, zqvCloudSubmittedJobOutputFolderByJobId(c.cid, c.kxd, c.jobId))
        << c.cid << " " << c.kxd << " " << c.jobId;
  // The records are kept outside the test, so they are removed here to keep these jobs out of
  // later lookups.
  _zqvCloudSubmittedJobsClear();
}
