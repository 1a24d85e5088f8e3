// A dropped scene's analysis: the extension and profile look-ups, the
// profile chooser, and the analyser's exchange with the farm (582 create,
// the scene's upload over 581 with its progress reports, transferComplete).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QPointer>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>

#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/scene_drop.h"
#include "kestrin/submission/dialog_app_profile_select.h"
#include "kestrin/submission/dialog_scene_analysis_single.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/sync/upload_receiver.h"
#include "tests/kestrin/submission/analysis_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = 1024 * 1024;

// Fixture that runs the analyser's window from start to its own end. The upload receiver writes
// below uploads and tallies in counts, while analyse gathers the reported percentages; these and
// the farm's list of operations are what the tests compare.
class SceneAnalysisTest : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    uploads = folder("farm-files");
    fs::create_directories(uploads);
  }

  std::string writeScene(const std::string& name, uint64_t size) {
    const std::string path = folder(name);
    std::ofstream out(path, std::ios::binary);
    std::string block(kMiB, 's');
    // Written in blocks of at most 1 MiB, so a 50 MiB scene needs no buffer of that size. A size
    // of 1024 takes one short write, and 0 leaves an empty file. The stream closes on return, so
    // the file is complete when its path is used.
    for (uint64_t left = size; left > 0; left -= std::min(left, kMiB))
      out.write(block.data(), static_cast<std::streamsize>(std::min(left, kMiB)));
    return path;
  }
  // Each upload piece held back a while, so that the window can be seen and
  // tried mid-upload.
  void installSlowReceiver(uint32_t delayMs) {
    // The receiver is given the address of counts, which is a member so that it lives as long as
    // the test does.
    TestFarmHandler receive = testFarmUploadReceiver(uploads, &counts);
    // Upload messages carry the scene's bytes; a cap of 0 keeps them out of the farm's record of
    // requests.
    farm().recordAtMost(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE, 0);
    farm().on(TARVELON_MSG_TYPE_CLOUD_UDM_SYNC_UPLOAD_FILE, [receive, delayMs](const TestFarmRequest& request) {
      TestFarmReply reply = receive(request);
      reply.delayMs = delayMs;
      return reply;
    });
  }
  // Runs the analyser over the request until it closes itself.
  void analyse(const QString& request, const std::function<void(DialogSceneAnalysisSingle&)>& midway = nullptr) {
    // The window deletes itself on closing, and the QPointer then turns null. That is how the
    // waits below learn of its end.
    auto* window = new DialogSceneAnalysisSingle(request, nullptr);
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<DialogSceneAnalysisSingle> alive(window);
    // Attached before the window is shown, so that no report is missed.
    QSignalSpy progress(&window->worker(), &SceneAnalysisSceneThread::SceneAnalysisTransferPctSignal);
    window->show();
    if (midway) {
      // A window that ends before its first report must end this wait too; midway is then skipped,
      // as there is nothing left to try.
      ASSERT_EVENTUALLY_QT(!alive || progress.count() >= 1);
      if (alive) midway(*window);
    }
    ASSERT_EVENTUALLY_QT(!alive);
    // The spy keeps its own copies of the signals, so they can be read after the worker is gone.
    // The percentages add up over several calls in one test.
    for (const QList<QVariant>& signal : progress) percents.push_back(signal.at(0).toInt());
  }
  std::vector<uint64_t> connectionsOf582() {
    std::vector<uint64_t> serials;
    for (const TestFarmRequest& request : farm().received())
      if (request.header.type == TARVELON_MSG_TYPE_CLOUD_ANALYSIS_OPERATION) serials.push_back(request.connection);
    return serials;
  }

  std::string uploads;
  TestFarmUploadCounts counts;
  std::vector<int> percents;
};

// The operations are compared as whole texts, so key order, indent and types count. Here pct is a
// number, while the completion carries it as the text "100".
std::string pctText(int pct) {
  return "{\n    \"analysisProfileKey\": \"analysis-1\",\n    \"operation\": \"transferPct\",\n    \"pct\": " +
         std::to_string(pct) + "\n}";
}

}  // namespace

