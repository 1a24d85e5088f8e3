// The job events and job resources windows of a job, as the job queue
// opens them, against the farm.
#include <QPointer>
#include <QTableView>
#include <QTimer>

#include "halvex/container/container.h"
#include "halvex/core/settings.h"
#include "kestrin/jobs/dialog_job_events.h"
#include "kestrin/jobs/dialog_job_resources.h"
#include "kestrin/jobs/job_windows.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/jobs/jobs_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Adds the two things these tests need on top of a signed-in session: opening a window from a bare
// job record, and replacing the farm's event or resource rows of a qid. The tests hold the windows
// in a QPointer, which turns null when the window is deleted, so a window that goes away by itself
// leaves no dangling pointer behind.
class JobWindows : public JobsTest {
 protected:
  void TearDown() override {
    // Done here and not at the end of the test that sets the interval, so that it also runs when a
    // failed ASSERT leaves that test early.
    hlvSettingOverride(HLV_SETTING_JOBS_EVENTS_REFRESH_MS, nullptr);
    JobsTest::TearDown();
  }
  // The job record the queue hands its windows (the caller frees it).
  static HLV_CONTAINER* job(const char* qid, const char* jobId) {
    HLV_CONTAINER* record = tarvelonContainerCloudJob();
    hlvContainerSet(record, CLOUD_JOB_QID, qid);
    hlvContainerSet(record, CLOUD_JOB_JOB_ID, jobId);
    return record;
  }
  template <typename Window>
  Window* open(Window* (*opener)(HLV_CONTAINER*, QWidget*), const char* qid, const char* jobId) {
    // The record is freed as soon as the opener returns, so a window must have taken what it needs
    // from it by then and may not keep the pointer.
    HLV_CONTAINER* record = job(qid, jobId);
    Window* window = opener(record, nullptr);
    hlvContainerFree(record);
    return window;
  }
  void script(std::map<std::string, std::vector<TestFarmRecord>> TestFarmServiceState::*tables,
              const std::string& qid, std::vector<HLV_CONTAINER*> records) {
    service().with([&](TestFarmServiceState& state) {
      // The member pointer picks the table, jobEvents or jobResources, so one helper serves both
      // windows. Clearing the rows first makes a call replace what an earlier one scripted: the
      // second call in the events test leaves ids 1 and 4, not five rows.
      std::vector<TestFarmRecord>& table = (state.*tables)[qid];
      table.clear();
      for (HLV_CONTAINER* record : records) table.push_back(testFarmRecord(record));
      return 0;
    });
  }
};

HLV_CONTAINER* jobEvent(uint32_t id, uint32_t time, uint32_t type, const char* text) {
  return testFarmMake({{JOB_EVENT_ID, id},
                       {JOB_EVENT_TIME, time},
                       {JOB_EVENT_KIND, type},
                       {JOB_EVENT_TEXT, text}});
}

HLV_CONTAINER* resource(uint32_t index, uint32_t kind, const char* profile, double credits, uint32_t seconds) {
  return testFarmMake({{JOB_RESOURCE_INDEX, index},
                       {JOB_RESOURCE_TIME, 1700000000u},
                       {JOB_RESOURCE_KIND, kind},
                       {JOB_RESOURCE_PROFILE, profile},
                       {JOB_RESOURCE_CREDITS, credits},
                       {JOB_RESOURCE_RENDER_TIME, seconds}});
}

}  // namespace

TEST_F(JobWindows, EventsAskFirstAtTheFirstTickAndFollowTheFarm) {
  const char* qid = "Q-EVENTS";
  // The kinds 0, 1 and 30 are shown by name in the Type column, and the time 0 of the third event
  // stands for no time, which the table shows as "-".
  script(&TestFarmServiceState::jobEvents, qid,
         {jobEvent(1, 1700000000, 0, "submitted"), jobEvent(2, 1700000100, 1, "waiting"),
          jobEvent(3, 0, 30, "lost")});
  // Ticks far enough apart that a request made before the first would be
  // seen before it.
  hlvSettingOverride(HLV_SETTING_JOBS_EVENTS_REFRESH_MS, "30000");
  QPointer<DialogJobEvents> events = open(jobsOpenJobEvents, qid, "Event shot");
  int ticks = 0;
  // Connected before the test first waits, so that ticks delivered during the wait are counted.
  QObject::connect(events->refreshTimer(), &QTimer::timeout, [&] { ++ticks; });
  EXPECT_EQ(events->windowTitle(), "Job Event List: Event shot");
  ASSERT_EVENTUALLY_QT(requests(TARVELON_MSG_TYPE_EVENT_LIST_GET) > 0);
  // A request sent on opening would already have ended the wait above with the count still at 0.
  EXPECT_GE(ticks, 1);
  ASSERT_EVENTUALLY_QT(events->model()->rowCount() == 3);
  QTableView* table = events->findChild<QTableView*>("tableView");
  EXPECT_EQ(columnTexts(table, "Type"), QStringList({"SUBMIT", "QUEUED FOR COMPRESSION", "FATAL"}));
  EXPECT_EQ(columnTexts(table, "Time").last(), "-");
  saveScreenshot(events);

  // New events come, gone ones go.
  script(&TestFarmServiceState::jobEvents, qid,
         {jobEvent(1, 1700000000, 0, "submitted"), jobEvent(4, 1700000200, 30, "failed")});
  // Ids 2 and 3 must vanish and 4 appear in the same open window, so a refresh has to replace the
  // rows and not merely add to them.
  ASSERT_EVENTUALLY_QT(columnTexts(table, "Id") == QStringList({"1", "4"}));
  events->close();
}

