// The "My Analysis" tab against the farm's analysis list (583) and its
// removal (582), and the Maya form it opens for a finished analysis.
#include <gtest/gtest.h>

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <filesystem>

#include "cloudapi/apps/maya.h"
#include "halvex/container/container.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/analysis_job.h"
#include "kestrin/submission/dialog_analysis.h"
#include "kestrin/submission/dialog_job_submit_form_maya.h"
#include "tarvelon-ui/panels/panels_widget.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tests/kestrin/submission/analysis_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

const char* const kReadyGlobals =
    R"({"render_globals": {"startFrame": 1, "endFrame": 5, "byFrame": 1, "currentRenderer": "arnold"}})";

class AnalysisTabTest : public AnalysisTest {
 protected:
  size_t listings() { return farmAnalysis().listRequests.size(); }
  std::vector<std::string> operations() { return farmAnalysis().operations; }

  // The tab shown, with the farm's rows in it.
  std::unique_ptr<DialogAnalysis> shownTab(size_t rows) {
    auto tab = std::make_unique<DialogAnalysis>(nullptr);
    tab->show();
    // The tab must be shown first, since a hidden one doesn't list; the wait is over when the
    // farm's rows have arrived.
    EXPECT_EVENTUALLY_QT(tab->model()->rowCount() == static_cast<int>(rows));
    return tab;
  }
  void select(DialogAnalysis& tab, const std::string& key) {
    // A key that matches no row, such as "", leaves the table without a selection, because the old
    // one is cleared first.
    tab.view()->clearSelection();
    for (int row = 0; row < tab.model()->rowCount(); ++row) {
      QModelIndex index = tab.view()->model()->index(row, 0);
      if (hlvContainerGetText(tab.model()->GetContainer(index), ANALYSIS_PROFILE_KEY) == key) tab.view()->selectRow(row);
    }
  }
  // The handlers write through the pointers before emit returns. Both flags start as true, so a
  // false shows that a handler cleared it.
  std::pair<bool, bool> menuStates(DialogAnalysis& tab) {
    bool submit = true, remove = true, visible = true;
    emit tab.model()->MenuEnable(0, &submit, &visible);
    emit tab.model()->MenuEnable(1, &remove, &visible);
    return {submit, remove};
  }
};

}  // namespace

TEST_F(AnalysisTabTest, ListsOnlyWhileShownThenOnEveryTick) {
  setFarmProfiles({analysisProfile("a", ANALYSIS_STATE_QUEUED, "/u/a.mb")});
  DialogAnalysis tab(nullptr);
  auto* timer = tab.findChild<QTimer*>("refreshTimer");
  ASSERT_NE(nullptr, timer);
  int ticks = 0;
  QObject::connect(timer, &QTimer::timeout, [&] { ++ticks; });
  // Waiting for ticks instead of a fixed time proves that the timer does run while the tab is
  // hidden, so the zero below isn't for want of a tick.
  ASSERT_EVENTUALLY_QT(ticks >= 3);
  EXPECT_EQ(0u, listings()) << "a hidden tab asks nothing";

  tab.show();
  ASSERT_EVENTUALLY_QT(tab.model()->rowCount() == 1);
  ASSERT_EVENTUALLY_QT(listings() >= 3);
  // farmAnalysis() returns a temporary; the duplicate keeps the request usable after it is gone.
  hlvContainerPtr request = hlvContainerPtr(_hlvContainerDup(farmAnalysis().listRequests[0].get()));
  EXPECT_EQ(g_sessionCid.toStdString(), hlvContainerGetText(request.get(), ZQV_REQUEST_TEXT2));
  EXPECT_EQ(g_sessionUid.toStdString(), hlvContainerGetText(request.get(), ZQV_REQUEST_TEXT3));
  EXPECT_EQ(1u, hlvContainerInternalGetUint(request.get(), ZQV_REQUEST_FLAGS));

  // A farm that lists nothing empties the table.
  setFarmProfiles({});
  ASSERT_EVENTUALLY_QT(tab.model()->rowCount() == 0);

  // Signed out, the tab asks nothing more and keeps its rows.
  setFarmProfiles({analysisProfile("a", ANALYSIS_STATE_QUEUED, "/u/a.mb")});
  ASSERT_EVENTUALLY_QT(tab.model()->rowCount() == 1);
  signOut();
  // A listing under way at sign-out may still reach the farm. It has to finish before the count is
  // read, or it would look like a request made while signed out.
  tab.listing().wait();
  const size_t before = listings();
  // Back to zero, as the earlier ticks would satisfy the wait at once.
  ticks = 0;
  ASSERT_EVENTUALLY_QT(ticks >= 3);
  EXPECT_EQ(before, listings());
  EXPECT_EQ(1, tab.model()->rowCount());
}

