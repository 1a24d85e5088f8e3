// The QUIC session of a sign-in against the QUIC test server: the connect
// and its user data, the answers to the server's requests, the operations
// it posts and the two dispatcher tasks.
#include <atomic>
#include <filesystem>
#include <future>

#include "cloudapi/core/work_dispatchers.h"
#include "cloudapi/sync/sync_client.h"
#include "cloudapi/watch/job_downloads.h"
#include "testfarm/quic/quic_cas_farm.h"
#include "tests/cloudapi/push/push_fixture.h"

namespace {

// The user data of every session sign-in the server saw.
std::vector<nlohmann::json> signIns(const QuicTestServer& server) {
  std::vector<nlohmann::json> out;
  // The parse throws on a payload that is no JSON, so a broken sign-in fails the test instead of
  // being skipped.
  for (const QuicTestMessage& message : server.messages())
    if (message.operation == HLV_MSQUIC_OP_CONNECTION_METADATA) out.push_back(nlohmann::json::parse(message.payload));
  return out;
}

}  // namespace

using QuicSession = PushTest;

// Connects twice under different tokens: first with the stored report in place, then with no way
// to read or make one. The second sign-in must leave out the traceInfo key altogether.
TEST_F(QuicSession, ConnectSendsTheTraceReportOnlyWhenOneCouldBeMade) {
  ASSERT_TRUE(connect("-traced"));
  std::string report = traceReportPath();
  std::remove(report.c_str());
  // A folder in the report's place: no report can be read or stored.
  ASSERT_EQ(mkdir(report.c_str(), 0700), 0);
  // With no program to run and a geo address that cannot be reached, a fresh report cannot be made
  // either. override() notes both settings, so TearDown sets them back.
  override(HLV_SETTING_PLATFORM_TRACEROUTE_PROGRAM, "/nonexistent/traceroute");
  override(HLV_SETTING_KIT_GEO_URL, "https://127.0.0.1:1/");
  ASSERT_TRUE(connect("-untraced"));

  std::vector<nlohmann::json> seen = signIns(*quic_);
  ASSERT_EQ(seen.size(), 2u);
  for (const auto& signIn : seen) {
    EXPECT_EQ(signIn["operation"], "sessionConnection");
    EXPECT_EQ(signIn["userData"]["isAppConnection"], true);
  }
  EXPECT_EQ(seen[0]["sessionToken"], sessionToken("-traced"));
  EXPECT_EQ(seen[0]["userData"]["traceInfo"]["trace_host"], "stored");
  EXPECT_FALSE(seen[1]["userData"].contains("traceInfo"));

  EXPECT_TRUE(zqvCloudQuicFindClient(sessionToken("-traced").c_str()));
  zqvCloudQuicDisconnect(sessionToken("-traced").c_str());
  EXPECT_FALSE(zqvCloudQuicFindClient(sessionToken("-traced").c_str()));
  EXPECT_EQ(zqvCloudQuicSessionHost(sessionToken("-traced")), "127.0.0.1") << "the host stays known";
  // Tokens reach the log as fingerprints only.
  ASSERT_EVENTUALLY(cloudLogText().find(zqvCloudTokenFingerprint(sessionToken("-traced"))) != std::string::npos);
  // Checked only after the fingerprint has arrived, as an empty log would pass here without
  // showing anything.
  EXPECT_EQ(cloudLogText().find(sessionToken("-traced")), std::string::npos);
}