TEST_F(JobWindows, AHiddenEventsWindowAsksNothingAndAMinimisedOneGoesOn) {
  QPointer<DialogJobEvents> events = open(jobsOpenJobEvents, "Q-HIDDEN", "Hidden shot");
  int ticks = 0;
  QObject::connect(events->refreshTimer(), &QTimer::timeout, [&] { ++ticks; });
  events->showMinimized();
  const size_t before = requests(TARVELON_MSG_TYPE_EVENT_LIST_GET);
  // Two more requests than before, so that a single late one cannot pass for regular asking.
  ASSERT_EVENTUALLY_QT(requests(TARVELON_MSG_TYPE_EVENT_LIST_GET) >= before + 2);
  events->hide();
  const size_t hidden = requests(TARVELON_MSG_TYPE_EVENT_LIST_GET);
  const int ticksThen = ticks;
  // The timer goes on while the window is hidden. Waiting for three more ticks gives the window
  // three chances to ask, so the check below shows that it passed them over and not that no time
  // went by.
  ASSERT_EVENTUALLY_QT(ticks >= ticksThen + 3);
  // At most the request that ran when it hid.
  EXPECT_LE(requests(TARVELON_MSG_TYPE_EVENT_LIST_GET), hidden + 1);
  events->close();
}

TEST_F(JobWindows, AnAnswerWithoutItsListClosesTheWindow) {
  service().with([](TestFarmServiceState& state) {
    // The two qids named silent and the two with an empty table are different answers of the farm,
    // but the windows must end the same way for both.
    state.silentJobTables = {"Q-EV-SILENT", "Q-RES-SILENT"};
    state.jobEvents["Q-EV-EMPTY"] = {};
    state.jobResources["Q-RES-EMPTY"] = {};
    return 0;
  });
  for (const char* qid : {"Q-EV-SILENT", "Q-EV-EMPTY"}) {
    QPointer<DialogJobEvents> events = open(jobsOpenJobEvents, qid, "Closing shot");
    // Nothing here calls close(). The pointer turns null only when the window object is destroyed,
    // so a window that merely hid itself would fail.
    EXPECT_EVENTUALLY_QT(events.isNull()) << qid;
  }
  for (const char* qid : {"Q-RES-SILENT", "Q-RES-EMPTY"}) {
    QPointer<DialogJobResources> resources = open(jobsOpenJobResources, qid, "Closing shot");
    EXPECT_EVENTUALLY_QT(resources.isNull()) << qid;
  }
}

TEST_F(JobWindows, ResourcesShowTheirHoursAndAskWhileHidden) {
  const char* qid = "Q-RESOURCES";
  // Kind 0 is listed as RESOURCE and kind 1 as PLUGIN. The render times lie on either side of an
  // hour because the text changes its form there.
  script(&TestFarmServiceState::jobResources, qid,
         {resource(1, 0, "Maya 2024", 1.25, 5400), resource(2, 1, "Redshift", 0.5, 60)});
  QPointer<DialogJobResources> resources = open(jobsOpenJobResources, qid, "Resource shot");
  EXPECT_EQ(resources->windowTitle(), "Job Resource List: Resource shot");
  ASSERT_EVENTUALLY_QT(resources->model()->rowCount() == 2);
  QTableView* table = resources->findChild<QTableView*>("tableView");
  EXPECT_EQ(columnTexts(table, "Type"), QStringList({"RESOURCE", "PLUGIN"}));
  // 5400 seconds are 1 h 30 min, or 1.50 hours. 60 seconds are 1/60 of an hour, 0.0167, which
  // rounds to 0.02, and the hours part is left out of the text below one hour.
  EXPECT_EQ(columnTexts(table, "Render Time"), QStringList({"01h 30m 00s   (1.50 hrs)", "01m 00s   (0.02 hrs)"}));
  EXPECT_EQ(columnTexts(table, "Render Credits"), QStringList({"1.250", "0.500"}));
  resources->resize(640, 200);
  saveScreenshot(resources);

  resources->hide();
  const size_t hidden = requests(TARVELON_MSG_TYPE_RESOURCE_LIST_GET);
  // Unlike the events window, this one keeps asking while hidden. One request may have been under
  // way when it hid, so the test waits for two.
  ASSERT_EVENTUALLY_QT(requests(TARVELON_MSG_TYPE_RESOURCE_LIST_GET) >= hidden + 2);
  resources->close();
}
