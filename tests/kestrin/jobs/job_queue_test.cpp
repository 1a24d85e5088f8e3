// The "My Queue" tab of the main window over the farm's job-queue watch:
// the filter, the empty queue, the shot mode, the transfer panes over QUIC,
// the Suspend/Resume button, and the counters the main window reads.
#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QCheckBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <mutex>
#include <optional>

#include "halvex/platform/registry/registry.h"
#include "kestrin/jobs/dialog_job_queue.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/gradient_progress_bar.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon/layouts/cloud_job.h"
#include "testfarm/quic/quic_test_server.h"
#include "tests/kestrin/jobs/jobs_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

class QueueTab : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    window()->resize(1366, 768);
  }
  void TearDown() override {
    if (DialogJobQueue* queue = tab()) {
      queue->findChild<QLineEdit*>("lineEditJobFilter")->clear();
      if (queue->listByShot()) QTest::mouseClick(queue->findChild<QCheckBox*>("checkBoxListJobsByShot"), Qt::LeftButton);
    }
    uiSetMessageBoxHook(nullptr);
    JobsTest::TearDown();
  }
  DialogJobQueue* tab() { return qobject_cast<DialogJobQueue*>(window()->queueTab()); }
  // Waits for two answers more of the tab's worker than it had: one that
  // may have been under way, and one of the state as it stands now.
  bool refreshed() {
    const int seen = tab()->refreshes();
    return waitUntilQt([&] { return tab()->refreshes() >= seen + 2; });
  }
  // A job of the signed-in user (studio and user name) in the render queue.
  Job usersJob(const std::string& id, std::vector<TestFarmObject> more = {}) {
    Job job{"qid-" + id, id};
    user_ = g_sessionUserName.toStdString();
    cid_ = cid();
    job.more = {{CLOUD_JOB_CID, cid_.c_str()}, {CLOUD_JOB_USER_NAME, user_.c_str()}};
    job.more.insert(job.more.end(), more.begin(), more.end());
    return job;
  }
  QStringList jobIds() { return columnTexts(tab()->findChild<QTableView*>("tableViewJobs"), "Job Identifier"); }

  std::string user_, cid_;
};

}  // namespace

TEST_F(QueueTab, AFilterKeepsMatchingIdsWhileThePanelCountsEveryJob) {
  scriptJob(usersJob("ab-1", {{CLOUD_JOB_NUM_SLICES, 4u}, {CLOUD_JOB_NUM_SLICES_DONE, 2u}, {CLOUD_JOB_QUEUE_POSTION, 1u}}));
  scriptJob(usersJob("xAB-2", {{CLOUD_JOB_NUM_SLICES, 2u}, {CLOUD_JOB_QUEUE_POSTION, 2u}}));
  scriptJob(usersJob("cd-3", {{CLOUD_JOB_NUM_SLICES, 4u}, {CLOUD_JOB_NUM_SLICES_DONE, 4u}}));
  ASSERT_EVENTUALLY_QT(jobIds().size() == 3);
  QTest::keyClicks(tab()->findChild<QLineEdit*>("lineEditJobFilter"), "ab");
  ASSERT_EVENTUALLY_QT(jobIds() == QStringList({"ab-1", "xAB-2"}));
  ASSERT_TRUE(refreshed());
  const QString status = tab()->findChild<QLabel*>("labelJobQueueStatus")->text();
  EXPECT_TRUE(status.contains("Jobs: 2 ") && status.contains("Slices: 6 ")) << status.toStdString();
  // The panel's rings count all three jobs: 6 of 10 slices done.
  EXPECT_EQ(window()->progressRing(MainWindow::kRenderRing)->value(), 60);
  // The user's bar counts the kept ones.
  EXPECT_TRUE(g_myJobsProgressBar->isVisible());
  EXPECT_EQ(g_myJobsProgressBar->value(), 33);
  EXPECT_TRUE(g_myJobsProgressBar->format().startsWith("    Jobs : 2  2 of 6 Slices   %p%   Complete"))
      << g_myJobsProgressBar->format().toStdString();
  EXPECT_EQ(g_queueJobCount, 2u);
  EXPECT_EQ(window()->form()->lineEditSubmitedCompleted->text(), "Jobs: 2   Frames: 2");
  saveScreenshot(window());
}