// A request with code 582 leads to two messages: the reply on its own stream is the request with
// status 1 added, and a separate post of the same code follows with the analysis answer. For this
// echo, the post equals the request without the status.
TEST_F(QuicSession, ServerRequestsAreAcknowledgedAndAnalysisAnswersFollow) {
  ASSERT_TRUE(connect());
  nlohmann::json echo = {{"request", "echo"}, {"quicSessionToken", sessionToken()}, {"n", 7}};
  nlohmann::json ack = nlohmann::json::parse(exchange(HLV_MSQUIC_OP_GET_JSON, 582, echo.dump()));
  nlohmann::json expected = echo;
  expected["status"] = 1;
  EXPECT_EQ(ack, expected);
  ASSERT_EVENTUALLY(sent(HLV_MSQUIC_OP_POST_JSON, 582).size() == 1);
  EXPECT_EQ(sent(HLV_MSQUIC_OP_POST_JSON, 582)[0], echo);

  // Code 590 is answered with a status alone; comparing the whole object shows that nothing of the
  // request comes back.
  EXPECT_EQ(nlohmann::json::parse(exchange(HLV_MSQUIC_OP_GET_JSON, 590, echo.dump())),
            nlohmann::json({{"status", 123}}));
  EXPECT_EQ(exchange(HLV_MSQUIC_OP_BINARY, 7, "abc"), "client received: abc");
}

// Makes the same call with the session open and again after the disconnect. Only the second may
// reach the farm as a job images request.
TEST_F(QuicSession, OpenSessionLeavesTheImagesToTheServer) {
  TempDir output;
  auto readyJob = [&] {
    HLV_CONTAINER* job = watchJob("Q-DL", 11, 1, 0x1);
    hlvContainerSet(job, CLOUD_JOB_DELIVERY_METHOD, uint32_t{0});
    hlvContainerSet(job, CLOUD_JOB_USER_OUTPUT_DIR, output.path().c_str());
    return job;
  };
  const uint32_t images = 256;  // the job images request of the watch
  ASSERT_TRUE(connect());
  hlvContainerPtr job(readyJob());
  zqvCloudJobImagesDownload(record(), job.get());
  // The count is read without waiting. The zero means something because a request, when one is
  // made, reaches the farm before the call returns, as the count of 1 below requires.
  EXPECT_EQ(farm().receivedCount(images), 0u);
  zqvCloudQuicDisconnect(sessionToken().c_str());
  zqvCloudJobImagesDownload(record(), job.get());
  EXPECT_EQ(farm().receivedCount(images), 1u);
}

// Serves a slice of two small images and records the client's 596 requests. The handler appends to
// operations_ under mutex_, and operations() copies matches out under the same lock.
class SliceDownload : public PushTest {
 protected:
  void SetUp() override {
    PushTest::SetUp();
    quic_->setJsonHandler(596, [this](const nlohmann::json& request) -> std::optional<std::string> {
      std::lock_guard<std::mutex> lock(mutex_);
      operations_.push_back(request);
      // This transfer id has to come back in dirDownloadDone, which ties the end of a transfer to
      // its start.
      if (request.value("operation", "") == "dirDownload") return R"({"transferId":"T-1"})";
      return "{}";
    });
    for (const char* name : {"a.exr", "b.exr"}) {
      ASSERT_TRUE(writeTestFile(source_.file(name), std::string("pixels of ") + name));
      quic_->serveFile(std::string("farm/slice1/") + name, {source_.file(name)});
    }
    quic_->setFileList("farm/slice1", R"(["a.exr","b.exr"])");
    // Connects last, once the handler, the files and the list are in place, so the server can
    // answer whatever the session asks.
    ASSERT_TRUE(connect());
  }
  // The byteCount of 40 deliberately differs from the 30 bytes the two files hold, so a report
  // that merely repeats it can be told from a measured one.
  nlohmann::json request(const std::string& userPath, const std::string& token) {
    return {{"operation", "downloadSlice"}, {"quicSessionToken", token}, {"serverPath", "farm/slice1"},
            {"userPath", userPath},         {"qid", "Q1"},               {"id", "J1"},
            {"kxd", "artist"},              {"sliceIndex", 1},           {"fileCount", 2},
            {"byteCount", 40}};
  }
  std::vector<nlohmann::json> operations(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<nlohmann::json> out;
    for (const auto& operation : operations_)
      if (operation.value("operation", "") == name) out.push_back(operation);
    return out;
  }

  TempDir source_;
  std::mutex mutex_;
  std::vector<nlohmann::json> operations_;
};

