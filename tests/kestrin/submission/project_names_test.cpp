// Edit mode's list of local projects and the "New Project" dialog.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "halvex/container/container.h"
#include "halvex/files/file_list.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "kestrin/submission/project_names.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tests/kestrin/submission/submission_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

class ProjectNamesTest : public SubmissionTest {
 protected:
  void TearDown() override {
    // The folder is a global, so a value left behind would reach the tests that run later in the
    // same process.
    g_projectsFolder.clear();
    SubmissionTest::TearDown();
  }
  // Runs one worker to its end: whether it signalled, and the names it carried.
  bool runWorker(QString* names) {
    // The thread object lives on the stack and must have ended before it is destroyed, which
    // wait() ensures on the way out.
    LoadProjectNamesThread worker;
    HLV_CONTAINER* carried = nullptr;
    bool signalled = false;
    // The direct connection runs the lambda on the worker's thread during the emission. A queued
    // call would need this thread's event loop, which does not run during wait(), so the carrier
    // would arrive too late. Both variables are read only after wait() returns, so they need no
    // lock.
    QObject::connect(&worker, &LoadProjectNamesThread::LoadProjectNamesSignal, &worker,
                     [&](HLV_CONTAINER* carrier) {
                       signalled = true;
                       carried = carrier;
                     },
                     Qt::DirectConnection);
    worker.start();
    worker.wait();
    if (carried) {
      // The claim hands the carrier to this function, which frees it once the names have been
      // copied out. If nothing was carried, the caller's names stay untouched.
      worker.claim(carried);
      *names = hlvContainerIsSet(carried, JOB_PROFILE_REQUEST_PROJECT)
                   ? QString::fromStdString(hlvContainerGetText(carried, JOB_PROFILE_REQUEST_PROJECT))
                   : "<unset>";
      hlvContainerFree(carried);
    }
    return signalled;
  }
};

}  // namespace

TEST(ProjectNamesOf, SplitsTrimsAndKeepsTheFirstOfEachNameWhateverItsCase) {
  // "ALPHA" falls to the earlier "Alpha" and "A" to the "a" split from "a,b". From " c , ," only
  // "c" remains after trimming, since blank pieces are dropped.
  EXPECT_EQ(QStringList({"Alpha", "a", "b", "c"}),
            projectNamesOf({"Alpha", "ALPHA", "a,b", " c , ,", "A", ""}));
  EXPECT_EQ(QStringList({"ALPHA"}), projectNamesOf({"ALPHA", "alpha"}));
}

// Folders only, one level, each name once; the combo sorted by character
// code with no project chosen.
TEST_F(ProjectNamesTest, EditModeListsTheProjectFoldersSortedWithNoneCurrent) {
  const std::string projects = folder("projects");
  // Four names are expected: one of the two Alphas, "a" and "b" from the single folder "a,b"
  // because a comma separates names, and "zeta" without its inner folder. Where the file system
  // ignores letter case, the two Alphas are one folder and the count stays the same.
  for (const char* name : {"Alpha", "ALPHA", "a,b", "zeta/inner"}) fs::create_directories(projects + "/" + name);
  writeTestFile(projects + "/notes.txt", "not a project");
  g_projectsFolder = QString::fromStdString(projects);
  // Of Alpha and ALPHA, the one the listing gives first stays.
  HLV_FILE_LIST* listing = hlvFileListCreate(projects.c_str(), 0, nullptr);
  size_t count = 0;
  // The order of a listing is up to the file system, so the test takes its own listing of the
  // folder instead of assuming which Alpha comes first.
  HLV_FILE_LIST** folders = hlvFileListToArray(listing, &count, 1);
  QString firstAlpha;
  for (size_t i = 0; i < count && firstAlpha.isEmpty(); ++i)
    if (QString(folders[i]->name).compare("alpha", Qt::CaseInsensitive) == 0) firstAlpha = folders[i]->name;
  // The name found was copied into a QString, so it stays valid after the array and the list are
  // released.
  hlvFileListArrayFree(folders);
  hlvFileListDestroy(listing);

  hlvContainerPtr job = savedJob("VT-EDIT");
  // This flag opens the saved job in edit mode, where the combo offers the local projects.
  hlvContainerSet(job.get(), CLOUD_JOB_FLAGS2, 0x20000u);
  DialogJobSubmit* dialog = opener.open(job.get());
  auto* box = dialog->findChild<QComboBox*>("comboBoxProjectFolder");
  // The names come from a worker thread, so the combo fills some time after the dialog opens.
  ASSERT_EVENTUALLY_QT(box->count() == 4);
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  QStringList expected{firstAlpha, "a", "b", "zeta"};
  // QString's own comparison goes by character code, so capitals come first: "Alpha" or "ALPHA"
  // stands before "a".
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, items);
  // QComboBox makes the first entry added current by itself, so the dialog has to clear the choice
  // after filling the list.
  EXPECT_EQ(-1, box->currentIndex());
  EXPECT_EQ("", box->currentText());
  saveScreenshot(dialog, "edit_mode_projects");
  box->showPopup();
  saveScreenshot(box->view()->window(), "project_list");
  box->hidePopup();
}