TEST(SceneAnalysisLookups, ExtensionsAndProfilesOfTheSession) {
  EXPECT_EQ((QStringList{"mb", "ma"}), analysisSceneExtensions());
  for (const char* extension : {"mb", "ma"}) EXPECT_EQ(1, analysisAppFromExtension(extension)) << extension;
  // The match is exact: a capital letter or a leading dot already gives 0, which means no
  // application.
  for (const char* extension : {"MB", ".mb", "max", ""}) EXPECT_EQ(0, analysisAppFromExtension(extension)) << extension;

  // A list holds "profile:application" entries separated by commas. The application is compared
  // without regard to case, empty pieces between doubled commas or colons are skipped, and an
  // entry without an application matches nothing.
  struct Case {
    const char* list;
    int application;
    bool has;
  };
  const Case cases[] = {
      {"render:Autodesk Maya,fast:Blender", 1, true}, {"render:Autodesk Maya,fast:Blender", 3, false},
      {"render:autodesk maya", 1, true},              {"", 1, false},
      {"render", 1, false},                           {",,render::Autodesk Maya,,", 1, true},
  };
  for (const Case& c : cases) {
    g_appProfileList = c.list;
    EXPECT_EQ(c.has, DialogAppProfileSelect::HasProfile(c.application)) << c.list << " " << c.application;
  }
  // A plain TEST has no fixture to tidy up, so the global is cleared here.
  g_appProfileList.clear();
}

TEST_F(SceneAnalysisTest, TheChooserOffersTheApplicationsProfilesOnly) {
  // Two of the three entries belong to application 1, one of them in lower case; the box keeps
  // them in the list's order.
  g_appProfileList = "render:Autodesk Maya,fast:Blender,final:autodesk maya";
  DialogAppProfileSelect chooser(1, nullptr);
  chooser.show();
  auto* profiles = chooser.findChild<QComboBox*>("comboBoxProfile");
  ASSERT_NE(nullptr, profiles);
  ASSERT_EQ(2, profiles->count());
  EXPECT_EQ("render", profiles->itemText(0));
  EXPECT_EQ("final", profiles->itemText(1));
  EXPECT_EQ(1u, profiles->itemData(0).toUInt());
  saveScreenshot(&chooser);
  profiles->setCurrentIndex(1);
  clickNamed(&chooser, "pushButtonSelect");
  EXPECT_EQ(QDialog::Accepted, chooser.result());
  EXPECT_EQ("final", chooser.property("selection").toString());

  DialogAppProfileSelect cancelled(1, nullptr);
  cancelled.show();
  clickNamed(&cancelled, "pushButton_2");
  EXPECT_EQ(QDialog::Rejected, cancelled.result());
  EXPECT_TRUE(cancelled.selection.isEmpty());
  EXPECT_TRUE(farm().received().empty()) << "the chooser asks the farm nothing";
}

TEST_F(SceneAnalysisTest, ASceneIsCreatedUploadedInPiecesReportedAndCompleted) {
  const std::string scene = writeScene("scene.ma", 50 * kMiB);
  // Holding back each piece by 100 ms keeps the upload running while the window is tried.
  installSlowReceiver(100);
  const QString request = analysisRequestText(QString::fromStdString(scene), 1, "render");
  analyse(request, [](DialogSceneAnalysisSingle& window) {
    auto* bar = window.findChild<QProgressBar*>("progressBar");
    EXPECT_TRUE(bar->isVisible());
    saveScreenshot(&window, "uploading");
    // Escape and closing change nothing while the upload goes on.
    QTest::keyClick(&window, Qt::Key_Escape);
    // The window must refuse the close. Had it accepted, it would have deleted itself in the
    // middle of the upload.
    window.close();
    EXPECT_TRUE(window.isVisible());
  });
  // The pieces are 20 MiB: 20 of 50 is 40 percent, 40 of 50 is 80, and the last 10 MiB make 100.
  EXPECT_EQ((std::vector<int>{40, 80, 100}), percents);
  EXPECT_EQ(50 * kMiB, fs::file_size(uploads + "/analysis/analysis-1/scene.ma"));
  EXPECT_EQ(3u, counts.pieces);

  // The dump escapes the path and brings its own quotes, which is why none are written around it
  // below.
  const std::string path = hlvJsonDump(scene, -1);
  // The keys are in alphabetical order, so the parts both messages share are split around
  // "operation" and, in the completion, "pct".
  const std::string ids = "    \"cid\": \"" + g_sessionCid.toStdString() + "\",\n    \"clientType\": 0,\n";
  const std::string tail = "    \"platformOs\": 1,\n    \"templateId\": 1,\n    \"userId\": \"" +
                           g_sessionUid.toStdString() + "\",\n    \"userPath\": " + path + "\n}";
  const std::vector<std::string> expected = {
      "{\n    \"appProfile\": \"render\",\n" + ids + "    \"operation\": \"create\",\n" + tail,
      pctText(40),
      pctText(80),
      pctText(100),
      "{\n    \"analysisProfileKey\": \"analysis-1\",\n    \"appProfile\": \"render\",\n" + ids +
          "    \"operation\": \"transferComplete\",\n    \"pct\": \"100\",\n" + tail,
  };
  EXPECT_EQ(expected, farmAnalysis().operations);
  // The reports on connections of their own; create and completion on one.
  const std::vector<uint64_t> serials = connectionsOf582();
  ASSERT_EQ(5u, serials.size());
  EXPECT_EQ(serials[0], serials[4]);
  const std::set<uint64_t> distinct(serials.begin(), serials.end());
  // One connection for the create and the completion, plus one for each of the three reports,
  // makes 4.
  EXPECT_EQ(4u, distinct.size());
}

