// The "My Recent Jobs" tab over the real client_api.db of the process, with
// resubmissions going to the farm.
#include <QAction>
#include <QItemSelectionModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include "cloudapi/core/recent_jobs.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/util/sqlite/sqlite.h"
#include "kestrin/jobs/dialog_recent_jobs.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/submission/dialog_recent_job_submit.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/jobs/jobs_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

// One row for the recent jobs table. An empty frameList leaves CLOUD_JOB_FRAME_LIST unset in
// record(), so the list shows the "1-10" of CLOUD_JOB_FRAMES instead.
struct RecentJob {
  const char* qid;
  const char* jobId;
  uint32_t submitTime;
  bool present;
  const char* frameList = "";
};

// The test process has no install folder, so start-up opened no database:
// the tests open the real one below a folder of their own, once, as
// start-up would below the configuration folder.
void openRecentJobsDatabase() {
  // Static, so the folder outlives the single test: the database stays open in it until the
  // process ends. Later calls find the table already there and open nothing.
  static TempDir folder;
  if (!zqvCloudRecentJobsTable()) _zqvCloudRecentJobsOpen(folder.path().c_str());
}

// Empties the table through a listing of it. A popped row belongs to this function, and its qid is
// read for the deletion before the row is freed. The emptied list is destroyed last; a null list
// means there is nothing to do.
void clearRecentJobs() {
  HLV_LIST* rows = zqvCloudRecentJobsList();
  if (!rows) return;
  while (auto* row = static_cast<HLV_CONTAINER*>(hlvListPopHead(rows))) {
    hlvSqliteTableDelete(zqvCloudRecentJobsTable(), hlvContainerInternalGetStr(row, CLOUD_JOB_QID));
    hlvContainerFree(row);
  }
  hlvContainerListDestroy(rows);
}

class RecentJobsTab : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    openRecentJobsDatabase();
    // A failure here leaves SetUp() early. GoogleTest then skips the test body but still calls
    // TearDown().
    ASSERT_NE(zqvCloudRecentJobsTable(), nullptr);
    // The database is shared by the tests of this process, and they compare exact row counts, so a
    // leftover row would break them.
    clearRecentJobs();
    // Stands in for the message boxes, which would otherwise wait for a user. The answer is read
    // when the question comes, so a test can change it between two menu choices. The hook holds
    // this fixture and has to be removed in TearDown().
    uiSetMessageBoxHook([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                               QMessageBox::StandardButtons) {
      questions << title + "|" + text;
      return answer;
    });
  }
  void TearDown() override {
    // The same action opens and closes the tab, hence the check that it exists; openTab() makes
    // the opposite check. Closing comes first, so the tab is gone before its rows are.
    if (window()->tabDialog(ShellDialog::RecentJobs)) window()->form()->actionRecent_Jobs->trigger();
    uiSetMessageBoxHook(nullptr);
    // Null takes back the override, so the long interval of the deletion test does not reach the
    // next test.
    hlvSettingOverride(HLV_SETTING_JOBS_RECENT_JOBS_REFRESH_MS, nullptr);
    clearRecentJobs();
    JobsTest::TearDown();
  }

  // Writes one row straight into the table, past any submission. The values in more are set last
  // and so replace the defaults above them, such as the frame list. ASSERT_EQ ends this function
  // and not the calling test, which then fails at its wait for the row count.
  void record(const RecentJob& job, std::vector<TestFarmObject> more = {}) {
    HLV_CONTAINER* row = tarvelonContainerCloudJob();
    hlvContainerSet(row, CLOUD_JOB_QID, job.qid);
    hlvContainerSet(row, CLOUD_JOB_JOB_ID, job.jobId);
    hlvContainerSet(row, CLOUD_JOB_SUBMIT_TIME, job.submitTime);
    hlvContainerSet(row, CLOUD_JOB_FRAMES, "1-10");
    if (*job.frameList) hlvContainerSet(row, CLOUD_JOB_FRAME_LIST, job.frameList);
    hlvContainerSet(row, CLOUD_JOB_FLAGS3, job.present ? ZQV_CLOUD_RECENT_JOB_PRESENT : 0u);
    for (const TestFarmObject& object : more) testFarmSet(row, object.first, object.second);
    ASSERT_EQ(1, hlvSqliteTableInsert(zqvCloudRecentJobsTable(), row));
    hlvContainerFree(row);
  }

  // Opens the tab if needed and brings it to the front. Null means no tab, or one of another
  // class, so callers assert on the result before using it.
  DialogRecentJobs* openTab() {
    if (!window()->tabDialog(ShellDialog::RecentJobs)) window()->form()->actionRecent_Jobs->trigger();
    QWidget* tab = window()->tabDialog(ShellDialog::RecentJobs);
    if (tab) window()->form()->tabWidgetMain->setCurrentWidget(tab);
    return qobject_cast<DialogRecentJobs*>(tab);
  }
  static QTableView* tableOf(DialogRecentJobs* tab) { return tab->findChild<QTableView*>("tableView"); }

  // Selects the rows of these job ids.
  static void select(QTableView* view, const QStringList& jobIds) {
    // Column 1 holds the job id. Ids that are not listed are passed over, and an empty list just
    // leaves the selection cleared. The Rows flag widens the cell in column 0 to its whole row.
    view->clearSelection();
    QAbstractItemModel* model = view->model();
    for (int row = 0; row < model->rowCount(); ++row)
      if (jobIds.contains(model->index(row, 1).data().toString()))
        view->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

  QStringList questions;
  QMessageBox::StandardButton answer = QMessageBox::Yes;
};