TEST_F(QueueTab, AnEmptyQueueShowsNoJobsQueued) {
  ASSERT_TRUE(refreshed());
  DialogJobQueue* queue = tab();
  EXPECT_FALSE(queue->findChild<QLabel*>("labelNoJobsQueued")->isHidden());
  for (const char* hidden : {"checkBoxListJobsByShot", "tableViewJobs", "treeViewJobs", "labelJobQueueStatus"})
    EXPECT_TRUE(queue->findChild<QWidget*>(hidden)->isHidden()) << hidden;
  EXPECT_EQ(window()->form()->lineEditSubmitedCompleted->text(), "< No Jobs Queued >");
  EXPECT_FALSE(g_myJobsProgressBar->isVisible());
  saveScreenshot(queue);
}

TEST_F(QueueTab, TheShotModeIsStoredAndRestoredByTheNextTab) {
  int n = 0;
  for (const char* shot : {"shot-A", "shot-A", "shot-B"})
    scriptJob(usersJob("shot-job-" + std::to_string(++n), {{CLOUD_JOB_SHOT_NAME, shot}}));
  ASSERT_EVENTUALLY_QT(jobIds().size() == 3);
  QTest::mouseClick(tab()->findChild<QCheckBox*>("checkBoxListJobsByShot"), Qt::LeftButton);
  EXPECT_EQ(hlvRegistryGetValue(g_registryRoot, "QueueShotMode"), 1);
  ASSERT_EVENTUALLY_QT(tab()->jobs().RowCount(true) == 2);
  EXPECT_TRUE(tab()->findChild<QTableView*>("tableViewJobs")->isHidden());
  EXPECT_FALSE(tab()->findChild<QTreeView*>("treeViewJobs")->isHidden());
  tab()->findChild<QTreeView*>("treeViewJobs")->expandAll();
  saveScreenshot(window(), "by_shot");
  {
    DialogJobQueue restarted(window());
    EXPECT_TRUE(restarted.listByShot());
    EXPECT_FALSE(restarted.findChild<QTreeView*>("treeViewJobs")->isHidden());
  }
  QTest::mouseClick(tab()->findChild<QCheckBox*>("checkBoxListJobsByShot"), Qt::LeftButton);
  EXPECT_EQ(hlvRegistryGetValue(g_registryRoot, "QueueShotMode"), 0);
  ASSERT_EVENTUALLY_QT(jobIds().size() == 3);
}

