#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "halvex/core/digest.h"
#include "halvex/core/store.h"
#include "halvex/util/sqlite/sqlite.h"
#include "tarvelon/layouts/udm_records.h"
#include "tests/cloudapi/asio_control/control_fixture.h"

namespace {

std::string sha1Of(const std::string& path) {
  CStore store;
  const char* hash = hlvSha1File(path.c_str(), &store);
  return hash ? hash : "";
}

std::set<std::string> uploadedFiles(const ControlTestStats& stats) {
  std::set<std::string> files;
  for (const auto& upload : stats.uploads) files.insert(upload.serverFile);
  return files;
}

// The hashes of the question's lines whose local path ends with one of the names.
std::string lackNamed(const hlvJson& question, const std::vector<std::string>& names) {
  hlvJson lacking = hlvJson::array();
  for (const auto& line : question["syncData"]) {
    std::string text = line.get<std::string>();
    for (const auto& name : names)
      if (text.find("/" + name) != std::string::npos) lacking.push_back(text.substr(0, text.find('|')));
  }
  return hlvJson({{"status", 1}, {"syncData", lacking}}).dump();
}

std::string syncLogKey(const hlvJson& result, const char* key) {
  hlvJson log = hlvJsonParse(result["syncListLog"].get<std::string>());
  std::string text;
  if (log.contains(key))
    for (const auto& line : log[key]) text += line.get<std::string>();
  return text;
}

class AsioSyncTest : public AsioControlTest {
 protected:
  void SetUp() override {
    AsioControlTest::SetUp();
    startControl();
    ASSERT_TRUE(control_->isStarted());
    control_->startWorker();
    project_ = work_.file("project");
  }
  std::shared_ptr<cloudAsioControl::XferResult> sync(const std::string& json) {
    return control_->startSync(wide(project_), u"/projects/job1", 3, json);
  }
  std::string project_;
};

TEST_F(AsioSyncTest, WithoutProfileEveryFileButTheEmptyOneIsUploaded) {
  file("project/a.txt", std::string(100, 'a'));
  file("project/sub/b.txt", std::string(300, 'b'));
  file("project/c.txt", std::string(200, 'c'));
  file("project/empty.txt", "");
  auto result = sync("{}");
  hlvJson answer = awaitResult(result);
  EXPECT_TRUE(result->success);
  EXPECT_EQ(answer["result"], "success");
  EXPECT_EQ(answer["numFiles"], 3);
  ASSERT_TRUE(server_->waitFor([](const ControlTestStats& s) {
    return std::any_of(s.reports.begin(), s.reports.end(), [](auto& r) { return r.code == 11; });
  }));
  auto stats = server_->stats();
  EXPECT_EQ(uploadedFiles(stats),
            (std::set<std::string>{"/projects/job1/a.txt", "/projects/job1/sub/b.txt", "/projects/job1/c.txt"}));
  EXPECT_EQ(readTestFile(serverRoot_ + "/projects/job1/sub/b.txt"), std::string(300, 'b'));
  EXPECT_TRUE(stats.syncQuestions.empty());
  EXPECT_NE(syncLogKey(answer, "Error").find("empty.txt' file size = zero bytes"), std::string::npos);
  std::vector<uint32_t> states;
  for (const auto& report : stats.reports)
    if (report.code != 7) states.push_back(report.code);
  EXPECT_EQ(states, (std::vector<uint32_t>{0, 2, 6, 4, 11}));
  EXPECT_EQ(reportConnections(stats).size(), 1u);
  auto totals = std::find_if(stats.reports.begin(), stats.reports.end(), [](auto& r) { return r.code == 6; });
  ASSERT_NE(totals, stats.reports.end());
  EXPECT_EQ(totals->value2, 3u);

  // A client path that is a file cannot be scanned: the caller still hears back.
  auto onFile = control_->startSync(wide(project_ + "/a.txt"), u"/projects/job1", 3, "{}");
  EXPECT_EQ(awaitResult(onFile)["result"], "error");
  EXPECT_FALSE(onFile->success);
}

TEST_F(AsioSyncTest, ServerChosenSubsetIsUploadedSmallestFirstAndTheCacheHoldsForUnchangedFiles) {
  hlvSettingOverride(HLV_SETTING_ASIO_CONTROL_SYNC_BACKOFF_MS, "200000");  // 200 ms at the time scale
  for (int size : {30, 10, 20, 50, 40}) file("project/f" + std::to_string(size) + ".bin", std::string(size, 'x'));
  int asked = 0;
  server_->setSyncResponder([&asked](const hlvJson& question) {
    // The first question is turned away; the client must come back later.
    if (asked++ == 0) return std::string(R"({"status":0})");
    return lackNamed(question, {"f50.bin", "f10.bin", "f30.bin"});
  });
  testing::internal::CaptureStdout();
  auto result = sync(R"({"syncProfile":"default"})");
  hlvJson answer = awaitResult(result);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(result->success) << result->json;
  auto stats = server_->stats();
  ASSERT_EQ(stats.syncQuestions.size(), 2u);
  EXPECT_GE(stats.syncQuestionTicks[1] - stats.syncQuestionTicks[0], 190u);
  EXPECT_EQ(stats.syncQuestions[1]["syncProfile"], "default");
  EXPECT_EQ(stats.syncQuestions[1]["directoryUid"].is_string(), true);
  EXPECT_EQ(stats.syncQuestions[1]["syncData"].size(), 5u);
  EXPECT_EQ(uploadedFiles(stats), (std::set<std::string>{"/projects/job1/f10.bin", "/projects/job1/f30.bin",
                                                         "/projects/job1/f50.bin"}));
  size_t at10 = out.find("f10.bin : 10"), at30 = out.find("f30.bin : 30"), at50 = out.find("f50.bin : 50");
  ASSERT_NE(at50, std::string::npos);
  EXPECT_LT(at10, at30);
  EXPECT_LT(at30, at50);
  // Each file travels with its own transfer JSON.
  for (const auto& upload : stats.uploads) {
    hlvJson json = hlvJsonParse(upload.transferJson);
    std::string name = upload.serverFile.substr(upload.serverFile.rfind('/') + 1);
    EXPECT_EQ(json["relPath"], name);
    EXPECT_EQ(json["sha1Hash"], sha1Of(project_ + "/" + name));
    EXPECT_EQ(json["clientPath"], project_ + "/" + name);
  }
  EXPECT_NE(syncLogKey(answer, "Summary").find("Num synced files    : 5"), std::string::npos);
  EXPECT_NE(syncLogKey(answer, "Summary").find("Total size          : 150"), std::string::npos)
      << syncLogKey(answer, "Summary");
  EXPECT_NE(syncLogKey(answer, "Summary").find("Num hash creates    : 5"), std::string::npos);
  EXPECT_NE(syncLogKey(answer, "Summary").find("Num upload attempts : 3"), std::string::npos);
  ASSERT_EQ(hlvSqliteTableCount(control_->syncTable()), 5u);

  // Unchanged in size and time: every hash comes from the table, no file is
  // read and no row written. New bytes under the old time would show a read
  // in the hashes asked about, an old access time a written row.
  std::set<std::string> storedLines;
  for (int size : {30, 10, 20, 50, 40}) {
    std::string path = project_ + "/f" + std::to_string(size) + ".bin";
    CStore store;
    std::string key = hlvSha1Hex(path.data(), path.size(), &store);
    storedLines.insert(key + "|" + sha1Of(path) + "|" + path);
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(writeTestFile(path, std::string(size, 'y')));
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    hlvSqliteRow* row = hlvSqliteRowGet(control_->syncTable(), key.c_str());
    hlvSqliteRowSetUint(row, UDM_SYNC_CLIENT_FILE_LAST_ACCESS_TIME, 1000);
    hlvSqliteRowRelease(row);
  }
  size_t questionsBefore = server_->stats().syncQuestions.size();
  server_->setSyncResponder([](const hlvJson& question) { return lackNamed(question, {}); });
  hlvJson second = awaitResult(sync(R"({"syncProfile":"default"})"));
  std::string summary = syncLogKey(second, "Summary");
  EXPECT_NE(summary.find("Num hash creates    : 0"), std::string::npos) << summary;
  EXPECT_NE(summary.find("Num hash updates    : 0"), std::string::npos);
  EXPECT_NE(summary.find("Num upload attempts : 0"), std::string::npos);
  EXPECT_NE(summary.find("Num server copies   : 5"), std::string::npos);
  EXPECT_EQ(syncLogKey(second, "Hash").find("Creating"), std::string::npos);
  EXPECT_EQ(hlvSqliteTableCount(control_->syncTable()), 5u);
  std::set<std::string> askedLines;
  auto questions = server_->stats().syncQuestions;
  for (size_t i = questionsBefore; i < questions.size(); ++i)
    for (const auto& line : questions[i]["syncData"]) askedLines.insert(line.get<std::string>());
  EXPECT_EQ(askedLines, storedLines);
  auto untouched = hlvSqliteTableKeyList(control_->syncTable(),
                                         "select Key from ASIO_SYNC_CLIENT_TABLE where LastAccessTime = 1000;");
  ASSERT_TRUE(untouched);
  EXPECT_EQ(untouched->size(), 5u);

  // A touched file is read again, and only that one.
  runTestCommand("touch -d '2001-02-03 04:05:06' '" + project_ + "/f20.bin'");
  hlvJson third = awaitResult(sync(R"({"syncProfile":"default"})"));
  std::string hashLog = syncLogKey(third, "Hash");
  EXPECT_NE(hashLog.find("Something changed. Updating '" + project_ + "/f20.bin'"), std::string::npos);
  EXPECT_NE(syncLogKey(third, "Summary").find("Num hash updates    : 1"), std::string::npos);
}

TEST_F(AsioSyncTest, SyncListNamesTheFilesAndTheirServerPlaces) {
  std::string inside = file("project/in.txt", "inside");
  file("project/other.txt", "not listed");
  std::string zero = file("project/zero.txt", "");
  std::string outside = file("elsewhere/out.bin", "outside");
  std::string stray = file("elsewhere/stray.bin", "stray");
  std::string list = "# a comment\n\n" + inside + "\n  " + inside + "  \n" + outside + " , refs/\n" + stray +
                     "\n" + inside + ",x,y\n" + project_ + "/missing.txt\r\n" + zero + "\n";
  hlvJson profile = {{"syncProfile", "p"}, {"syncList", list}};
  hlvJson answer = awaitResult(sync(profile.dump()));
  auto stats = server_->stats();
  EXPECT_EQ(uploadedFiles(stats),
            (std::set<std::string>{"/projects/job1/in.txt", "/projects/job1/refs/out.bin"}));
  std::string errors = syncLogKey(answer, "Error");
  EXPECT_NE(errors.find("'" + inside + "' is a duplicate path"), std::string::npos);
  EXPECT_NE(errors.find("'" + stray + "' not in project folder and no server ref path specified"),
            std::string::npos);
  EXPECT_NE(errors.find("missing.txt' cannot be found"), std::string::npos);
  EXPECT_NE(errors.find("'" + zero + "' file size = zero bytes"), std::string::npos);
  std::string listed = syncLogKey(answer, "SyncList");
  EXPECT_NE(listed.find("'" + outside + "' server path is: '/projects/job1/refs/out.bin'"), std::string::npos);
  ASSERT_FALSE(stats.syncQuestions.empty());
  EXPECT_FALSE(stats.syncQuestions[0].contains("syncList"));
  std::set<std::string> lines;
  for (const auto& question : stats.syncQuestions)
    for (const auto& line : question["syncData"]) {
      std::string text = line.get<std::string>();
      lines.insert(text.substr(text.find('|', 41) + 1));
    }
  EXPECT_EQ(lines, (std::set<std::string>{inside + "|in.txt", outside + "|refs/out.bin"}));
}

TEST_F(AsioSyncTest, ListOfNoneScansTheWholeFolder) {
  file("project/a.txt", "a");
  file("project/deep/b.txt", "bb");
  awaitResult(sync(R"({"syncProfile":"p","syncList":"none"})"));
  auto stats = server_->stats();
  size_t asked = 0;
  for (const auto& question : stats.syncQuestions) asked += question["syncData"].size();
  EXPECT_EQ(asked, 2u);
  EXPECT_EQ(uploadedFiles(stats), (std::set<std::string>{"/projects/job1/a.txt", "/projects/job1/deep/b.txt"}));
}

}  // namespace