// The submit times fall from kKept to kGone, which gives the expected list order. kGone also lacks
// the present bit and has a frame list of its own.
const RecentJob kKept{"Q-KEPT", "kept-job", 1700000300, true};
const RecentJob kOther{"Q-OTHER", "other-job", 1700000200, true};
const RecentJob kGone{"Q-GONE", "gone-job", 1700000100, false, "1-5,9"};

}  // namespace

TEST_F(RecentJobsTab, ListsTheTableNewestFirstWithFrameLists) {
  // Recorded with submit times 100, 300, 200 (last digits), so neither the insertion order nor its
  // reverse matches the expected newest-first list.
  for (const RecentJob& job : {kGone, kKept, kOther}) record(job);
  DialogRecentJobs* tab = openTab();
  ASSERT_NE(tab, nullptr);
  ASSERT_EVENTUALLY_QT(tab->model()->rowCount() == 3);
  QTableView* table = tableOf(tab);
  EXPECT_EQ(columnTexts(table, "Job Identifier"), QStringList({"kept-job", "other-job", "gone-job"}));
  // The row of kGone holds both "1-10" and "1-5,9": the frame list wins where there is one.
  EXPECT_EQ(columnTexts(table, "Frames"), QStringList({"1-10", "1-10", "1-5,9"}));
  saveScreenshot(window());
}

// Flags3's bit decides resubmission, never deletion. (The menu writes
// "Resubmit..." as translated texts end: "Resubmit ...".)
TEST_F(RecentJobsTab, MenuFollowsTheSelection) {
  for (const RecentJob& job : {kGone, kKept, kOther}) record(job);
  DialogRecentJobs* tab = openTab();
  ASSERT_NE(tab, nullptr);
  ASSERT_EVENTUALLY_QT(tab->model()->rowCount() == 3);
  // Parentheses mark a disabled entry. The single resubmission needs exactly one row with the bit,
  // the selected one needs the bit on every chosen row, and deletion needs any selection. One gone
  // job beside a kept one is therefore enough to block both resubmissions.
  const struct {
    QStringList selection;
    QStringList menu;
  } cases[] = {
      {{}, {"(Resubmit ...)", "(Resubmit selected ...)", "(Delete selected ...)"}},
      {{"kept-job"}, {"Resubmit ...", "Resubmit selected ...", "Delete selected ..."}},
      {{"gone-job"}, {"(Resubmit ...)", "(Resubmit selected ...)", "Delete selected ..."}},
      {{"kept-job", "gone-job"}, {"(Resubmit ...)", "(Resubmit selected ...)", "Delete selected ..."}},
      {{"kept-job", "other-job"}, {"(Resubmit ...)", "Resubmit selected ...", "Delete selected ..."}},
  };
  for (const auto& c : cases) {
    select(tableOf(tab), c.selection);
    EXPECT_EQ(contextMenu(tableOf(tab)), c.menu) << c.selection.join(",").toStdString();
  }
}

