// The job tray of the main window: its cards follow the queue tab's job
// list from the farm's watch, previews arrive as the farm's user events, and
// its buttons send the farm 297, 261 and 257.
#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <memory>
#include <set>
#include <vector>
#include <string>

#include "halvex/container/container.h"
#include "halvex/core/list.h"
#include "kestrin/jobs/dialog_job_queue.h"
#include "kestrin/jobs/dialog_job_tray.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/jobs/jobs_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/wait.h"

namespace {

constexpr uint32_t kJobStatus = 3, kPreview = 2;

QByteArray pngOf(const QColor& colour) {
  QImage image(64, 36, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

class JobTray : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    uiSetMessageBoxHook([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                               QMessageBox::StandardButtons) {
      asked << title + "|" + text;
      return answer;
    });
  }
  void TearDown() override {
    uiSetMessageBoxHook(nullptr);
    if (tray() && tray()->isVisible()) window()->form()->actionJob_tray->trigger();
    JobsTest::TearDown();
  }
  DialogJobTray* tray() { return qobject_cast<DialogJobTray*>(window()->jobTray()); }
  DialogJobTray* openTray() {
    if (!tray() || !tray()->isVisible()) window()->form()->actionJob_tray->trigger();
    return tray();
  }
  bool cards(const QStringList& ids) {
    return waitUntilQt([&] {
      QStringList held = tray()->jobIds();
      held.sort();
      return held == ids;
    });
  }
  void script(const std::string& id, std::vector<TestFarmObject> more = {}) {
    Job job{"qid-" + id, id};
    job.more = std::move(more);
    scriptJob(job);
  }
  // A preview of the job's frame as the farm pushes it (a job-status user
  // event with the compressed image).
  void pushPreview(const std::string& jobId, uint32_t frame, const QByteArray& png) {
    HLV_CONTAINER* event = tarvelonContainerUserEvent();
    hlvContainerSet(event, USER_EVENT_STAMP, 1u);
    hlvContainerSet(event, USER_EVENT_CATEGORY, kJobStatus);
    hlvContainerSet(event, USER_EVENT_SUB_KIND, kPreview);
    hlvContainerSet(event, USER_EVENT_TEXT, ("frame of " + jobId).c_str());
    hlvContainerSet(event, USER_EVENT_JOB_ID, jobId.c_str());
    hlvContainerSet(event, USER_EVENT_FRAME, frame);
    hlvContainerCompressSet(event, USER_EVENT_BYTES, png.constData(), static_cast<size_t>(png.size()));
    ASSERT_TRUE(hlvListAdd(window()->eventThread().userEvents.load(), event));
  }
  uint32_t farmState(const std::string& key) {
    return service().with([&](TestFarmServiceState& s) { return s.jobs.count(key) ? s.jobs[key].state : 0u; });
  }

  QStringList asked;
  QMessageBox::StandardButton answer = QMessageBox::Yes;
};

}  // namespace

TEST_F(JobTray, CardsFollowTheListAndAGoneJobTakesItsFramesAlong) {
  ASSERT_NE(openTray(), nullptr);
  for (const char* id : {"tray-1", "tray-2", "tray-3"}) script(id);
  ASSERT_TRUE(cards({"tray-1", "tray-2", "tray-3"}));
  const int firstRow = tray()->card("tray-1").gridRow, thirdRow = tray()->card("tray-3").gridRow;
  // Four grid rows a card, in the order the jobs reached the tray (one
  // fetch may bring them one by one, in another order).
  std::vector<int> rows{firstRow, tray()->card("tray-2").gridRow, thirdRow};
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows[1] - rows[0], 4);
  EXPECT_EQ(rows[2] - rows[1], 4);
  auto* queue = qobject_cast<DialogJobQueue*>(window()->queueTab());
  const int strip = queue->previewItems();
  pushPreview("tray-2", 4, pngOf(Qt::darkCyan));
  pushPreview("tray-1", 1, pngOf(Qt::darkMagenta));
  // Each preview reaches both the tab's strip (an image and its caption)
  // and the job's card.
  ASSERT_EVENTUALLY_QT(tray()->storedFrames("tray-1") == 1 && tray()->storedFrames("tray-2") == 1);
  EXPECT_EQ(queue->previewItems(), strip + 4);
  EXPECT_FALSE(tray()->card("tray-2").image->isHidden());
  EXPECT_TRUE(tray()->card("tray-2").slider->isHidden());
  saveScreenshot(tray(), "three_cards");

  service().with([](TestFarmServiceState& s) {
    s.watchJobs.erase("qid-tray-2");
    s.goneJobs.insert("qid-tray-2");
    return 0;
  });
  ASSERT_TRUE(cards({"tray-1", "tray-3"}));
  EXPECT_EQ(tray()->storedFrames("tray-2"), 0u);
  EXPECT_EQ(tray()->card("tray-1").gridRow, firstRow);
  EXPECT_EQ(tray()->card("tray-3").gridRow, thirdRow);
}