TEST_F(QueueTab, TheSuspendButtonFollowsTheSelection) {
  const std::vector<TestFarmObject> rendering = {{CLOUD_JOB_FLAGS, 0x1u}, {CLOUD_JOB_RENDER_STATE, 2u}};
  const std::vector<TestFarmObject> suspended = {{CLOUD_JOB_FLAGS, 0x1u}, {CLOUD_JOB_RENDER_STATE, 3u}};
  const std::vector<TestFarmObject> lowCredit = {{CLOUD_JOB_FLAGS, 0x40001u}, {CLOUD_JOB_RENDER_STATE, 3u}};
  scriptJob(usersJob("r1", rendering));
  scriptJob(usersJob("s1", suspended));
  scriptJob(usersJob("s2", suspended));
  scriptJob(usersJob("l1", lowCredit));
  ASSERT_EVENTUALLY_QT(jobIds().size() == 4);
  struct Case {
    QStringList selected;
    bool enabled;
    const char* text;  // null: not looked at
  };
  const Case cases[] = {
      {{}, false, nullptr},
      {{"r1"}, true, "Suspend"},
      {{"s1", "s2"}, true, "Resume"},
      {{"s1", "l1"}, false, nullptr},
      {{"r1", "s1"}, false, nullptr},
      {{"r1", "s1", "s2"}, false, nullptr},
  };
  auto* view = tab()->findChild<QTableView*>("tableViewJobs");
  auto* button = tab()->findChild<QPushButton*>("pushButtonSuspend");
  for (const Case& c : cases) {
    view->clearSelection();
    const QStringList ids = jobIds();
    for (const QString& id : c.selected)
      view->selectionModel()->select(view->model()->index(ids.indexOf(id), 0),
                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const std::string name = c.selected.join(",").toStdString();
    EXPECT_TRUE(waitUntilQt([&] {
      return button->isEnabled() == c.enabled && (!c.text || button->text() == c.text);
    })) << name << ": " << button->isEnabled() << " " << button->text().toStdString();
    EXPECT_EQ(tab()->findChild<QPushButton*>("pushButtonCancel")->isEnabled(), !c.selected.isEmpty()) << name;
  }
  view->clearSelection();
}

TEST_F(QueueTab, CountersHoldBetweenPollsAndAJobInTransferRefusesTheClose) {
  // Still uploading (below the render queue), delivered by FTP, rendering.
  scriptJob(usersJob("moving", {{CLOUD_JOB_STATE, 5u}, {CLOUD_JOB_DELIVERY_METHOD, 2u}, {CLOUD_JOB_RENDER_STATE, 2u}}));
  ASSERT_EVENTUALLY_QT(g_queueJobCount == 1 && g_jobsInTransfer == 1);
  auto polls = [&] { return service().with([](TestFarmServiceState& s) { return s.queuePolls.size(); }); };
  const size_t before = polls();
  ASSERT_TRUE(refreshed());
  ASSERT_EVENTUALLY_QT(polls() >= before + 1 && window()->failedQueuePolls() == 0);
  // Several refreshes and a poll later, each job still counts once.
  EXPECT_EQ(g_queueJobCount, 1u);
  EXPECT_EQ(g_jobsInTransfer, 1u);
  EXPECT_EQ(g_ftpDeliveryJobCount, 1u);
  EXPECT_EQ(g_renderingJobCount, 1u);

  // A poll answered after the last refresh leaves the job in transfer, so
  // Exit is refused.
  const size_t seen = polls();
  ASSERT_EVENTUALLY_QT(polls() > seen);
  QStringList asked;
  uiSetMessageBoxHook([&](QMessageBox::Icon, QWidget*, const QString&, const QString& text,
                          QMessageBox::StandardButtons) {
    asked << text;
    return QMessageBox::Ok;
  });
  window()->form()->actionClose->trigger();
  ASSERT_EQ(asked.size(), 1);
  EXPECT_TRUE(asked[0].contains("still being transfered")) << asked[0].toStdString();
  EXPECT_TRUE(g_cloudSession);
}

TEST_F(QueueTab, SevenFailedPollsEmptyTheTab) {
  scriptJob(usersJob("doomed"));
  ASSERT_EVENTUALLY_QT(jobIds() == QStringList({"doomed"}));
  uiSetMessageBoxHook([](QMessageBox::Icon, QWidget*, const QString&, const QString&, QMessageBox::StandardButtons) {
    return QMessageBox::Ok;
  });
  service().with([](TestFarmServiceState& s) {
    for (int i = 0; i < 7; ++i) s.queueReplies.push_back(testFarmReplyStatus(2));
    return 0;
  });
  ASSERT_EVENTUALLY_QT(!g_cloudSession);
  ASSERT_EVENTUALLY_QT(tab()->jobs().RowCount(false) == 0);
  // The close has ended once its thread finished and its queued slot ran;
  // the next test's session must not meet it.
  ASSERT_EVENTUALLY_QT(window()->closeThread().isFinished());
  QCoreApplication::sendPostedEvents();
}

TEST_F(QueueTab, ThePreviewStripKeepsAboutTwoThousandItemsAndClears) {
  scriptJob(usersJob("previewed"));
  ASSERT_EVENTUALLY_QT(jobIds().size() == 1);
  DialogJobQueue* queue = tab();
  auto* clear = queue->findChild<QPushButton*>("pushButtonClearPreviews");
  if (!clear->isHidden()) QTest::mouseClick(clear, Qt::LeftButton);  // previews of earlier tests
  ASSERT_EQ(queue->previewItems(), 0);
  QImage image(32, 18, QImage::Format_RGB32);
  image.fill(Qt::darkYellow);
  for (int i = 1; i <= 1001; ++i) queue->AddPreviewImage(QString("preview %1").arg(i), image);
  EXPECT_EQ(queue->previewItems(), 2002);
  queue->AddPreviewImage("preview 1002", image);
  EXPECT_EQ(queue->previewItems(), 2002);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  auto captioned = [queue](const QString& text) {
    for (QLabel* label : queue->findChildren<QLabel*>())
      if (label->text() == text) return true;
    return false;
  };
  EXPECT_FALSE(captioned("preview 1"));
  EXPECT_TRUE(captioned("preview 2") && captioned("preview 1002"));
  // An image that makes no picture adds nothing.
  queue->AddPreviewImage("nothing", QImage());
  EXPECT_EQ(queue->previewItems(), 2002);
  EXPECT_FALSE(queue->findChild<QWidget*>("scrollArea")->isHidden());
  ASSERT_TRUE(clear->isVisible());
  QTest::mouseClick(clear, Qt::LeftButton);
  EXPECT_EQ(queue->previewItems(), 0);
  EXPECT_TRUE(queue->findChild<QWidget*>("scrollArea")->isHidden());
}

namespace {

// The same tab with a QUIC session, whose server answers the user's
// transfer list with what the test scripts.
class QueueTransfers : public QueueTab {
 protected:
  QueueTransfers() { signInWithQuic_ = true; }
  void SetUp() override {
    QueueTab::SetUp();
    quic().setJsonHandler(TARVELON_MSG_TYPE_QUIC_OPERATION, [this](const nlohmann::json& request) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (request.value("operation", "") == "userTransferList") lastUser_ = request.value("kxd", "");
      return reply_;
    });
  }
  void TearDown() override {
    quic().setJsonHandler(TARVELON_MSG_TYPE_QUIC_OPERATION, nullptr);
    QueueTab::TearDown();
  }
  void answer(std::optional<std::string> text) {
    std::lock_guard<std::mutex> lock(mutex_);
    reply_ = std::move(text);
  }
  bool transfersAnswered() {
    const int seen = tab()->transferAnswers();
    return waitUntilQt([&] { return tab()->transferAnswers() >= seen + 2; });
  }

  std::mutex mutex_;
  std::optional<std::string> reply_ = "[]";
  std::string lastUser_;
};

std::string upload(const char* id, unsigned direction) {
  return nlohmann::json({{"transferId", id}, {"direction", direction}, {"xportType", 5}, {"transferType", 1},
                         {"studioName", "S"}, {"username", "u"}, {"id", id}, {"pct", 40}, {"eta", "1m"},
                         {"timeQueued", 3}, {"fileCount", 2}, {"byteCount", 2048}, {"bitRate", 1.5e6}})
      .dump();
}

}  // namespace