TEST_F(AnalysisTabTest, TheMenuFollowsTheSelectedProfilesState) {
  setFarmProfiles({
      analysisProfile("uploading-0", ANALYSIS_STATE_UPLOADING, "/u/1.mb", "", "", 0),
      analysisProfile("uploading-10", ANALYSIS_STATE_UPLOADING, "/u/2.mb", "", "", 10),
      analysisProfile("queued", ANALYSIS_STATE_QUEUED, "/u/3.mb"),
      analysisProfile("analysing", ANALYSIS_STATE_ANALYSING, "/u/4.mb", "", "", 100),
      analysisProfile("ready", ANALYSIS_STATE_JOB_READY, "/u/5.mb", "", "", 100),
  });
  auto tab = shownTab(5);
  tab->resize(900, 300);
  saveScreenshot(tab.get());
  struct Case {
    const char* key;
    bool submit, remove;
  };
  // Submitting needs a finished analysis. Removing is refused while the scene is partly uploaded
  // (10 percent) or being analysed, but allowed at 0 percent and in the queue. The empty key is
  // the case without a selection: remove stays enabled, and the next test shows what it then does.
  const Case cases[] = {
      {"uploading-0", false, true}, {"uploading-10", false, false}, {"queued", false, true},
      {"analysing", false, false},  {"ready", true, true},          {"", false, true},
  };
  for (const Case& c : cases) {
    select(*tab, c.key);
    EXPECT_EQ(std::make_pair(c.submit, c.remove), menuStates(*tab)) << c.key;
  }
  // The cells the tab paints itself.
  select(*tab, "analysing");
  HLV_CONTAINER* row = tab->model()->GetSelectedContainer();
  ASSERT_NE(nullptr, row);
  // The row is taken from the selection, so the checks hold whatever order the table has its rows
  // in.
  const QModelIndex selected = tab->view()->selectionModel()->selectedRows(0).value(0);
  // Column 0 shows the title that the session's list pairs with the profile name "render".
  EXPECT_EQ("Autodesk Maya", tab->view()->model()->index(selected.row(), 0).data().toString());
  EXPECT_EQ("ANALYSING", tab->view()->model()->index(selected.row(), 2).data().toString());
  EXPECT_EQ(100.0, tab->view()->model()->index(selected.row(), 4).data(CTableViewModel::kProgressRole).toDouble());
}

TEST_F(AnalysisTabTest, RemoveAsksSendsTheKeyAndListsAgain) {
  setFarmProfiles({analysisProfile("gone-1", ANALYSIS_STATE_ERROR, "/u/1.mb"),
                   analysisProfile("kept-2", ANALYSIS_STATE_QUEUED, "/u/2.mb")});
  auto tab = shownTab(2);

  // No selection: the question, then nothing; No: nothing.
  tab->view()->clearSelection();
  // The answer has to be in place before the event: the question opens and closes while the signal
  // is being emitted.
  answers = {QMessageBox::Yes};
  emit tab->model()->MenuEvent(1);
  select(*tab, "gone-1");
  answers = {QMessageBox::No};
  emit tab->model()->MenuEvent(1);
  // Two boxes mean that the question comes up even without a selection; that there is nothing to
  // remove shows after the Yes.
  ASSERT_EQ(2u, seen.size());
  EXPECT_EQ("Analysis Profiles", seen[0].title);
  EXPECT_EQ("Remove selected analysis profile?\n", seen[0].text);
  EXPECT_TRUE(operations().empty());

  answers = {QMessageBox::Yes};
  emit tab->model()->MenuEvent(1);
  // The farm drops the record, and the table shows it after listing again; "kept-2" is the row
  // left.
  ASSERT_EVENTUALLY_QT(tab->model()->rowCount() == 1);
  // One removal on record, so the two earlier events sent nothing even later.
  EXPECT_EQ((std::vector<std::string>{"{\n    \"analysisProfileKey\": \"gone-1\",\n    \"operation\": \"remove\"\n}"}),
            operations());
}

