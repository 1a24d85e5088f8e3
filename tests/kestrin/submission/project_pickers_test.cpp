// The pickers of projects synced on the server: the user's projects, and a
// project's scene files or output folders as the farm lists them (477).
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "halvex/container/container.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/project_pickers.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

// Fixture of both pickers. A test puts the farm's entries in place before it opens a dialog, as
// the dialog's worker thread asks for them without further action by the test. The entries are
// keyed "project|kind", where the kind is the dialog's first argument: 0 for scene files, 1 for
// output folders.
class ProjectPickersTest : public SubmissionTest {
 protected:
  void TearDown() override {
    // The list is a global, so a test that fills it would hand its projects to the next one.
    g_userProjectList.clear();
    SubmissionTest::TearDown();
  }
  // Adds to the rows already under the key, so a second call extends the answer. An empty list
  // still creates the key, which gives an answer with no rows.
  void script(const std::string& key, std::vector<std::pair<const char*, uint64_t>> entries) {
    service().with([&](TestFarmServiceState& state) {
      std::vector<TestFarmRecord>& rows = state.rootProjectEntries[key];
      for (const auto& [path, size] : entries)
        rows.push_back(testFarmRecord(
            testFarmMake({{ROOT_PROJECT_ENTRY_PATH, path}, {ROOT_PROJECT_ENTRY_SIZE, size}})));
      return 0;
    });
  }
  void setDelay(uint32_t ms) {
    service().with([ms](TestFarmServiceState& state) { return state.rootProjectDelayMs = ms; });
  }
};

// Reads through the view's own model, so rows count in the order shown, after sorting.
QString cell(QTableView* view, int row, int column) {
  return view->model()->index(row, column).data().toString();
}

QStringList headers(QTableView* view) {
  QStringList titles;
  for (int i = 0; i < view->model()->columnCount(); ++i)
    titles << view->model()->headerData(i, Qt::Horizontal).toString();
  return titles;
}

}  // namespace

TEST_F(ProjectPickersTest, UserProjectsAreSortedWithTheFirstOfTheListChosen) {
  // "shots" comes first here but last once sorted, so a box that simply stood on its first item
  // would show "assets" and fail.
  g_userProjectList = QStringList{"shots", "assets", "boards"};
  DialogUserProjectSelect dialog(&opener);
  dialog.show();
  saveScreenshot(&dialog);
  EXPECT_EQ("Dialog User Project Selection", dialog.windowTitle());
  auto* box = dialog.findChild<QComboBox*>("comboBox");
  ASSERT_EQ(3, box->count());
  EXPECT_EQ(QStringList({"assets", "boards", "shots"}),
            QStringList({box->itemText(0), box->itemText(1), box->itemText(2)}));
  EXPECT_EQ("shots", box->currentText());
  // Index 1 is "boards" in the sorted box but "assets" in the list as given, so the result must
  // come from the box.
  box->setCurrentIndex(1);
  clickNamed(&dialog, "pushButtonApply");
  EXPECT_EQ(QDialog::Accepted, dialog.result());
  EXPECT_EQ("boards", dialog.selection);

  // With no projects, Apply still accepts and the selection is empty. A caller has to look at the
  // selection as well as the result.
  g_userProjectList.clear();
  DialogUserProjectSelect empty(&opener);
  empty.show();
  clickNamed(&empty, "pushButtonApply");
  EXPECT_EQ(QDialog::Accepted, empty.result());
  EXPECT_EQ("", empty.selection);
  DialogUserProjectSelect cancelled(&opener);
  cancelled.show();
  clickNamed(&cancelled, "pushButton_2");
  EXPECT_EQ(QDialog::Rejected, cancelled.result());
}

// Two scene files sorted by path with their sizes; a double click returns
// the path unchanged. The request names the project, the kind, the studio
// and the application.
TEST_F(ProjectPickersTest, SceneFilesAreListedAndADoubleClickTakesOne) {
  // Scripted in reverse, so the order checked below can only come from sorting.
  script("demo|0", {{"scenes\\b.max", 20480}, {"scenes\\a.max", 1024}});
  // An entry of the other kind under the same project; if it were mixed in, the row count would be
  // 3 and never settle on 2.
  script("demo|1", {{"wrong kind", 1}});
  DialogRootProjectSelect dialog(0, 3, "demo", &opener);
  dialog.show();
  EXPECT_EQ("Searching for scene files in project 'demo'", dialog.windowTitle());
  auto* view = dialog.findChild<QTableView*>("tableView");
  auto* status = dialog.findChild<QLabel*>("labelStatus");
  // The rows come from a worker thread and appear only once the event loop has run, so everything
  // below depends on this wait.
  ASSERT_EVENTUALLY_QT(view->model()->rowCount() == 2);
  QAbstractItemModelTester tester(view->model());
  saveScreenshot(&dialog, "filled");
  EXPECT_EQ("Select scene file", status->text());
  EXPECT_EQ(QStringList({"Scene File", "Size"}), headers(view));
  EXPECT_EQ("scenes\\a.max", cell(view, 0, 0));
  EXPECT_EQ("scenes\\b.max", cell(view, 1, 0));
  // Spaces are dropped so that padding in the cell does not matter; the grouping comma does.
  EXPECT_EQ("1,024", cell(view, 0, 1).remove(' ')) << cell(view, 0, 1).toStdString();

  // The records belong to the test from here on, hence the frees after the checks.
  std::vector<HLV_CONTAINER*> requests = received(TARVELON_MSG_TYPE_ROOT_PROJECT_REQUEST);
  ASSERT_EQ(1u, requests.size());
  EXPECT_EQ("demo", hlvContainerGetText(requests[0], ROOT_PROJECT_TEXT));
  EXPECT_EQ("Studio One", hlvContainerGetText(requests[0], ROOT_PROJECT_STUDIO));
  EXPECT_EQ(0u, hlvContainerInternalGetUint(requests[0], ROOT_PROJECT_COMMAND));
  EXPECT_EQ(3u, hlvContainerInternalGetUint(requests[0], ROOT_PROJECT_FLAGS));
  for (HLV_CONTAINER* request : requests) hlvContainerFree(request);

  // visualRect counts in viewport coordinates, which is why the mouse events go to the viewport
  // and not to the view.
  const QPoint second = view->visualRect(view->model()->index(1, 0)).center();
  QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second);
  QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, second);
  EXPECT_EQ(QDialog::Accepted, dialog.result());
  EXPECT_EQ("scenes\\b.max", dialog.selection);
}