TEST_F(SliceDownload, ImagesArriveAndTheServerHearsTheStatistics) {
  // Neither folder of this path exists yet, and the name holds a space: the client has to create
  // the folders and take the path as it stands.
  std::string target = downloads_.file("job/slice 1");
  post(596, request(target, sessionToken()));
  // The statistics are awaited before the files are read, as they mark the end of the download.
  ASSERT_EVENTUALLY(sent(HLV_MSQUIC_OP_POST_JSON, 269).size() == 1);
  EXPECT_EQ(readTestFile(target + "/a.exr"), "pixels of a.exr");
  EXPECT_EQ(readTestFile(target + "/b.exr"), "pixels of b.exr");
  nlohmann::json report = sent(HLV_MSQUIC_OP_POST_JSON, 269)[0];
  EXPECT_EQ(report["totalFiles"], 2);
  // Each file holds 15 bytes, "pixels of " with 10 and the name with 5, so two make 30.
  EXPECT_EQ(report["totalBytes"], 30);
  EXPECT_TRUE(report["seconds"].is_number_float());
  EXPECT_EQ(report["userPath"], target);

  ASSERT_EVENTUALLY(operations("dirDownloadDone").size() == 1);
  EXPECT_EQ(operations("dirDownloadDone")[0], nlohmann::json({{"operation", "dirDownloadDone"}, {"transferId", "T-1"}}));
  nlohmann::json asked = operations("dirDownload").at(0);
  // The whole object is compared, so the session token, userPath and serverPath of the pushed
  // request must not turn up in it.
  EXPECT_EQ(asked, nlohmann::json({{"operation", "dirDownload"}, {"qid", "Q1"}, {"id", "J1"}, {"kxd", "artist"},
                                   {"qfaTransport", 5}, {"qfaDataType", 2}, {"sliceIndex", 1}, {"fileCount", 2},
                                   {"byteCount", 40}}));
}

// Pushes three slices that must not be fetched: one outside the download roots, one that leaves
// them through a link, and one for a token without a session.
TEST_F(SliceDownload, OutsideFoldersAndUnknownSessionsGetNothing) {
  std::string outside = elsewhere_.file("stolen");
  std::filesystem::create_directories(downloads_.file("held"));
  // The link lies below downloads_ but leads to elsewhere_, so a comparison of the path text alone
  // would let it pass.
  std::filesystem::create_symlink(elsewhere_.path(), downloads_.file("held/link"));
  std::string throughLink = downloads_.file("held/link/slice");
  post(596, request(outside, sessionToken()));
  post(596, request(throughLink, sessionToken()));
  post(596, request(downloads_.file("unknown"), "no-such-token"));
  // Posts get no answer, so the log lines are the sign that each push was handled. Without these
  // waits the checks for absence could pass too early.
  ASSERT_EVENTUALLY(cloudLogText().find("'" + outside + "' refused") != std::string::npos);
  ASSERT_EVENTUALLY(cloudLogText().find("'" + throughLink + "' refused") != std::string::npos);
  ASSERT_EVENTUALLY(cloudLogText().find(zqvCloudTokenFingerprint("no-such-token")) != std::string::npos);
  EXPECT_TRUE(waitUntil([] {
    return zqvCloudSliceDownloadDispatcher().queued() == 0 && zqvCloudSliceDownloadDispatcher().active() == 0;
  }));
  EXPECT_TRUE(operations("dirDownload").empty());
  EXPECT_FALSE(std::filesystem::exists(outside));
  // This is where the second push would have landed had the link been followed.
  EXPECT_FALSE(std::filesystem::exists(elsewhere_.file("slice")));
  EXPECT_FALSE(std::filesystem::exists(downloads_.file("unknown")));
}