TEST_F(ProjectNamesTest, AMissingFolderSendsNothingAnEmptyOneNoNames) {
  QString names;
  g_projectsFolder = QString::fromStdString(folder("no-such-projects"));
  EXPECT_FALSE(runWorker(&names));
  fs::create_directories(folder("empty-projects"));
  g_projectsFolder = QString::fromStdString(folder("empty-projects"));
  ASSERT_TRUE(runWorker(&names));
  // The signal came, but its carrier has no project field. The placeholder set in runWorker tells
  // this apart from a field holding empty text.
  EXPECT_EQ("<unset>", names);
}

// The name becomes a folder below the projects folder: one plain component.
TEST_F(ProjectNamesTest, NewProjectTakesOneTrimmedFolderName) {
  struct Row {
    const char* typed;
    bool accepted;
    const char* name;
    bool refused;  // a message says why
  };
  // Outer blanks are trimmed and inner ones kept. A blank name leaves the dialog open without a
  // message, while separators, the two dot names and a tab are refused with one.
  const Row rows[] = {
      {"  x  ", true, "x", false}, {"   ", false, "", false},   {"", false, "", false},
      {"a/b", false, "", true},    {"..", false, "", true},     {".", false, "", true},
      {"a\\b", false, "", true},   {"tab\there", false, "", true}, {"Shot 01", true, "Shot 01", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    seen.clear();
    DialogProjectNew dialog(&opener);
    // Must be shown first, since the check that a refused dialog stays open relies on its
    // visibility.
    dialog.show();
    QSignalSpy finished(&dialog, &QDialog::finished);
    auto* edit = dialog.findChild<QLineEdit*>("lineEditProjectName");
    ASSERT_NE(nullptr, edit);
    edit->setText(QString::fromUtf8(row.typed));
    if (QString(row.typed) == "a/b") saveScreenshot(&dialog, "refused");
    clickNamed(&dialog, "pushButtonApply");
    EXPECT_EQ(row.accepted ? 1 : 0, finished.count());
    EXPECT_EQ(!row.accepted, dialog.isVisible());
    // The name is handed over only on acceptance; after a refusal it must still be empty, whatever
    // was typed.
    EXPECT_EQ(row.accepted ? QString::fromUtf8(row.name) : QString(), dialog.projectName);
    ASSERT_EQ(row.refused ? 1u : 0u, seen.size());
    if (row.refused) {
      EXPECT_EQ("New Project", seen[0].title);
    }
    if (row.accepted) {
      EXPECT_EQ(1, finished.front().front().toInt());
    }
  }
}

TEST_F(ProjectNamesTest, NewProjectCancelRejects) {
  DialogProjectNew dialog(&opener);
  dialog.show();
  EXPECT_EQ("New Project", dialog.windowTitle());
  dialog.findChild<QLineEdit*>("lineEditProjectName")->setText("kept");
  saveScreenshot(&dialog);
  QSignalSpy finished(&dialog, &QDialog::finished);
  // The cancel button goes by this object name. It finishes with 0, QDialog::Rejected, and the
  // typed "kept" must not reach projectName.
  clickNamed(&dialog, "pushButton_2");
  ASSERT_EQ(1, finished.count());
  EXPECT_EQ(0, finished.front().front().toInt());
  EXPECT_TRUE(dialog.projectName.isEmpty());
}