TEST_F(JobTray, FramesTenTwelveAndElevenSpanTheSlider) {
  ASSERT_NE(openTray(), nullptr);
  script("frames");
  ASSERT_TRUE(cards({"frames"}));
  const QByteArray png = pngOf(Qt::darkGreen);
  tray()->AddPreviewImage("frames", 10, png.constData(), static_cast<size_t>(png.size()));
  EXPECT_TRUE(tray()->card("frames").slider->isHidden());
  for (int frame : {12, 11}) tray()->AddPreviewImage("frames", frame, png.constData(), static_cast<size_t>(png.size()));
  QSlider* slider = tray()->card("frames").slider;
  EXPECT_EQ(slider->minimum(), 10);
  EXPECT_EQ(slider->maximum(), 12);
  EXPECT_FALSE(slider->isHidden());
  // Bytes that are no picture, and a job without a card, change nothing.
  tray()->AddPreviewImage("frames", 13, "no picture", 10);
  tray()->AddPreviewImage("no-such-job", 1, png.constData(), static_cast<size_t>(png.size()));
  EXPECT_EQ(tray()->storedFrames("frames"), 3u);
  EXPECT_EQ(slider->maximum(), 12);
  // The player runs through the received frames once.
  int played = 0;
  QObject counting;  // ends the count with the test: the player goes on after it
  QObject::connect(slider, &QSlider::valueChanged, &counting, [&](int) { ++played; });
  ASSERT_EVENTUALLY_QT(slider->value() == 12) << slider->value() << " after " << played << " moves";
}

TEST_F(JobTray, ASuspendedJobsButtonResumesThatJobAlone) {
  ASSERT_NE(openTray(), nullptr);
  script("paused", {{CLOUD_JOB_FLAGS, 0x1u}, {CLOUD_JOB_RENDER_STATE, 3u}});
  script("running", {{CLOUD_JOB_FLAGS, 0x1u}, {CLOUD_JOB_RENDER_STATE, 2u}});
  ASSERT_TRUE(cards({"paused", "running"}));
  ASSERT_EVENTUALLY_QT(tray()->card("paused").state->text() == "Suspended");
  QTest::mouseClick(tray()->card("paused").suspend, Qt::LeftButton);
  ASSERT_EVENTUALLY_QT(farmState("qid-paused") == 5);
  EXPECT_EQ(asked, QStringList({"Job Tray|Resume job 'paused' ??"}));
  EXPECT_EQ(farmState("qid-running"), 9u);
  ASSERT_TRUE(waitUntilQt([&] { return tray()->stateThread().isFinished(); }));
  QTest::mouseClick(tray()->card("running").suspend, Qt::LeftButton);
  ASSERT_EVENTUALLY_QT(farmState("qid-running") == 3);
  EXPECT_EQ(farmState("qid-paused"), 5u);
  // A question answered No sends nothing.
  answer = QMessageBox::No;
  ASSERT_TRUE(waitUntilQt([&] { return tray()->stateThread().isFinished(); }));
  const size_t sent = requests(TARVELON_MSG_TYPE_CLOUD_CHANGE_STATE);
  QTest::mouseClick(tray()->card("paused").suspend, Qt::LeftButton);
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_CLOUD_CHANGE_STATE), sent);
}

TEST_F(JobTray, ClosingHidesItAndUnchecksTheAction) {
  DialogJobTray* shown = openTray();
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(window()->form()->actionJob_tray->isChecked());
  shown->close();
  EXPECT_TRUE(shown->isHidden());
  EXPECT_FALSE(window()->form()->actionJob_tray->isChecked());
  window()->form()->actionJob_tray->trigger();
  EXPECT_EQ(tray(), shown);
  EXPECT_TRUE(shown->isVisible());
}

TEST_F(JobTray, ACancelConfirmedWhileTheWorkerRunsReachesTheFarm) {
  ASSERT_NE(openTray(), nullptr);
  script("first");
  script("second");
  ASSERT_TRUE(cards({"first", "second"}));
  // The farm holds its answer to the first statistics request until the
  // second cancel is confirmed.
  // The farm's thread may still answer after the test: the flags outlive it.
  auto held = std::make_shared<std::atomic<bool>>(false), release = std::make_shared<std::atomic<bool>>(false);
  farm().on(TARVELON_MSG_TYPE_CLOUD_GET_JOB_STATISTICS, [held, release](const TestFarmRequest&) {
    if (!held->exchange(true)) waitUntil([release] { return release->load(); });
    return TestFarmReply::withStatus(1);
  });
  struct Release {
    std::shared_ptr<std::atomic<bool>> flag;
    ~Release() { *flag = true; }
  } releaseAtEnd{release};
  QTest::mouseClick(tray()->card("first").close, Qt::LeftButton);
  ASSERT_TRUE(waitUntilQt([&] { return held->load(); }));
  ASSERT_TRUE(tray()->cancelThread().isRunning());
  QTest::mouseClick(tray()->card("second").close, Qt::LeftButton);
  *release = true;
  auto cancelled = [&] { return service().with([](TestFarmServiceState& s) { return s.cancelled; }); };
  ASSERT_TRUE(waitUntilQt([&] { return cancelled().size() == 2; }));
  EXPECT_EQ(cancelled(), (std::set<std::string>{"qid-first", "qid-second"}));
  EXPECT_EQ(asked, QStringList({"Job Tray|Delete selected jobs", "Job Tray|Delete selected jobs"}));
  // Cancelled jobs leave the list, and their cards the tray.
  ASSERT_TRUE(cards({}));
}