TEST_F(QueueTransfers, TwoUploadsTakeAtMostAQuarterAndBadAnswersDoWhatTheyShould) {
  scriptJob(usersJob("rendering"));
  ASSERT_EVENTUALLY_QT(jobIds().size() == 1);
  // Two uploads, one element that is no object and one without its "eta":
  // the last two are skipped.
  answer("[" + upload("up-1", 1) + "," + upload("up-2", 1) + ", 7, {\"transferId\": \"bad\", \"direction\": 1}]");
  ASSERT_EVENTUALLY_QT(tab()->uploads()->rowCount() == 2);
  ASSERT_TRUE(transfersAnswered());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    EXPECT_EQ(lastUser_, g_sessionUid.toStdString());
  }
  auto* splitter = tab()->findChild<QSplitter*>("splitter");
  const QList<int> sizes = tab()->paneSizes();
  EXPECT_GT(sizes[0], 0);
  EXPECT_LE(sizes[0], splitter->height() / 4) << sizes[0] << " of " << splitter->height();
  EXPECT_EQ(sizes[2], 0);
  EXPECT_TRUE(tab()->findChild<QTableView*>("tableViewDownloads")->isHidden());
  EXPECT_EQ(columnTexts(tab()->findChild<QTableView*>("tableViewUploads"), "Protocol"), QStringList({"QUIC", "QUIC"}));
  saveScreenshot(window(), "uploads");

  // A reply that is not JSON is a failed request: the panes stay.
  answer("not json at all");
  ASSERT_TRUE(refreshed());  // a request under way may still bring the array
  const int answers = tab()->transferAnswers();
  ASSERT_TRUE(refreshed());
  EXPECT_EQ(tab()->transferAnswers(), answers);
  EXPECT_EQ(tab()->uploads()->rowCount(), 2);

  // A reply that is no array empties and hides both.
  answer("{\"transfers\": []}");
  ASSERT_EVENTUALLY_QT(tab()->uploads()->rowCount() == 0);
  EXPECT_TRUE(tab()->findChild<QTableView*>("tableViewUploads")->isHidden());
  EXPECT_EQ(tab()->paneSizes()[0], 0);
}
