// The "My Activity" tab of the main window against the farm.
#include <QAction>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>

#include "halvex/core/settings.h"
#include "kestrin/jobs/dialog_activity.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/jobs/jobs_fixture.h"
#include "tests/support/qt/list_clicks.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Checks the activity tab against the test farm service: what it lists for a signed-in user, and
// that it sends no request without one. The tests open the tab through the window's menu action,
// which also closes it, so both the helper and TearDown ask whether a tab exists before they
// trigger it. Rows arrive from a thread of the tab, hence the waits before the table is read.
class ActivityTab : public JobsTest {
 protected:
  void TearDown() override {
    if (window()->tabDialog(ShellDialog::Activity)) window()->form()->actionShow_Activity_Log->trigger();
    // The setting outlives a single test, so the 5000 that one of them puts in is taken back here,
    // whichever test has run.
    hlvSettingOverride(HLV_SETTING_JOBS_ACTIVITY_REFRESH_MS, nullptr);
    JobsTest::TearDown();
  }
  // The tab, open and shown (a page of the tab widget that is not the
  // current one is hidden).
  DialogActivity* openTab() {
    // Triggers the action only if no tab is there, so a second call returns the open tab and does
    // not close it.
    if (!window()->tabDialog(ShellDialog::Activity)) window()->form()->actionShow_Activity_Log->trigger();
    QWidget* tab = window()->tabDialog(ShellDialog::Activity);
    if (tab) window()->form()->tabWidgetMain->setCurrentWidget(tab);
    return qobject_cast<DialogActivity*>(tab);
  }
};

TestFarmRecord activity(uint32_t time, uint32_t level, uint32_t type, const char* comment) {
  return testFarmRecord(testFarmMake({{ACTIVITY_TIME, time},
                                      {ACTIVITY_LEVEL, level},
                                      {ACTIVITY_KIND, type},
                                      {ACTIVITY_COMMENT, comment}}));
}

}  // namespace

TEST_F(ActivityTab, ShowsTheStudiosActivityNewestFirst) {
  service().with([&](TestFarmServiceState& state) {
    // The entries are deliberately out of order. By time they come out as 1700003000, 1700002000
    // and 1700001000. Of the two that share a second the first in the list stays, so "submitted"
    // is expected and "the same second" is not.
    state.activity[cid()] = {activity(1700001000, 0, 0, "signed in"), activity(1700003000, 1, 2, "submitted"),
                             activity(1700003000, 0, 3, "the same second"), activity(1700002000, 0, 19, "done")};
    return 0;
  });
  DialogActivity* tab = openTab();
  ASSERT_NE(tab, nullptr);
  // Two activities of one second are one row.
  ASSERT_EVENTUALLY_QT(tab->model()->rowCount() == 3);
  QTableView* table = tab->findChild<QTableView*>("tableView");
  EXPECT_EQ(columnTexts(table, "Event"), QStringList({"JOB SUBMIT", "JOB COMPLETE", "KSN LOGIN"}));
  EXPECT_EQ(columnTexts(table, "Type"), QStringList({"WARN", "INFO", "INFO"}));
  EXPECT_EQ(columnTexts(table, "Comment"), QStringList({"submitted", "done", "signed in"}));
  saveScreenshot(window());
}

TEST_F(ActivityTab, AsksNothingWhileSignedOut) {
  // Comes before the tab is opened, as a tab opened by a signed-in user could already have sent
  // its request.
  signOut();
  hlvSettingOverride(HLV_SETTING_JOBS_ACTIVITY_REFRESH_MS, "5000");
  DialogActivity* tab = openTab();
  ASSERT_NE(tab, nullptr);
  int ticks = 0;
  // Counts the timer's own signal. Three ticks, together with the click on the update button, give
  // the tab several occasions to ask before the checks below.
  QObject::connect(tab->refreshTimer(), &QTimer::timeout, [&] { ++ticks; });
  clickButton(tab, "pushButtonUpdate");
  ASSERT_EVENTUALLY_QT(ticks >= 3);
  // A thread that is neither running nor finished has not been started, so the tab stops before it
  // reaches the thread, not just before the request.
  EXPECT_FALSE(tab->activityThread().isRunning() || tab->activityThread().isFinished());
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_CLOUD_USER_ACTIVITY_LIST), 0u);
}