TEST_F(RecentJobsTab, DoubleClickOpensTheFormOnlyForOneSendableRow) {
  for (const RecentJob& job : {kGone, kKept, kOther}) record(job);
  DialogRecentJobs* tab = openTab();
  ASSERT_NE(tab, nullptr);
  ASSERT_EVENTUALLY_QT(tab->model()->rowCount() == 3);
  QTableView* table = tableOf(tab);
  // Emits the view's signal directly, with row 0 each time. That row is kept-job, the newest, so
  // what differs between the three attempts is the selection and not the clicked index.
  auto doubleClick = [&] {
    QMetaObject::invokeMethod(table, "doubleClicked", Q_ARG(QModelIndex, table->model()->index(0, 0)));
  };
  auto form = [] { return qobject_cast<DialogRecentJobSubmit*>(activeModal()); };
  auto close = [](QWidget* found) { found->close(); };
  select(table, {"kept-job", "other-job"});
  // No form may come up here, so the wait is cut to 500 ms instead of the default.
  EXPECT_FALSE(driveModal(doubleClick, form, close, std::chrono::milliseconds(500)));
  select(table, {"gone-job"});
  EXPECT_FALSE(driveModal(doubleClick, form, close, std::chrono::milliseconds(500)));
  select(table, {"kept-job"});
  EXPECT_TRUE(driveModal(doubleClick, form, [](QWidget* found) {
    saveScreenshot(found, "recent_job_resubmit_form");
    found->close();
  }));
  // Opening and closing the form must not send anything by itself.
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_CLOUD_HISTORY_REQUEUE_REQUEST), 0u);
}

