// The "My Profiles" tab of the main window over a projects folder of the
// test's own and the farm, and the copy and move picker.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <deque>
#include <filesystem>

#include "halvex/platform/registry/registry.h"
#include "kestrin/jobs/dialog_job_profiles.h"
#include "kestrin/jobs/dialog_project_copy_move.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/window/shell_seams.h"
#include "kestrin/submission/dialog_job_submit.h"
#include "kestrin/submission/project_names.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tests/kestrin/jobs/job_profiles_fixture.h"
#include "tests/kestrin/jobs/jobs_fixture.h"
#include "tests/support/qt/list_clicks.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace fs = std::filesystem;

namespace {

// The tab's clock is fixed at this value, so that ages can be tested to the second.
constexpr uint32_t kNow = 1800000000;
// The template filter shows the part after the colon, "Tarvelon Verification".
const char* const kVerification = "TARVELON:Tarvelon Verification";

class JobProfilesTab : public JobsTest {
 protected:
  // The globals and registry values that the tab works from are set before any test opens it.
  // Clearing the last and the current project keeps an earlier test from choosing the project
  // shown first.
  void SetUp() override {
    JobsTest::SetUp();
    projects_ = std::make_unique<ProjectsFolder>();
    shellSetClock([] { return kNow; });
    g_renderQueueMask = 0xff;
    g_creditsAvailable = true;
    g_appProfileList = kVerification;
    g_lastProject.clear();
    g_currentProfileProject.clear();
    hlvRegistrySetValue(g_registryRoot, "ProjectShotMode", 0u);
    hlvRegistrySetValue(g_registryRoot, "JobProfileRecent", 0u);
    // Stands in for every message box: it records "title|text" and returns the next prepared
    // answer. With no answer left it returns Ok where that button is offered and No otherwise, so
    // a question the test did not expect is declined.
    uiSetMessageBoxHook([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                               QMessageBox::StandardButtons buttons) {
      boxes << title + "|" + text;
      if (!answers.empty()) {
        const QMessageBox::StandardButton answer = answers.front();
        answers.pop_front();
        return answer;
      }
      return (buttons & QMessageBox::Ok) ? QMessageBox::Ok : QMessageBox::No;
    });
  }
  void TearDown() override {
    // The tab goes first, while the projects folder and the hooks it may use still exist.
    if (window()->tabDialog(ShellDialog::JobProfiles)) window()->form()->actionProject_Job_Submissions->trigger();
    // The hooks refer to this fixture and to locals of the tests, so they must not stay installed
    // beyond this point.
    uiSetMessageBoxHook(nullptr);
    uiSetTextInputHook(nullptr);
    shellSetClock({});
    g_renderQueueMask = 0;
    g_appProfileList.clear();
    g_lastProject.clear();
    g_currentProfileProject.clear();
    // Reset by hand, so that g_projectsFolder is restored before the base fixture is taken down
    // and not only when the members are destroyed.
    projects_.reset();
    JobsTest::TearDown();
  }

  DialogJobProfiles* openTab() {
    // The menu action is a toggle: triggered with the tab open, it would close it. Hence the check
    // first, which makes a repeated call harmless.
    if (!window()->tabDialog(ShellDialog::JobProfiles)) window()->form()->actionProject_Job_Submissions->trigger();
    QWidget* tab = window()->tabDialog(ShellDialog::JobProfiles);
    if (tab) window()->form()->tabWidgetMain->setCurrentWidget(tab);
    return qobject_cast<DialogJobProfiles*>(tab);
  }
  // Needs an open tab; without one the same action would open it.
  void closeTab() { window()->form()->actionProject_Job_Submissions->trigger(); }