TEST_F(SceneAnalysisTest, AnAnswerThatIsNotAnAcceptanceOfThisFileUploadsNothing) {
  const std::string scene = writeScene("scene.mb", 1024);
  // A file that does exist, so an answer naming it is turned down because it is not the scene
  // asked about, and not because it cannot be read.
  const std::string other = folder("private.key");
  writeTestFile(other, "secret");
  installSlowReceiver(0);
  const std::string quoted = hlvJsonDump(scene, -1);
  // Each answer misses acceptance in its own way: no key or paths, no key, status 2, the status as
  // text instead of a number, another file's path, no path, and no JSON.
  const std::vector<std::string> answers = {
      R"({"status": 1})",
      R"({"status": 1, "serverPath": "x/scene.mb", "userPath": )" + quoted + "}",
      R"({"status": 2, "key": "k", "serverPath": "x/scene.mb", "userPath": )" + quoted + "}",
      R"({"status": "1", "key": "k", "serverPath": "x/scene.mb", "userPath": )" + quoted + "}",
      R"({"status": 1, "key": "k", "serverPath": "x/private.key", "userPath": ")" + other + "\"}",
      R"({"status": 1, "key": "k", "serverPath": "x/scene.mb"})",
      "not json",
  };
  for (const std::string& answer : answers) {
    service().with([&](TestFarmServiceState& state) {
      state.analysis.operations.clear();
      state.analysis.createAnswers = {answer};
      return 0;
    });
    analyse(analysisRequestText(QString::fromStdString(scene), 1, "render"));
    // Just the create: no report and no completion follow.
    EXPECT_EQ(1u, farmAnalysis().operations.size()) << answer;
  }
  EXPECT_EQ(0u, counts.announcements);
  // Covers all the runs above, as the percentages are never cleared between them.
  EXPECT_TRUE(percents.empty());
  EXPECT_FALSE(fs::exists(uploads + "/x"));

  // A request without a template, or no JSON at all, asks the farm nothing.
  service().with([](TestFarmServiceState& state) { return (state.analysis.operations.clear(), 0); });
  // The window must still close by itself, or the wait in analyse would fail.
  analyse(R"({"path": "/u/a.mb", "appProfile": "render"})");
  analyse("not json");
  EXPECT_TRUE(farmAnalysis().operations.empty());
}

TEST_F(SceneAnalysisTest, AReportThatCannotConnectIsSkippedAfterOneAttempt) {
  const std::string scene = writeScene("scene.ma", 50 * kMiB);
  installSlowReceiver(0);
  // The create's and the upload's connections come through; every later
  // one finds the farm not online.
  std::atomic<int> checks{0};
  farm().on(TARVELON_MSG_TYPE_CLOUD_ONLINE_CHECK, [&checks](const TestFarmRequest&) {
    // The first two checks answer online and every later one does not, so just the reports are cut
    // off.
    return TestFarmReply::withStatus(++checks <= 2 ? 1 : 2);
  });
  analyse(analysisRequestText(QString::fromStdString(scene), 1, "render"));
  // The window's own progress does not depend on the reports reaching the farm.
  EXPECT_EQ((std::vector<int>{40, 80, 100}), percents);
  EXPECT_EQ(2 + 3, checks.load()) << "one attempt for each of the three reports";
  const std::vector<std::string> operations = farmAnalysis().operations;
  // The completion still arrives because it uses the create's connection, which is already open.
  ASSERT_EQ(2u, operations.size());
  EXPECT_NE(std::string::npos, operations[1].find("\"transferComplete\""));
}