TEST_F(QuicSession, JobUpdatesAddUpdateAndCancelTheWatchedJob) {
  ASSERT_TRUE(connect());
  // Returns the job id shown for a QID, or an empty string when the display has no such job; the
  // check after the cancel relies on that.
  auto shown = [&](const char* qid) {
    std::string jobId;
    zqvCloudWatchVisitDisplay(cid(), [&](HLV_CONTAINER* job) {
      if (hlvContainerGetText(job, CLOUD_JOB_QID) == qid) jobId = hlvContainerGetText(job, CLOUD_JOB_JOB_ID);
    });
    return jobId;
  };
  nlohmann::json update = {{"operation", "jobUpdate"}, {"CID", cid()}, {"QID", "Q-PUSHED"},
                           {"JobId", "pushed job"},   {"__numitems__", 2}};
  post(596, update);
  ASSERT_EVENTUALLY(shown("Q-PUSHED") == "pushed job");
  EXPECT_NE(record()->jobs.find("Q-PUSHED"), nullptr) << "the watch owns the job it shows";

  update["JobId"] = "renamed job";
  post(596, update);
  ASSERT_EVENTUALLY(shown("Q-PUSHED") == "renamed job");
  // The second push has the same QID, so it must change the job in place: a count of 2 would mean
  // it was added again.
  EXPECT_EQ(record()->jobs.count(), 1u);
  EXPECT_EQ(record()->display.count(), 1u);

  // A cancel names the job by CID and QID alone and carries no JobId.
  post(596, {{"operation", "jobUpdate"}, {"CID", cid()}, {"QID", "Q-PUSHED"}, {"cancelJob", 1}});
  ASSERT_EVENTUALLY(record()->jobs.count() == 0);
  EXPECT_EQ(shown("Q-PUSHED"), "");
}

// A traceroute stand-in of one hop in the tools folder, no geo lookup.
class TracedSession : public QuicSession {
 protected:
  void SetUp() override {
    QuicSession::SetUp();
    std::string script = tools_.file("traceroute");
    ASSERT_TRUE(writeTestFile(script, "#!/bin/sh\necho 'traceroute to 127.0.0.1'\necho ' 1  127.0.0.1  0.1 ms'\n"));
    // The client starts the script as a program, so it needs the execute bits.
    chmod(script.c_str(), 0755);
    override(HLV_SETTING_PLATFORM_TRACEROUTE_PROGRAM, script);
    override(HLV_SETTING_KIT_GEO_URL, "https://127.0.0.1:1/");
    ASSERT_TRUE(connect());
  }
  TempDir tools_;
};

TEST_F(TracedSession, TraceRouteRequestIsAnsweredWithAFreshReport) {
  post(596, {{"operation", "traceRoute"}, {"sessionToken", sessionToken()}, {"asked", true}});
  ASSERT_EVENTUALLY(sent(HLV_MSQUIC_OP_POST_JSON, 603).size() == 1);
  nlohmann::json answer = sent(HLV_MSQUIC_OP_POST_JSON, 603)[0];
  // A field the client has no use for comes back in the answer; the next test uses this to tell
  // which request was answered.
  EXPECT_EQ(answer["asked"], true);
  ASSERT_TRUE(answer["traceInfo"].is_object());
  EXPECT_NE(answer["traceInfo"].value("trace_host", ""), "stored") << "traced afresh";
}

