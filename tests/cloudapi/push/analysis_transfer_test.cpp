// Analysis-transfer requests against the loopback farm: uploads on each
// road, archive downloads, the queue refresh, the scene analysis with the
// stand-in interpreter, and the throttled progress reports.
#include <filesystem>

#include "cloudapi/push/analysis_transfer.h"
#include "cloudapi/sync/sync_client.h"
#include "halvex/container/container.h"
#include "testfarm/quic/quic_cas_farm.h"
#include "testfarm/sync/cas_receiver.h"
#include "tests/cloudapi/push/push_fixture.h"

class AnalysisTransfer : public PushTest {
 protected:
  void SetUp() override {
    PushTest::SetUp();
    zqvCloudUdmSyncDbOpen(0);
    cas_ = std::make_unique<TestFarmCasReceiver>(farm(), serverFolder_.path());
    farm().on(TARVELON_MSG_TYPE_CLOUD_ANALYSIS_OPERATION, [this](const TestFarmRequest& request) {
      hlvContainerPtr sent(request.container());
      const char* text = sent ? hlvContainerJsonGet(sent.get()) : nullptr;
      std::lock_guard<std::mutex> lock(mutex_);
      progress_.push_back(nlohmann::json::parse(text ? text : "null", nullptr, false));
      return TestFarmReply::withContainer(sent.get());
    });
  }
  // Runs the request as the server's host and port would have it.
  nlohmann::json handle(nlohmann::json request, std::string* text = nullptr) {
    std::string answer = zqvCloudAnalysisTransferHandler(host(), port(), request);
    if (text) *text = answer;
    return answer.empty() ? nlohmann::json() : nlohmann::json::parse(answer);
  }
  std::vector<nlohmann::json> progress() {
    std::lock_guard<std::mutex> lock(mutex_);
    return progress_;
  }
  std::string project(const std::string& name, const std::string& bytes) {
    std::string path = downloads_.file("project/" + name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    EXPECT_TRUE(writeTestFile(path, bytes));
    return path;
  }

  TempDir serverFolder_;
  std::unique_ptr<TestFarmCasReceiver> cas_;
  std::mutex mutex_;
  std::vector<nlohmann::json> progress_;
};

TEST_F(AnalysisTransfer, EchoUnknownAndMissingFields) {
  nlohmann::json echo = {{"request", "echo"}, {"v", 1}};
  EXPECT_EQ(handle(echo), echo);
  std::string text = "x";
  handle({{"request", "noSuchRequest"}}, &text);
  EXPECT_EQ(text, "");
  handle({{"norequest", 1}}, &text);
  EXPECT_EQ(text, "");

  nlohmann::json archive = handle({{"request", "archiveImageDownload"}, {"cid", "C"}, {"jobId", "J"},
                                   {"serverPathList", "a"}, {"outputDir", downloads_.file("out")}});
  EXPECT_EQ(archive["status"], false);
  EXPECT_EQ(archive["statusDesc"], "Missing fields: kxd,lid");

  nlohmann::json assets = {{"request", "analysisTransferAssets"}, {"syncList", "x"}};
  EXPECT_EQ(handle(assets), assets) << "without syncPath: answered unchanged";
}

// The farm's job records (the queue list, a pushed update) naming a folder
// as the job's output or project folder make no root of it: only what this
// client submitted counts.
TEST_F(AnalysisTransfer, ArchiveDownloadOnlyIntoTheAccountsFolders) {
  HLV_CONTAINER* farmsJob = watchJob("Q-FARM-NAMED", 9, 1);
  hlvContainerSet(farmsJob, CLOUD_JOB_USER_OUTPUT_DIR, elsewhere_.path().c_str());
  hlvContainerSet(farmsJob, CLOUD_JOB_USER_PROJECT_FOLDER, elsewhere_.path().c_str());
  ASSERT_TRUE(record()->jobs.append(farmsJob));
  nlohmann::json request = {{"request", "archiveImageDownload"}, {"cid", cid()}, {"kxd", "artist"},
                            {"lid", "lease-1"}, {"jobId", "J"}, {"serverPathList", "/farm/a.zip"}};
  request["outputDir"] = elsewhere_.file("archive");
  nlohmann::json refused = handle(request);
  EXPECT_EQ(refused["status"], false);
  EXPECT_FALSE(std::filesystem::exists(elsewhere_.file("archive")));

  request["outputDir"] = downloads_.file("archive");
  nlohmann::json queued = handle(request);
  EXPECT_TRUE(queued["status"].is_boolean());
  EXPECT_TRUE(queued["statusDesc"].is_string());
  EXPECT_TRUE(std::filesystem::is_directory(downloads_.file("archive")));
}

TEST_F(AnalysisTransfer, SceneUploadTakesOnlyTheAccountsFiles) {
  std::string scene = project("shot.ma", "scene bytes");
  nlohmann::json done = handle({{"request", "analysisTransferScene"}, {"userPath", scene},
                                {"serverPath", "analysis/shot.ma"}});
  EXPECT_EQ(done["status"], true);
  EXPECT_EQ(readTestFile(serverFolder_.file("analysis/shot.ma")), "scene bytes");

  ASSERT_TRUE(writeTestFile(elsewhere_.file("secret.ma"), "secret"));
  // A job record of the farm's naming that folder as its project changes nothing.
  HLV_CONTAINER* farmsJob = watchJob("Q-FARM-PROJECT", 9, 1);
  hlvContainerSet(farmsJob, CLOUD_JOB_USER_PROJECT_FOLDER, elsewhere_.path().c_str());
  ASSERT_TRUE(record()->jobs.append(farmsJob));
  nlohmann::json refused = handle({{"request", "analysisTransferScene"}, {"userPath", elsewhere_.file("secret.ma")},
                                   {"serverPath", "analysis/secret.ma"}});
  EXPECT_FALSE(refused.contains("status"));
  EXPECT_FALSE(std::filesystem::exists(serverFolder_.file("analysis/secret.ma")));
}

TEST_F(AnalysisTransfer, AssetsGoByTheRoadTheRequestChooses) {
  QuicCasFarm quicCas(*quic_);
  ASSERT_TRUE(connect());
  std::string texture = project("tex/wood.png", "wood");
  ASSERT_TRUE(writeTestFile(elsewhere_.file("private.png"), "private"));
  std::string list = texture + ",tex\n" + elsewhere_.file("private.png") + ",tex\n";
  struct Road {
    const char* name;
    int useQuic;
    int useCas;
    bool token;
  };
  for (const Road& road : {Road{"quic", 1, 0, true}, Road{"cas", 1, 1, false}, Road{"standard", 0, 0, true}}) {
    SCOPED_TRACE(road.name);
    nlohmann::json request = {{"request", "analysisTransferAssets"}, {"syncList", list},
                              {"syncPath", std::string("assets/") + road.name}, {"useQuic", road.useQuic},
                              {"useCas", road.useCas}, {"useQuicCas", 1}, {"cid", cid()},
                              {"analysisProfileKey", "AP-1"}, {"quicSessionToken", road.token ? sessionToken() : ""}};
    size_t quicUploads = quic_->uploads().size();
    size_t hydrates = cas_->requests("hydrate").size();
    nlohmann::json answer = handle(request);
    EXPECT_EQ(answer["status"], true);
    EXPECT_EQ(answer["numTransferred"], 1);
    EXPECT_EQ(answer["operation"], "analysysAssets");
    EXPECT_EQ(answer["qfaDataType"], 6);
    EXPECT_EQ(answer["server"], host());
    EXPECT_EQ(answer["portNo"], port());
    EXPECT_TRUE(answer["msgLogger"].is_string());
    EXPECT_FALSE(answer.contains("syncList"));
    std::string road_ = road.name;
    EXPECT_EQ(quic_->uploads().size() - quicUploads, road_ == "quic" ? 1u : 0u);
    EXPECT_EQ(cas_->requests("hydrate").size() - hydrates, road_ == "cas" ? 1u : 0u);
    if (road_ == "standard") {
      EXPECT_EQ(readTestFile(serverFolder_.file("assets/standard/tex/wood.png")), "wood");
    }
  }
  for (const QuicTestUpload& upload : quic_->uploads())
    EXPECT_EQ(upload.meta.serverPath.find("private"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(serverFolder_.file("assets/standard/tex/private.png")));
  // The CAS road reported its progress, the final report among them.
  ASSERT_FALSE(progress().empty());
  EXPECT_EQ(progress().back()["pctComplete"], 100);
  EXPECT_EQ(progress().back()["analysisProfileKey"], "AP-1");
}

TEST_F(AnalysisTransfer, ProgressIsThrottledButTheFinalReportAlwaysGoes) {
  ZQV_CLOUD_ANALYSIS_PROGRESS target{host(), port(), "AP-2"};
  override(HLV_SETTING_CLOUDAPI_ANALYSIS_PROGRESS_MS, "100000000");
  for (uint64_t done : {10, 1, 5, 10}) zqvCloudAnalysisUploadProgress(done, 10, &target);
  ASSERT_EQ(progress().size(), 2u);
  for (const auto& report : progress()) EXPECT_EQ(report["pctComplete"], 100);
  override(HLV_SETTING_CLOUDAPI_ANALYSIS_PROGRESS_MS, "0");
  zqvCloudAnalysisUploadProgress(4, 10, &target);
  ASSERT_EQ(progress().size(), 3u);
  EXPECT_EQ(progress()[2], nlohmann::json({{"operation", "analysisUploadProgress"}, {"analysisProfileKey", "AP-2"},
                                           {"pctComplete", 40}, {"currentBytes", 4}, {"totalBytes", 10},
                                           {"status", "Transferred 4 of 10 bytes"}}));
}

TEST_F(AnalysisTransfer, JobUpdatedRefreshesTheQueueWithoutAnswering) {
  // The watch's queue fetch (message 247).
  constexpr uint32_t kQueueList = 247;
  // A watch of no jobs has nothing to ask between full passes.
  ASSERT_TRUE(record()->jobs.append(watchJob("Q-WATCHED", 9, 1)));
  size_t before = farm().receivedCount(kQueueList);
  nlohmann::json request = {{"request", "jobUpdated"}, {"cid", cid()}, {"kxd", "artist"}};
  std::string answer = zqvCloudAnalysisTransferHandler(host(), port(), request);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(request["status"], true);
  EXPECT_EVENTUALLY(farm().receivedCount(kQueueList) > before);
}

class SceneAnalysis : public AnalysisTransfer {
 protected:
  void SetUp() override {
    AnalysisTransfer::SetUp();
    std::filesystem::create_directories(install_.file("bin"));
    std::filesystem::copy_file(VANTREL_TESTFARM_TOOLS "/mayapy", install_.file("bin/mayapy"));
    override(HLV_SETTING_ANALYSIS_MAYA_ROOTS, noInterpreter_.path() + ";" + install_.path() + "/");
    std::filesystem::create_directories(noInterpreter_.file("bin"));
    std::filesystem::copy_file(VANTREL_TESTFARM_TOOLS "/mayapy", noInterpreter_.file("bin/other"));
    ASSERT_TRUE(writeTestFile(scene_, "scene"));
  }
  nlohmann::json request(int templateId, const std::string& install) {
    return {{"request", "analyseScene"},  {"templateId", templateId},     {"appInstallPath", install},
            {"userPath", scene_},         {"analysisProfileKey", "AP-3"}, {"transferType", "fastx"},
            {"fastXStudioMount", "/st"},  {"fastXUserMount", "/us"},      {"fastXPlatform", "linux"},
            {"fastXRenderFarmServerPath", "/farm"}};
  }
  std::string script() const { return zqvCloudConfigPath() + "/plugins/maya/maya_analyzer.py"; }

  TempDir install_, noInterpreter_;  // both listed; the second without bin/mayapy
  std::string scene_ = downloads_.file("shot one.ma");
};

TEST_F(SceneAnalysis, ListedInstallationRunsTheAnalyserInItsWorkFolder) {
  nlohmann::json answer = handle(request(1, install_.path()));
  EXPECT_EQ(answer["status"], true);
  EXPECT_NE(answer["executionLog"].get<std::string>().find("Maya analyser: done"), std::string::npos);
  EXPECT_EQ(answer["create_log.txt"], "analysed " + scene_ + "\n");
  EXPECT_EQ(answer["maya_file_list.txt"], scene_ + "\n");
  nlohmann::json parameters = nlohmann::json::parse(answer["web_ui_data.json"].get<std::string>());
  EXPECT_EQ(parameters["analysisProfileKey"], "AP-3");
  EXPECT_EQ(parameters["fastXPlatform"], "linux");
  std::string command = answer["execCommand"];
  std::string interpreter = install_.path() + "/bin/mayapy";
  EXPECT_EQ(command.rfind("\"" + interpreter + "\" \"" + script() + "\" \"" + scene_ + "\" \"", 0), 0u) << command;

  std::string calls = readTestFile(install_.file("bin/mayapy.calls"));
  std::string work = zqvCloudTempPath() + "/";
  // [cwd][script][scene][work folder][parameters], the work folder twice.
  ASSERT_EQ(calls.rfind("[" + work, 0), 0u) << calls;
  std::string folder = calls.substr(1, calls.find(']') - 1);
  EXPECT_EQ(calls, "[" + folder + "][" + script() + "][" + scene_ + "][" + folder + "][" + folder +
                       "/jsonParams.json]\n");
}

TEST_F(SceneAnalysis, OtherTemplatesUnlistedFoldersAndControlCharactersRunNothing) {
  for (auto [templateId, install] : {std::pair{2, install_.path()}, std::pair{1, noInterpreter_.path()}, std::pair{1, install_.path() + "/../x"},
                                     std::pair{1, elsewhere_.path()}}) {
    nlohmann::json answer = handle(request(templateId, install));
    EXPECT_EQ(answer["status"], true);
    EXPECT_EQ(answer["execCommand"].get<std::string>().rfind("\"\" \"" + script() + "\"", 0), 0u);
    EXPECT_FALSE(answer.contains("executionLog"));
  }
  nlohmann::json hostile = request(1, install_.path());
  hostile["userPath"] = scene_ + "\"\n& reboot";
  nlohmann::json refused = handle(hostile);
  EXPECT_EQ(refused["status"], false);
  EXPECT_FALSE(refused.contains("execCommand"));
  // A scene outside the account's folders, a missing one, an option.
  ASSERT_TRUE(writeTestFile(elsewhere_.file("private.ma"), "private"));
  for (std::string scene : {elsewhere_.file("private.ma"), downloads_.file("absent.ma"), std::string("--help")}) {
    nlohmann::json outside = request(1, install_.path());
    outside["userPath"] = scene;
    nlohmann::json answer = handle(outside);
    EXPECT_EQ(answer["status"], false) << scene;
    EXPECT_FALSE(answer.contains("execCommand")) << scene;
  }
  EXPECT_FALSE(std::filesystem::exists(install_.file("bin/mayapy.calls")));
}