  // Waits until no worker of the tab runs and no result waits for it.
  static bool settled(DialogJobProfiles* tab) {
    // One idle check is not enough, because handling a finished worker's result may start the next
    // worker. Each pass therefore waits for idleness, delivers the pending events and looks again.
    // It gives up with false when a wait times out or after 100 passes.
    for (int pass = 0; pass < 100; ++pass) {
      if (!waitUntilQt([&] { return tab->workersIdle() && !tab->submitThread().isRunning(); })) return false;
      QCoreApplication::processEvents();
      if (tab->workersIdle() && !tab->submitThread().isRunning()) return true;
    }
    return false;
  }
  static QTableView* table(DialogJobProfiles* tab) { return tab->findChild<QTableView*>("tableViewProjects"); }
  static QComboBox* combo(DialogJobProfiles* tab, const char* name) { return tab->findChild<QComboBox*>(name); }
  // Sorted, so the tests compare which profiles are listed and not how the view orders them.
  static QStringList shown(DialogJobProfiles* tab) {
    QStringList ids = columnTexts(table(tab), "Job Identifier");
    ids.sort();
    return ids;
  }
  static QStringList comboTexts(QComboBox* box) {
    QStringList texts;
    for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    return texts;
  }
  // Replaces the selection with the rows of the given ids, found by their text in the view's own
  // order. An id that is not listed selects nothing and raises no error.
  static void select(DialogJobProfiles* tab, const QStringList& jobIds) {
    QTableView* view = table(tab);
    view->clearSelection();
    const QStringList ids = columnTexts(view, "Job Identifier");
    for (int row = 0; row < ids.size(); ++row)
      if (jobIds.contains(ids[row]))
        view->selectionModel()->select(view->model()->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // Fills in the session's cid and the fixed time where the test gave none, so a profile is by
  // default this customer's and brand new. A submit time of 0 cannot be asked for, as it is
  // replaced by kNow.
  hlvContainerPtr profile(const std::string& jobId, ProfileFields fields = {}) {
    if (fields.cid.empty()) fields.cid = cid();
    if (fields.submitTime == 0) fields.submitTime = kNow;
    return profileRecord(jobId, projects_->outside(), fields);
  }
  size_t submissions() {
    return service().with([](TestFarmServiceState& state) { return state.submissions.size(); });
  }
  // at() throws on an index that was not submitted, so a test waits for the count first.
  hlvContainerPtr submitted(size_t index) {
    return service().with([&](TestFarmServiceState& state) {
      hlvContainerPtr job(hlvContainerBinaryGetCon(state.submissions.at(index).get(), ZQV_JOB_TRANSFER_JOB));
      hlvContainerUpdateConInPlace(job.get(), tarvelonContainerCloudJob);
      return job;
    });
  }

  std::unique_ptr<ProjectsFolder> projects_;
  QStringList boxes;
  std::deque<QMessageBox::StandardButton> answers;
};

}  // namespace

// The last project comes back (letter case aside); the age filter keeps a
// profile saved exactly 24 hours ago and drops one a second older; another
// customer's profile is grey and can only be re-stamped, after which it may
// be submitted.
TEST_F(JobProfilesTab, ListsFiltersAndRestampsProfiles) {
  // A day is 86400 seconds: DAY-OLD lies at 1799913600, exactly on the limit, and OLDER at
  // 1799913599, one second beyond it.
  hlvContainerPtr day = profile("DAY-OLD", {.submitTime = kNow - 86400});
  hlvContainerPtr older = profile("OLDER", {.submitTime = kNow - 86401});
  hlvContainerPtr foreign = profile("FOREIGN", {.cid = "another-studio"});
  projects_->addProject("ALPHA", {day.get(), older.get(), foreign.get()});
  hlvContainerPtr beta = profile("BETA-1");
  projects_->addProject("BETA", {beta.get()});
  // Lower case on purpose: the folder is BETA, and the current project must end up with the
  // folder's spelling.
  g_lastProject = "beta";

  DialogJobProfiles* tab = openTab();
  ASSERT_NE(tab, nullptr);
  QComboBox* projectList = combo(tab, "comboBoxProject");
  ASSERT_EVENTUALLY_QT(shown(tab) == QStringList({"BETA-1"}));
  EXPECT_EQ(comboTexts(projectList), QStringList({"ALPHA", "BETA"}));
  EXPECT_EQ(g_currentProfileProject, "BETA");

  projectList->setCurrentText("ALPHA");
  ASSERT_EVENTUALLY_QT(shown(tab) == QStringList({"DAY-OLD", "FOREIGN", "OLDER"}));
  EXPECT_EQ(g_lastProject, "ALPHA");
  combo(tab, "comboBoxRecent")->setCurrentText("24 hours");
  // FOREIGN was given no time and so carries kNow; only OLDER falls out.
  ASSERT_EVENTUALLY_QT(shown(tab) == QStringList({"DAY-OLD", "FOREIGN"}));
  EXPECT_EQ(comboTexts(combo(tab, "comboBoxTemplate")), QStringList({"<all>", "Tarvelon Verification"}));

  QTableView* view = table(tab);
  const QStringList ids = columnTexts(view, "Job Identifier");
  // The row is looked up in the view, since the order of the profiles is not fixed by the test.
  const int row = static_cast<int>(ids.indexOf("FOREIGN"));
  EXPECT_EQ(view->model()->index(row, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(90, 90, 90));
  select(tab, {"FOREIGN"});
  QStringList menu = contextMenu(view);
  // The menu helper puts brackets around an entry that cannot be chosen. "Submit ..." is blocked
  // here and "Format to server ..." is open; after the re-stamp the two have changed places.
  EXPECT_TRUE(menu.contains("(Submit ...)")) << menu.join(",").toStdString();
  EXPECT_TRUE(menu.contains("Format to server ...")) << menu.join(",").toStdString();
  saveScreenshot(window(), "job-profiles-tab");

  contextMenu(view, "Format to server ...");
  // Loaded without waiting, so the file must have been rewritten by the time the menu call
  // returns.
  hlvContainerPtr stamped = projects_->load("ALPHA", "FOREIGN");
  ASSERT_NE(stamped, nullptr);
  EXPECT_EQ(hlvContainerGetText(stamped.get(), CLOUD_JOB_CID), cid());
  EXPECT_EQ(hlvContainerGetText(stamped.get(), CLOUD_JOB_USER_PROFILE_PROJECT_NAME), "ALPHA");
  select(tab, {"FOREIGN"});
  ASSERT_EVENTUALLY_QT(tab->submissionAllowed());
  menu = contextMenu(view);
  EXPECT_TRUE(menu.contains("Submit ...")) << menu.join(",").toStdString();
  EXPECT_TRUE(menu.contains("(Format to server ...)")) << menu.join(",").toStdString();
}

// Deleting a project asks twice; only a confirmed text that holds "Yes"
// removes the folder.
TEST_F(JobProfilesTab, DeletesTheProjectOnlyAfterATypedYes) {
  hlvContainerPtr doomed = profile("DOOMED-1");
  projects_->addProject("DOOMED", {doomed.get()});
  // The second project gives the list something to fall back on after the deletion, and shows that
  // the deletion stays with one folder.
  projects_->addProject("KEEP");
  struct Case {
    QMessageBox::StandardButton question;
    bool confirmed;
    const char* typed;
    bool deleted;
  };
  // The first four cases must leave the folder in place, so the deleting one comes last. The typed
  // text is matched by letter case: "yes" does not count, while "Yes, really" does because it
  // contains "Yes".
  const Case cases[] = {
      {QMessageBox::No, true, "Yes", false},
      {QMessageBox::Yes, false, "Yes", false},
      {QMessageBox::Yes, true, "yes", false},
      {QMessageBox::Yes, true, "", false},
      {QMessageBox::Yes, true, "Yes, really", true},
  };
  DialogJobProfiles* tab = openTab();
  ASSERT_NE(tab, nullptr);
  // The first project the listing met stays current: choose.
  ASSERT_EVENTUALLY_QT(combo(tab, "comboBoxProject")->count() == 2);
  combo(tab, "comboBoxProject")->setCurrentText("DOOMED");
  ASSERT_EVENTUALLY_QT(shown(tab) == QStringList({"DOOMED-1"}));
  for (const Case& c : cases) {
    answers = {c.question};
    QStringList labels;
    // Installed anew for each case, since it writes into that case's `labels`. The text is filled
    // in even when the prompt is cancelled, so the second case proves that a "Yes" without
    // confirmation is ignored.
    uiSetTextInputHook([&](QWidget*, const QString& title, const QString& label, QString& text) {
      labels << title + "|" + label;
      text = c.typed;
      return c.confirmed;
    });
    contextMenu(table(tab), "Delete current project ...");
    if (c.deleted) {
      ASSERT_EVENTUALLY_QT(!fs::exists(projects_->path() + "/DOOMED"));
      EXPECT_EQ(comboTexts(combo(tab, "comboBoxProject")), QStringList({"KEEP"}));
    } else {
      EXPECT_TRUE(fs::exists(projects_->file("DOOMED", "DOOMED-1"))) << c.typed;
      // The text prompt may come up only after the first question was answered with Yes: one
      // prompt for Yes, none for No.
      EXPECT_EQ(labels.size(), c.question == QMessageBox::Yes ? 1 : 0);
    }
  }
  EXPECT_TRUE(boxes.contains("Remove project|Remove the current project and all job profiles?"));
  EXPECT_TRUE(fs::is_directory(projects_->path() + "/KEEP"));
}

// "Submit Selected" sends the profile; the farm's 25 and 95 are asked about
// and a Yes sends it again with the bit of the answer; 98 (a missing project
// folder) shows the status box.
TEST_F(JobProfilesTab, SubmissionResultsAskAndSendAgain) {
  hlvContainerPtr good = profile("GOOD");
  // The named folder is never made, so this profile fails before anything is sent to the farm.
  hlvContainerPtr lost = profile("LOST", {.projectFolder = projects_->outside() + "/gone"});
  projects_->addProject("SHOW", {good.get(), lost.get()});
  DialogJobProfiles* tab = openTab();
  ASSERT_NE(tab, nullptr);
  ASSERT_EVENTUALLY_QT(shown(tab) == QStringList({"GOOD", "LOST"}));
  ASSERT_EVENTUALLY_QT(tab->findChild<QPushButton*>("pushButtonSubmitJob")->isVisible());

  // `sent` counts the submissions of the case, the repeated one included. A `resentOid` of 0 means
  // that no second submission is expected.
  struct Case {
    const char* jobId;
    uint32_t farmStatus;
    QMessageBox::StandardButton answer;
    size_t sent;
    HLV_CONTAINER_OID resentOid;
    uint32_t resentBit;
    const char* box;
  };
  // In the first case the farm answers 25, the Yes sends the job again with 0x10 in
  // CLOUD_JOB_FLAGS, and two submissions are counted. With No it stays at one. Status 95 works the
  // same way but sets 0x8 in CLOUD_JOB_FLAGS2. LOST sends nothing, so its farm status plays no
  // part.
  const Case cases[] = {
      {"GOOD", 25, QMessageBox::Yes, 2, CLOUD_JOB_FLAGS, 0x10, "Job id 'GOOD' already exists. Replace existing?\n"},
      {"GOOD", 25, QMessageBox::No, 1, 0, 0, "Job id 'GOOD' already exists. Replace existing?\n"},
      {"GOOD", 95, QMessageBox::Yes, 2, CLOUD_JOB_FLAGS2, 0x8, "The render farm is extremely busy"},
      {"LOST", 1, QMessageBox::Ok, 0, 0, 0, "Job submit|"},
  };
  for (const Case& c : cases) {
    const size_t before = submissions();
    service().with([&](TestFarmServiceState& state) {
      // The list answers the first submission of the case; the repeated one falls to submitStatus,
      // so it is accepted and asks nothing more.
      state.submitStatuses = {c.farmStatus};
      state.submitStatus = 1;
      return 0;
    });
    // Emptied for each case, so that the first box found below belongs to this case.
    boxes.clear();
    answers = {c.answer};
    // A reload still running could replace the rows under the selection, so the tab has to be idle
    // before a row is chosen.
    ASSERT_TRUE(settled(tab));
    ASSERT_EVENTUALLY_QT(tab->submissionAllowed());
    select(tab, {c.jobId});
    clickButton(tab, "pushButtonSubmitJob");
    ASSERT_EVENTUALLY_QT(!boxes.isEmpty()) << c.jobId << " " << c.farmStatus;
    ASSERT_EVENTUALLY_QT(submissions() == before + c.sent);
    EXPECT_TRUE(boxes.front().contains(c.box)) << boxes.front().toStdString();
    if (c.resentOid) {
      // `before` is the index of the case's first submission, which makes `before + 1` the
      // repeated one.
      hlvContainerPtr again = submitted(before + 1);
      EXPECT_TRUE(hlvContainerInternalGetUint(again.get(), c.resentOid) & c.resentBit) << c.farmStatus;
      EXPECT_TRUE(hlvContainerInternalGetUint(again.get(), CLOUD_JOB_FLAGS) & 0x80u);
    }
  }
}

// A profile saved from the submission dialog just before the tab closes is
// still written; an edited profile replaces its file.
TEST_F(JobProfilesTab, SavesWhatTheSubmissionDialogHandsOver) {
  hlvContainerPtr saved = profile("SAVED", {.project = "SHOW"});
  hlvContainerPtr edited = profile("EDITED", {.flags2 = 0x20000, .project = "SHOW"});
  projects_->addProject("SHOW", {saved.get(), edited.get()});
  DialogJobProfiles* tab = openTab();
  ASSERT_NE(tab, nullptr);
  ASSERT_EVENTUALLY_QT(shown(tab) == QStringList({"EDITED", "SAVED"}));

  // The order is fixed: the SAVED pass closes the tab, so it has to be the last.
  for (const char* jobId : {"EDITED", "SAVED"}) {
    // The tab still lists the profile while its file is gone, so a file found later must come from
    // a new write.
    fs::remove(projects_->file("SHOW", jobId));
    select(tab, {jobId});
    contextMenu(table(tab), "Edit ...");
    DialogJobSubmit* dialog = nullptr;
    // The dialog of the previous pass may still be a child of the tab, so both visibility and
    // title are checked.
    for (DialogJobSubmit* open : tab->findChildren<DialogJobSubmit*>())
      if (open->isVisible() && open->windowTitle() == jobId) dialog = open;
    ASSERT_NE(dialog, nullptr) << jobId;
    QCoreApplication::processEvents();
    if (std::string(jobId) == "EDITED") {
      EXPECT_EQ(dialog->findChild<QPushButton*>("pushButtonSubmit")->text(), "Update");
      // The spy is connected before the click; afterwards it could miss a quick write.
      QSignalSpy written(&tab->saveThread(), &JobSaveProfileThread::UpdateJobProfilesSignal);
      clickButton(dialog, "pushButtonSubmit");
      ASSERT_EVENTUALLY_QT(fs::exists(projects_->file("SHOW", jobId))) << boxes.join("\n").toStdString();
      // The write reloads the project; the next selection waits for it.
      ASSERT_EVENTUALLY_QT(written.count() == 1);
      ASSERT_TRUE(settled(tab));
    } else {
      clickButton(dialog, "pushButtonSaveProject");
      closeTab();
      // Checked without waiting: closing the tab must not return before the queued profile is on
      // disk.
      EXPECT_TRUE(fs::exists(projects_->file("SHOW", jobId))) << boxes.join("\n").toStdString();
    }
  }
}

// Without any project the list says so, nothing can be submitted or made
// in it; "New project" makes an upper-case folder and works in it.
TEST_F(JobProfilesTab, NewProjectFromAnEmptyProjectsFolder) {
  DialogJobProfiles* tab = openTab();
  ASSERT_NE(tab, nullptr);
  QComboBox* projectList = combo(tab, "comboBoxProject");
  // The list holds one entry, a notice and no project, which is why the buttons below are hidden.
  ASSERT_EVENTUALLY_QT(comboTexts(projectList) == QStringList({kNoProjectsDefined}));
  ASSERT_TRUE(settled(tab));
  EXPECT_EVENTUALLY_QT(!tab->findChild<QPushButton*>("pushButtonSubmitJob")->isVisible() &&
                       !tab->findChild<QPushButton*>("pushButtonNewJob")->isVisible());
  const QStringList menu = contextMenu(table(tab));
  // The brackets mark both entries as blocked: without a current project there is nothing to add a
  // profile to or to delete.
  EXPECT_TRUE(menu.contains("(New ...)") && menu.contains("(Delete current project ...)"))
      << menu.join(",").toStdString();

  // The click does not return while the dialog is open, so the dialog is found and operated from
  // within driveModal.
  driveModal([&] { clickButton(tab, "pushButtonNewProject"); },
             [] { return qobject_cast<DialogProjectNew*>(activeModal()); },
             [](QWidget* dialog) {
               // The outer blanks are dropped, the inner one stays and the letters are raised: "
               // Night shots " becomes the folder "NIGHT SHOTS".
               dialog->findChild<QLineEdit*>()->setText("  Night shots ");
               clickButton(dialog, "pushButtonApply");
             });
  ASSERT_EVENTUALLY_QT(fs::is_directory(projects_->path() + "/NIGHT SHOTS"));
  EXPECT_EQ(projectList->currentText(), "NIGHT SHOTS");
  EXPECT_EQ(g_currentProfileProject, "NIGHT SHOTS");
  EXPECT_EVENTUALLY_QT(tab->findChild<QPushButton*>("pushButtonSubmitJob")->isVisible());
}

// Each sign-in resets the filters and lists the projects again, and so do
// accepted preferences.
TEST_F(JobProfilesTab, SignInAndPreferencesListTheProjectsAgain) {
  projects_->addProject("FIRST");
  DialogJobProfiles* tab = openTab();
  ASSERT_NE(tab, nullptr);
  QComboBox* projectList = combo(tab, "comboBoxProject");
  ASSERT_EVENTUALLY_QT(comboTexts(projectList) == QStringList({"FIRST"}));
  // Planted so that the reset can be seen: the entry is gone only if the sign-in rebuilt the
  // filter.
  combo(tab, "comboBoxTemplate")->addItem("stale filter", 99u);

  projects_->addProject("SECOND");
  signOut();
  ASSERT_TRUE(signIn(kxd()));
  // The filters are already reset when signIn returns, while the projects come from a worker and
  // have to be waited for.
  EXPECT_EQ(comboTexts(combo(tab, "comboBoxTemplate")), QStringList({"<all>"}));
  ASSERT_EVENTUALLY_QT(comboTexts(projectList) == QStringList({"FIRST", "SECOND"}));

  // Made behind the tab's back, so it can appear only through a new listing.
  projects_->addProject("THIRD");
  driveModal([&] { window()->form()->actionPreferences->trigger(); },
             [] { return activeModal(); },
             [](QWidget* preferences) { clickButton(preferences, "pushButtonApply"); });
  ASSERT_EVENTUALLY_QT(comboTexts(projectList) == QStringList({"FIRST", "SECOND", "THIRD"}));
}

// Copy and move through the tab's menu and the picker: the picker offers
// every project, a move takes the profile out of the source.
TEST_F(JobProfilesTab, MovesProfilesThroughThePicker) {
  hlvContainerPtr shot = profile("SHOT", {.project = "FROM"});
  projects_->addProject("FROM", {shot.get()});
  projects_->addProject("TO");
  DialogJobProfiles* tab = openTab();
  ASSERT_NE(tab, nullptr);
  combo(tab, "comboBoxProject")->setCurrentText("FROM");
  ASSERT_EVENTUALLY_QT(shown(tab) == QStringList({"SHOT"}));
  select(tab, {"SHOT"});
  QStringList offered;
  driveModal([&] { contextMenu(table(tab), "Move ..."); },
             [] { return qobject_cast<DialogProjectCopyMove*>(activeModal()); },
             [&](QWidget* picker) {
               auto* box = picker->findChild<QComboBox*>("comboBox");
               // Copied out while the picker is open; the check follows after it has closed.
               offered = comboTexts(box);
               box->setCurrentText("TO");
               saveScreenshot(picker, "project-move-picker");
               clickButton(picker, "pushButtonApply");
             });
  // The source project is offered too; choosing it is refused on Apply.
  EXPECT_EQ(offered, QStringList({"FROM", "TO"}));
  // The source file is deleted only after a good write, so once it is gone the profile in TO can
  // be loaded without another wait.
  ASSERT_EVENTUALLY_QT(!fs::exists(projects_->file("FROM", "SHOT")));
  hlvContainerPtr moved = projects_->load("TO", "SHOT");
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(hlvContainerGetText(moved.get(), CLOUD_JOB_USER_PROFILE_PROJECT_NAME), "TO");
  // SHOT was the only profile in FROM, so the list of the current project ends up empty.
  ASSERT_EVENTUALLY_QT(shown(tab).isEmpty());
}

TEST(ProjectCopyMovePicker, AcceptsOnlyAnotherProject) {
  struct Case {
    bool move;
    QStringList projects;
    const char* choose;
    bool accepted;
  };
  // The source is "A" in each case. Choosing "A" again or having nothing to choose is refused,
  // while "a" is accepted because the comparison respects letter case.
  const Case cases[] = {
      {false, {"A", "B"}, "A", false},
      {false, {}, "", false},
      {true, {"A", "B"}, "B", true},
      {false, {"A", "a"}, "a", true},
  };
  for (const Case& c : cases) {
    DialogProjectCopyMove picker("A", c.move, c.projects, nullptr);
    picker.show();
    picker.findChild<QComboBox*>("comboBox")->setCurrentText(c.choose);
    clickButton(&picker, "pushButtonApply");
    // A refused Apply leaves the picker open for another choice.
    EXPECT_EQ(picker.isVisible(), !c.accepted) << c.choose;
    // An open dialog has the result Rejected as well, so visibility is what shows that the refusal
    // did not close it.
    EXPECT_EQ(picker.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected) << c.choose;
    // The target stays empty until a choice is accepted, so a refused name does not reach the
    // caller.
    EXPECT_EQ(picker.targetProject, c.accepted ? QString(c.choose) : QString());
    EXPECT_EQ(picker.windowTitle(), c.move ? "Move profiles" : "Copy profiles");
    EXPECT_EQ(picker.findChild<QLabel*>("label")->text(),
              c.move ? "Move selected profiles to:" : "Copy selected profiles to:");
  }
}