// A hostile farm's pushes: a token of the wrong type ends nothing, and
// work it pushes faster than it is done waits on a bounded queue, past
// which the farm hears busy.
TEST_F(TracedSession, PushedWorkIsBoundedAndWrongTypesEndNothing) {
  post(596, {{"operation", "traceRoute"}, {"sessionToken", 12345}});
  post(596, {{"operation", "jobUpdate"}, {"CID", 7}, {"QID", {{"nested", true}}}});
  post(596, {{"operation", "traceRoute"}, {"sessionToken", sessionToken()}, {"after", true}});
  // The number as a token gets no 603 answer, so the first one to arrive must carry the mark of
  // the third push.
  ASSERT_EVENTUALLY(sent(HLV_MSQUIC_OP_POST_JSON, 603).size() == 1);
  EXPECT_EQ(sent(HLV_MSQUIC_OP_POST_JSON, 603)[0]["after"], true);

  // Every worker held, then the queue filled.
  override(HLV_SETTING_CLOUDAPI_PUSH_QUEUE, "2");
  std::atomic<int> started{0};
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Released on every way out, so no worker is left waiting.
  struct Releaser {
    std::promise<void>* promise;
    ~Releaser() {
      if (promise) promise->set_value();
    }
  } releaser{&release};
  // Holds its own copy of the shared future, so several workers can wait on one release.
  auto blocker = [&started, released] {
    ++started;
    released.wait();
  };
  const int held = static_cast<int>(hlvSettingInt(HLV_SETTING_CLOUDAPI_PUSH_WORKERS));
  for (int i = 0; i < held; ++i) ASSERT_TRUE(zqvCloudPushWorkPost("test", blocker));
  // Each worker must have taken its blocker before the queue is filled; one still waiting there
  // would use up a place and spoil the count.
  ASSERT_EVENTUALLY(started.load() == held);
  // With a queue of 2, two posts are taken and the third is refused, so the loop ends at 2. The
  // limit of 8 only stops it if the bound fails.
  int queued = 0;
  while (queued < 8 && zqvCloudPushWorkPost("test", blocker)) ++queued;
  EXPECT_EQ(queued, 2) << "the queue holds two";
  nlohmann::json echo = {{"request", "echo"}, {"quicSessionToken", sessionToken()}};
  nlohmann::json busy = nlohmann::json::parse(exchange(HLV_MSQUIC_OP_GET_JSON, 582, echo.dump()));
  EXPECT_EQ(busy["status"], ZQV_CLOUD_STATUS_SERVER_TOO_BUSY_WARNING);
  release.set_value();
  // A promise can be fulfilled only once, and a second set_value in the destructor would throw, so
  // the guard is disarmed here.
  releaser.promise = nullptr;
  // The queued blockers must have run as well, which shows that the queue is empty again before
  // the next request.
  ASSERT_EVENTUALLY(started.load() == held + queued);
  override(HLV_SETTING_CLOUDAPI_PUSH_QUEUE, "16");
  nlohmann::json ack = nlohmann::json::parse(exchange(HLV_MSQUIC_OP_GET_JSON, 582, echo.dump()));
  EXPECT_EQ(ack["status"], 1);
}

TEST_F(QuicSession, UploadTasksReportTheirRun) {
  zqvCloudUdmSyncDbOpen(0);
  // Goes through the dispatcher's shared once flag, so handler 0 is not registered again by other
  // users of that flag.
  std::call_once(zqvCloudUploadQuicDispatcherOnce(),
                 [] { zqvCloudUploadQuicDispatcher().registerHandler(0, zqvCloudUploadQuicTaskHandler); });
  // Blocks until the task reports its end, so the fields can be read without further waiting.
  auto run = [](std::shared_ptr<CloudUploadQuicTask> task) {
    zqvCloudUploadQuicDispatcher().post(0, task);
    task->wait();
    return task;
  };
  // A task with neither client nor request must still finish, with zero counts; otherwise wait()
  // would not return.
  auto alone = run(std::make_shared<CloudUploadQuicTask>());
  EXPECT_TRUE(alone->done);
  EXPECT_EQ(alone->transferred, 0u);
  EXPECT_EQ(alone->usableEntries, 0u);

  QuicCasFarm cas(*quic_);
  TempDir project;
  ASSERT_TRUE(writeTestFile(project.file("scene.ma"), "scene"));
  auto task = std::make_shared<CloudUploadQuicTask>();
  task->client = connect();
  ASSERT_TRUE(task->client);
  // Each line of syncList is a file path, a comma and a folder. gone.ma is never created, so of
  // two entries one is usable and one is transferred.
  task->request = nlohmann::json({{"operation", "projectUpload"}, {"cid", cid()}, {"qid", "Q1"}, {"kxd", "artist"},
                                  {"jobId", "J1"}, {"serverPath", "/farm/p"}, {"casEnable", 1},
                                  {"syncList", project.file("scene.ma") + ",scenes\n" + project.file("gone.ma") +
                                                   ",scenes\n"}})
                      .dump();
  run(task);
  EXPECT_EQ(task->transferred, 1u);
  EXPECT_EQ(task->usableEntries, 1u);
  EXPECT_FALSE(task->cancelled);
}