TEST_F(ProjectPickersTest, OutputFoldersShowOneColumn) {
  script("demo|1", {{"renders\\final", 0}});
  DialogRootProjectSelect dialog(1, 17, "demo", &opener);
  dialog.show();
  EXPECT_EQ("Searching for output folders in project 'demo'", dialog.windowTitle());
  auto* view = dialog.findChild<QTableView*>("tableView");
  ASSERT_EVENTUALLY_QT(view->model()->rowCount() == 1);
  saveScreenshot(&dialog, "output");
  EXPECT_EQ("Select output folder", dialog.findChild<QLabel*>("labelStatus")->text());
  EXPECT_EQ(QStringList({"Output Path"}), headers(view));
  // No row selected: a double click takes nothing.
  view->clearSelection();
  // The index passed is invalid on purpose: the dialog goes by the selected row. The same call
  // takes the folder once row 0 is selected.
  dialog.doubleClicked({});
  EXPECT_TRUE(dialog.isVisible());
  view->selectRow(0);
  dialog.doubleClicked({});
  EXPECT_EQ("renders\\final", dialog.selection);
}

// An answer without entries changes the status and leaves the table empty.
TEST_F(ProjectPickersTest, AnEmptyAnswerLeavesAnEmptyTable) {
  script("empty|0", {});
  DialogRootProjectSelect dialog(0, 1, "empty", &opener);
  dialog.show();
  auto* status = dialog.findChild<QLabel*>("labelStatus");
  // Waits for the status, as the row count is 0 from the start and would tell nothing about the
  // answer.
  ASSERT_EVENTUALLY_QT(status->text() == "Select scene file");
  EXPECT_EQ(0, dialog.findChild<QTableView*>("tableView")->model()->rowCount());
}

// A farm that does not answer yet keeps "Searching ...."; Cancel hides the
// dialog at once, its end waits for the request, and an answer that comes
// after Cancel is not shown.
TEST_F(ProjectPickersTest, CancelWhileSearchingHidesAtOnceThenWaitsForTheWorker) {
  script("slow|0", {{"late.max", 1}});
  setDelay(1500);
  // On the heap, so that the moment of its destruction can be chosen and timed.
  auto* dialog = new DialogRootProjectSelect(0, 3, "slow", &opener);
  dialog->show();
  // Cancel must fall while the request is open, so the farm has to have received it first.
  ASSERT_EVENTUALLY_QT(farm().receivedCount(TARVELON_MSG_TYPE_ROOT_PROJECT_REQUEST) == 1);
  EXPECT_EQ("Searching ....", dialog->findChild<QLabel*>("labelStatus")->text());
  saveScreenshot(dialog, "searching");
  QElapsedTimer clock;
  clock.start();
  clickNamed(dialog, "pushButton");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(QDialog::Rejected, dialog->result());
  EXPECT_LT(clock.elapsed(), 1000);
  delete dialog;
  // Deleting blocks until the worker has its answer. The bound lies well below the 1500 ms delay
  // because part of that had passed before the clock started.
  EXPECT_GE(clock.elapsed(), 400);

  // This dialog outlives its answer, unlike the one above. The farm's count runs on through the
  // test, so its request is the second.
  DialogRootProjectSelect late(0, 3, "slow", &opener);
  late.show();
  ASSERT_EVENTUALLY_QT(farm().receivedCount(TARVELON_MSG_TYPE_ROOT_PROJECT_REQUEST) == 2);
  clickNamed(&late, "pushButton");
  // The answer arrives and is delivered to the closed dialog.
  late.findChild<RootProjectThread*>()->wait();
  // The worker has ended, but what it sent to the dialog may still be queued in this thread.
  // Without this call the checks below would pass before the answer was delivered.
  QCoreApplication::processEvents();
  EXPECT_EQ("Searching ....", late.findChild<QLabel*>("labelStatus")->text());
  EXPECT_EQ(0, late.findChild<QTableView*>("tableView")->model()->rowCount());
  EXPECT_TRUE(late.selection.isEmpty());
}

TEST_F(ProjectPickersTest, SignedOutNothingIsAsked) {
  signOut();
  {
    // The inner block destroys the dialog before the farm's count is read. Its end waits for the
    // worker, so a request still on its way would be counted.
    DialogRootProjectSelect dialog(0, 3, "demo", &opener);
    dialog.show();
    QCoreApplication::processEvents();
    EXPECT_EQ("Searching ....", dialog.findChild<QLabel*>("labelStatus")->text());
  }
  EXPECT_EQ(0u, farm().receivedCount(TARVELON_MSG_TYPE_ROOT_PROJECT_REQUEST));
}