TEST_F(RecentJobsTab, ResubmitSelectedSendsEachJobOnceWithItsSettings) {
  // The start, end, step and slice values 3, 40, 2 and 4 differ, so two frame fields exchanged on
  // the way would show up below.
  record(kKept, {{CLOUD_JOB_JOB_DESCRIPTION, "night shot"},
                 {CLOUD_JOB_START_FRAME, uint32_t{3}},
                 {CLOUD_JOB_END_FRAME, uint32_t{40}},
                 {CLOUD_JOB_STEP_FRAME, uint32_t{2}},
                 {CLOUD_JOB_FRAMES_PER_SLICE, uint32_t{4}},
                 {CLOUD_JOB_FRAME_LIST, "3-9,40"},
                 {CLOUD_JOB_USER_OUTPUT_DIR, "/renders/night"},
                 {CLOUD_JOB_PRIORITY, uint32_t{5}}});
  record(kOther);
  DialogRecentJobs* tab = openTab();
  ASSERT_NE(tab, nullptr);
  ASSERT_EVENTUALLY_QT(tab->model()->rowCount() == 2);
  select(tableOf(tab), {"kept-job", "other-job"});

  // Refusing comes first: requests sent in spite of it would add to the count of two expected
  // after the second attempt.
  answer = QMessageBox::No;
  contextMenu(tableOf(tab), "Resubmit selected ...");
  EXPECT_EQ(questions, QStringList({"Recent Jobs|Resubmit selected ?\n"}));
  answer = QMessageBox::Yes;
  contextMenu(tableOf(tab), "Resubmit selected ...");
  // The farm can have both requests before the worker has ended, so the wait covers both. The
  // thread's job list is read after that, when nothing else changes it.
  ASSERT_EVENTUALLY_QT(service().with([](TestFarmServiceState& s) {
    return s.resubmissions[TARVELON_MSG_TYPE_CLOUD_HISTORY_REQUEUE_REQUEST].size();
  }) == 2u && tab->submitListThread().isFinished());
  EXPECT_TRUE(tab->submitListThread().jobs.empty());

  std::map<std::string, TestFarmRecord> sent;
  // Two requests arrived in all, so finding both qids as keys proves that neither job was sent
  // twice.
  service().with([&](TestFarmServiceState& s) {
    for (const TestFarmRecord& r : s.resubmissions[TARVELON_MSG_TYPE_CLOUD_HISTORY_REQUEUE_REQUEST])
      sent[hlvContainerInternalGetStr(r.get(), REQUEUE_REQUEST_QID)] = r;
    return 0;
  });
  ASSERT_EQ(sent.count("Q-KEPT"), 1u);
  ASSERT_EQ(sent.count("Q-OTHER"), 1u);
  HLV_CONTAINER* kept = sent["Q-KEPT"].get();
  // The job's priority 5 travels as REQUEUE_REQUEST_QUEUE. The command and the reserved field have
  // no counterpart in the recorded row.
  const struct {
    HLV_CONTAINER_OID oid;
    uint32_t number;
  } numbers[] = {{REQUEUE_REQUEST_COMMAND, 2},     {REQUEUE_REQUEST_START_FRAME, 3},
                 {REQUEUE_REQUEST_END_FRAME, 40},  {REQUEUE_REQUEST_STEP_FRAME, 2},
                 {REQUEUE_REQUEST_FRAMES_PER_SLICE, 4}, {REQUEUE_REQUEST_RESERVED, 0},
                 {REQUEUE_REQUEST_QUEUE, 5}};
  for (const auto& n : numbers) EXPECT_EQ(hlvContainerInternalGetUint(kept, n.oid), n.number) << std::hex << n.oid;
  const struct {
    HLV_CONTAINER_OID oid;
    const char* text;
  } texts[] = {{REQUEUE_REQUEST_JOB_ID, "kept-job"},
               {REQUEUE_REQUEST_DESCRIPTION, "night shot"},
               {REQUEUE_REQUEST_FRAME_LIST, "3-9,40"},
               {REQUEUE_REQUEST_OUTPUT_DIR, "/renders/night"}};
  for (const auto& t : texts) EXPECT_STREQ(hlvContainerInternalGetStr(kept, t.oid), t.text) << std::hex << t.oid;
  // Checked by presence, since a field set to zero would still be sent.
  EXPECT_FALSE(hlvContainerIsSet(kept, REQUEUE_REQUEST_UNUSED));
}

TEST_F(RecentJobsTab, DeletionRemovesTheRowsAndRefreshesAtOnce) {
  // One hour, far longer than the test waits, so a timed refresh cannot be what removes the row
  // from the view. It is set before the tab opens.
  hlvSettingOverride(HLV_SETTING_JOBS_RECENT_JOBS_REFRESH_MS, "3600000");
  for (const RecentJob& job : {kGone, kKept}) record(job);
  DialogRecentJobs* tab = openTab();
  ASSERT_NE(tab, nullptr);
  ASSERT_EVENTUALLY_QT(tab->model()->rowCount() == 2);
  select(tableOf(tab), {"gone-job"});
  contextMenu(tableOf(tab), "Delete selected ...");
  EXPECT_EQ(questions, QStringList({"Recent Jobs|Permanently remove selected jobs ?\n"}));
  ASSERT_EVENTUALLY_QT(columnTexts(tableOf(tab), "Job Identifier") == QStringList({"kept-job"}));
  EXPECT_FALSE(hlvSqliteTableKeyExists(zqvCloudRecentJobsTable(), "Q-GONE"));
  EXPECT_TRUE(hlvSqliteTableKeyExists(zqvCloudRecentJobsTable(), "Q-KEPT"));
}