TEST_F(AnalysisTabTest, AFinishedAnalysisOpensTheFormWhichSubmitsAndCloses) {
  const std::string output = folder("renders");
  fs::create_directories(output);
  setFarmProfiles({analysisProfile("queued", ANALYSIS_STATE_QUEUED, "/u/1.mb"),
                   analysisProfile("ready-9", ANALYSIS_STATE_JOB_READY, "/u/shot.mb", "/farm/shot.mb", kReadyGlobals)});
  auto tab = shownTab(2);

  // A profile still queued opens nothing.
  select(*tab, "queued");
  emit tab->model()->MenuEvent(0);
  EXPECT_EQ(nullptr, tab->findChild<DialogJobSubmitForm_Maya*>());

  select(*tab, "ready-9");
  const QModelIndex index = tab->view()->selectionModel()->selectedRows(0).value(0);
  bool closed = false;
  // The form runs modally inside the double click, so emit returns after the form has closed, and
  // the form is filled and submitted from the callback.
  EXPECT_TRUE(driveModal([&] { emit tab->view()->doubleClicked(index); },
                         [] { return qobject_cast<DialogJobSubmitForm_Maya*>(activeModal()); },
                         [&](QWidget* window) {
                           auto* form = static_cast<DialogJobSubmitForm_Maya*>(window);
                           saveScreenshot(form, "form");
                           form->panels()->lineEditWidget("Local Project Options:outputDir")
                               ->setText(QString::fromStdString(output));
                           // The form may be deleted during the click. QPointer then turns null,
                           // and testing it first keeps isVisible() from being called on a dead
                           // object.
                           QPointer<DialogJobSubmitForm_Maya> alive(form);
                           clickNamed(form, "pushButton");
                           closed = !alive || !alive->isVisible();
                         }));
  EXPECT_TRUE(closed);
  std::vector<hlvContainerPtr> jobs = submittedJobs();
  ASSERT_EQ(1u, jobs.size());
  EXPECT_EQ("ready-9", hlvContainerGetText(jobs[0].get(), CLOUD_JOB_ANALYSIS_PROFILE_KEY));
  // Submitting remembers the output folder for the next form.
  char buffer[HLV_REGISTRY_TEXT_MAX] = {};
  EXPECT_STREQ(output.c_str(), hlvRegistryGetString(g_registryRoot, kLastOutputFolderValue, buffer));
}

TEST_F(AnalysisTabTest, AFormWhoseSubmissionFailsShowsWhyAndStaysOpen) {
  const std::string output = folder("renders");
  fs::create_directories(output);
  TestFarmRecord profile = analysisProfile("ready", ANALYSIS_STATE_JOB_READY, "/u/a.mb", "/s/a.mb", kReadyGlobals);
  // Built directly, without a tab and not modal, so the test can look at it after the click.
  DialogJobSubmitForm_Maya form(profile.get(), nullptr);
  form.show();
  form.panels()->lineEditWidget("Local Project Options:outputDir")->setText(QString::fromStdString(output));
  // Signed out after the form is filled, so the failure arises in submitting and not in opening.
  // The output folder exists, so its own check can't be what stops the job.
  signOut();
  clickNamed(&form, "pushButton");
  EXPECT_TRUE(form.isVisible());
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ("Job submit", seen.back().title);
  // Just the word "connection" is pinned, in upper or lower case; the rest of the message may
  // change.
  EXPECT_NE(-1, seen.back().text.indexOf("connection", 0, Qt::CaseInsensitive)) << seen.back().text.toStdString();
  EXPECT_EQ(0u, submissionCount());
}
