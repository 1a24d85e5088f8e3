// Acting on the jobs of the "My Queue" tab: which context-menu items a
// selection enables and shows, what the restart, cancel, suspend, resume and
// render-queue actions send to the farm, the windows that double-click and
// the menu open, and which folders reach the desktop.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <QCheckBox>
#include <future>
#include <map>

#include "halvex/container/container.h"
#include "kestrin/jobs/dialog_change_priority.h"
#include "kestrin/jobs/dialog_frames.h"
#include "kestrin/jobs/dialog_job_cancel.h"
#include "kestrin/jobs/dialog_job_events.h"
#include "kestrin/jobs/dialog_job_queue.h"
#include "kestrin/jobs/dialog_job_resources.h"
#include "kestrin/jobs/dialog_render_order.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/submission/dialog_recent_job_submit.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/images/progressive_preview.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/names/names.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/jobs/jobs_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

// The objects that put a job into one of the render states the menu tells apart: 2 rendering, 3
// suspended and 1 in error. They are passed as extra objects to usersJob or othersJob.
const std::vector<TestFarmObject> kRendering = {{CLOUD_JOB_FLAGS, 0x1u}, {CLOUD_JOB_RENDER_STATE, 2u}};
const std::vector<TestFarmObject> kSuspended = {{CLOUD_JOB_FLAGS, 0x1u}, {CLOUD_JOB_RENDER_STATE, 3u}};
const std::vector<TestFarmObject> kInError = {{CLOUD_JOB_FLAGS, 0x1u}, {CLOUD_JOB_RENDER_STATE, 1u}};

// The additions go to the end and objects are set in order, so they win over an earlier value.
// Adding flags of 0x1000001 to kRendering replaces its 0x1, which is why the new value repeats
// that bit.
std::vector<TestFarmObject> with(std::vector<TestFarmObject> objects, std::vector<TestFarmObject> more) {
  objects.insert(objects.end(), more.begin(), more.end());
  return objects;
}

// The menu shows an entry "Text..." as "Text ..." (its translation).
QString shownText(QString text) {
  // "Job status..." becomes "Job status ...", while a text that already has the space is left
  // alone, so the tests may use either spelling.
  if (text.endsWith("...") && !text.endsWith(" ...")) text.insert(text.size() - 3, ' ');
  return text;
}
QStringList menu(QAbstractItemView* view, const QString& choose = QString()) {
  return contextMenu(view, choose.isEmpty() ? choose : shownText(choose));
}

// "E" enabled, "D" disabled, "H" hidden, as the menu showed the entry.
QString entryState(const QStringList& entries, QString text) {
  // The text is brought into its shown form first, or "Event list..." would never match. An entry
  // the menu does not know at all also reads "H", so a misspelt name looks like a hidden one.
  text = shownText(text);
  if (entries.contains(text)) return "E";
  if (entries.contains("(" + text + ")")) return "D";
  return "H";
}

// Catches the folders that would otherwise open on the desktop. The handler is set for the whole
// application and per scheme, so an object must live while the click happens, and one must be gone
// before the next is made.
class OpenedUrls : public QObject {
  Q_OBJECT
 public:
  OpenedUrls() { QDesktopServices::setUrlHandler("file", this, "open"); }
  ~OpenedUrls() override { QDesktopServices::unsetUrlHandler("file"); }
  QStringList paths;
 public slots:
  // Qt calls this slot by its name, so renaming it means changing the string in the constructor
  // too.
  void open(const QUrl& url) { paths << url.toLocalFile(); }
};

// Works on the queue tab of the main window that the tests share, so whatever a test changes there
// or in the session globals has to be put back. Message boxes are answered by a hook, dialogs are
// driven through the menu or a button, and the results are read from the farm's state.
class QueueActions : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    window()->resize(1366, 768);
    // The jobs' objects point at these texts.
    user_ = g_sessionUserName.toStdString();
    cid_ = cid();
    // The tests write to these globals directly, so their values after the sign-in are kept for
    // TearDown.
    saved_ = {g_sessionManagesJobs, g_sessionManagesJobs2, g_uiSettingsFlags, g_renderQueueMask.load()};
    // Takes the place of the message boxes, so a question cannot block the test: its text is noted
    // and answer_ is returned at once. The hook captures this fixture and must be removed before
    // the fixture goes.
    uiSetMessageBoxHook([this](QMessageBox::Icon, QWidget*, const QString&, const QString& text,
                               QMessageBox::StandardButtons) {
      asked_ << text;
      return answer_;
    });
  }
  void TearDown() override {
    // Has to come before the waits below: a worker whose reply is still held would keep them
    // waiting until the hold times out. A promise can be set only once, so a test that releases
    // them itself must also empty held_.
    for (auto& held : held_) held.set_value();
    if (DialogJobQueue* queue = tab()) {
      // A worker still running would carry its request over into the next test, so the four of
      // them are waited for while the session is still signed in.
      for (QThread* worker : std::initializer_list<QThread*>{&queue->restartThread(), &queue->priorityThread(),
                                                             &queue->stateThread(), &queue->cancelThread()})
        worker->wait();
      table()->clearSelection();
      // The box is clicked only when it is on, because a click toggles it. The next test expects
      // the plain table.
      if (queue->listByShot()) QTest::mouseClick(queue->findChild<QCheckBox*>("checkBoxListJobsByShot"), Qt::LeftButton);
    }
    uiSetMessageBoxHook(nullptr);
    g_sessionManagesJobs = saved_.manages;
    g_sessionManagesJobs2 = saved_.managesAll;
    g_uiSettingsFlags = saved_.settings;
    g_renderQueueMask = saved_.mask;
    JobsTest::TearDown();
  }
  // Null when the window has no queue tab, which TearDown checks for. The helpers below rely on
  // there being one.
  DialogJobQueue* tab() { return qobject_cast<DialogJobQueue*>(window()->queueTab()); }
  QTableView* table() { return tab()->findChild<QTableView*>("tableViewJobs"); }
  QPushButton* button(const char* name) { return tab()->findChild<QPushButton*>(name); }
  // Clicks the button once the tab's button timer has enabled it for the
  // selection.
  void press(const char* name) {
    QPushButton* pressed = button(name);
    // A failed ASSERT leaves only this function; the calling test goes on.
    ASSERT_TRUE(waitUntilQt([&] { return pressed->isEnabled(); })) << name;
    QTest::mouseClick(pressed, Qt::LeftButton);
  }

  // A job of the signed-in user in the render queue.
  Job usersJob(const std::string& id, std::vector<TestFarmObject> more = {}) {
    // The qid is the job's name with "qid-" in front, so the job "r1" is "qid-r1" on the farm and
    // "r1" in the table.
    Job job{"qid-" + id, id};
    // These are pointers into cid_ and user_, which is why both are members and not locals.
    job.more = {{CLOUD_JOB_CID, cid_.c_str()}, {CLOUD_JOB_USER_NAME, user_.c_str()}};
    job.more.insert(job.more.end(), more.begin(), more.end());
    return job;
  }
  // The same job submitted by another user of the studio.
  Job othersJob(const std::string& id, std::vector<TestFarmObject> more = {}) {
    Job job = usersJob(id, more);
    // These come after the objects usersJob added, so they replace the signed-in user's name. The
    // UID replaces the one scriptJob writes by default.
    job.more.push_back({CLOUD_JOB_USER_NAME, "someone-else"});
    job.more.push_back({CLOUD_JOB_UID, "SOMEONE-ELSE"});
    return job;
  }
  void scriptJobs(const std::vector<Job>& jobs) {
    for (const Job& job : jobs) scriptJob(job);
    // Compares the number of rows in the whole table with this list, so a test hands over all of
    // its jobs in one call. A second call with other jobs would wait for a count that is already
    // exceeded.
    ASSERT_TRUE(waitUntilQt([&] { return jobIds().size() == static_cast<int>(jobs.size()); }))
        << jobIds().join(",").toStdString();
  }
  QStringList jobIds() { return columnTexts(table(), "Job Identifier"); }
  void select(const QStringList& ids) {
    table()->clearSelection();
    // The ids are turned into rows on each call, as their order in the table is not given. An id
    // that is not shown has no row and selects nothing.
    const QStringList shown = jobIds();
    for (const QString& id : ids)
      table()->selectionModel()->select(table()->model()->index(shown.indexOf(id), 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  // The farm keeps the requests of that type waiting until the test ends.
  void holdReplies(uint32_t type) {
    held_.emplace_back();
    // Shared, since the handler may be copied and may run for more than one request, while a plain
    // future can be read only once. The wait has a limit so that a test that fails midway does not
    // hold the farm for good.
    std::shared_future<void> released = held_.back().get_future().share();
    farm().on(type, [released](const TestFarmRequest&) {
      released.wait_for(kTestWaitLimit);
      return TestFarmReply::withStatus(1);
    });
  }
  // Runs the menu entry of the selection and drives the modal dialog of
  // that class that it opens.
  template <typename Dialog>
  bool driveFromMenu(const QString& entry, const std::function<void(Dialog*)>& drive) {
    // Choosing the entry opens the dialog, activeModal finds it, and the last function acts on it.
    // The finder accepts only the asked class, so the static cast after it is valid. The drive
    // function has to end the dialog.
    return driveModal([&] { menu(table(), entry); }, [] { return qobject_cast<Dialog*>(activeModal()); },
                      [&](QWidget* dialog) { drive(static_cast<Dialog*>(dialog)); });
  }
  template <typename Dialog>
  bool driveFromButton(const char* name, const std::function<void(Dialog*)>& drive) {
    return driveModal([&] { press(name); },
                      [] { return qobject_cast<Dialog*>(activeModal()); },
                      [&](QWidget* dialog) { drive(static_cast<Dialog*>(dialog)); });
  }
  TestFarmJob farmJob(const std::string& key) {
    // Returns a copy, so it must be read again to see a change. A missing key is created with
    // default values, which lets a test poll before the request has arrived. An action on several
    // jobs is filed under the joined qids, as in "qid-Q1,qid-Q2".
    return service().with([&](TestFarmServiceState& s) { return s.jobs[key]; });
  }

  QStringList asked_;
  QMessageBox::StandardButton answer_ = QMessageBox::Yes;
  std::string user_, cid_;
  std::vector<std::promise<void>> held_;
  struct Saved {
    bool manages, managesAll;
    uint32_t settings, mask;
  } saved_{};
};

template <typename Window>
std::vector<Window*> shownWindows() {
  // The windows are gathered into a list of their own, so closeAll can close them without walking
  // a collection that changes under it.
  std::vector<Window*> found;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible()) found.push_back(window);
  return found;
}

template <typename Window>
void closeAll() {
  for (Window* window : shownWindows<Window>()) window->close();
}

}  // namespace

TEST_F(QueueActions, TheSelectionDecidesWhichItemsAreEnabledAndShown) {
  // The five jobs differ in owner, render state and flags, so each case below can pick its mix by
  // selection alone. "ro" carries the extra flag bit 0x1000000 that makes its case read-only.
  scriptJobs({usersJob("r1", kRendering), usersJob("r2", kRendering), othersJob("o1", kRendering),
              usersJob("ro", with(kRendering, {{CLOUD_JOB_FLAGS, 0x1000001u}})), usersJob("err", kInError)});
  // One selection with the session values it is tried under. The expected map names just the
  // entries that the case is about; others may have any state.
  struct Case {
    const char* name;
    QStringList selected;
    bool manages = false, managesAll = false;
    uint32_t settings = 0;
    std::map<QString, QString> expected;
  };
  // The cases differ from their neighbours in few points, so a failure points to a rule: "r1" with
  // "o1" has Suspend disabled without a permission and enabled when managing all jobs, and one
  // read-only job in the selection disables even "Job status..." although both permissions are
  // set.
  const Case cases[] = {
      {"one rendering job", {"r1"}, false, false, 0,
       {{"Job status...", "E"}, {"Suspend ...", "E"}, {"Suspend (cancel active frames)...", "E"},
        {"Resume ...", "D"}, {"Restart selected jobs...", "D"}, {"Change render priority...", "E"},
        {"Reset render settings ...", "E"}, {"Preflight finalize...", "D"}, {"Cancel ...", "E"},
        {"Event list...", "H"}, {"Render Order...", "H"}, {"Load thumbnails ...", "H"},
        {"Open Project folder ...", "E"}}},
      {"two rendering jobs", {"r1", "r2"}, false, false, 0,
       {{"Suspend ...", "E"}, {"Suspend (cancel active frames)...", "D"}, {"Reset render settings ...", "D"}}},
      {"two owners without a permission", {"r1", "o1"}, false, false, 0,
       {{"Restart selected jobs...", "D"}, {"Reset render settings ...", "D"}, {"Suspend ...", "D"},
        {"Resume ...", "D"}, {"Change render priority...", "D"}, {"Cancel ...", "D"},
        {"Open Project folder ...", "E"}, {"Open Output folder ...", "E"}, {"Job status...", "E"}}},
      {"two owners, managing all jobs", {"r1", "o1"}, false, true, 0,
       {{"Suspend ...", "E"}, {"Cancel ...", "E"}, {"Render Order...", "H"}}},
      {"a read-only job", {"r1", "ro"}, true, true, 0x4,
       {{"Job status...", "D"}, {"Suspend ...", "D"}, {"Cancel ...", "D"}, {"Open Project folder ...", "D"},
        {"Render Order...", "D"}, {"Select Columns ...", "E"}}},
      {"a job in error", {"err"}, false, false, 0,
       {{"Restart selected jobs...", "E"}, {"Suspend ...", "E"}, {"Job status...", "E"}}},
      {"managing the studio's jobs", {"r1"}, true, false, 0, {{"Render Order...", "E"}}},
      {"settings bit 4, own job", {"r1"}, false, false, 0x4, {{"Load thumbnails ...", "E"}}},
      {"settings bit 4, another's job", {"o1"}, false, false, 0x4, {{"Load thumbnails ...", "D"}}},
      {"no selection", {}, true, true, 0x4,
       {{"Open Project folder ...", "D"}, {"Cancel ...", "D"}, {"Load thumbnails ...", "D"},
        {"Select Columns ...", "E"}}},
  };
  for (const Case& c : cases) {
    // Set before the menu is opened, since its entries are read afresh in each case. TearDown puts
    // the globals back.
    g_sessionManagesJobs = c.manages;
    g_sessionManagesJobs2 = c.managesAll;
    g_uiSettingsFlags = c.settings;
    select(c.selected);
    const QStringList entries = menu(table());
    for (const auto& [text, state] : c.expected)
      EXPECT_EQ(entryState(entries, text), state) << c.name << ": " << text.toStdString();
  }
}

TEST_F(QueueActions, AShotRowHidesTheItemsOfSingleJobs) {
  // Gives the jobs everything the four single-job entries ask for, so those entries can disappear
  // only because of the row that is selected. The common shot name puts both jobs under one row.
  const std::vector<TestFarmObject> all = {{CLOUD_JOB_FLAGS, 0x50000001u},
                                           {CLOUD_JOB_FLAGS2, 0x4000u},
                                           {CLOUD_JOB_PROFESSIVE_FILE, "live"},
                                           {CLOUD_JOB_SHOT_NAME, "shot-A"}};
  scriptJobs({usersJob("shot-1", all), usersJob("shot-2", all)});
  const QStringList single = {"Event list...", "Resource list...", "Progressive image ...", "Tile render preview ..."};
  select({"shot-1"});
  QStringList entries = menu(table());
  // The control for the check below: on a plain row of the same record the four entries are
  // enabled.
  for (const QString& text : single) EXPECT_EQ(entryState(entries, text), "E") << text.toStdString();

  QTest::mouseClick(tab()->findChild<QCheckBox*>("checkBoxListJobsByShot"), Qt::LeftButton);
  // Two jobs under one shot leave one top-level row. Waiting for it makes sure the tree has been
  // regrouped before the row is selected.
  ASSERT_EVENTUALLY_QT(tab()->jobs().RowCount(true) == 1);
  auto* tree = tab()->findChild<QTreeView*>("treeViewJobs");
  tree->expandAll();
  // The index without a parent is the shot row itself; the jobs are its children.
  tree->selectionModel()->select(tree->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  entries = menu(tree);
  for (const QString& text : single) EXPECT_EQ(entryState(entries, text), "H") << text.toStdString();
  EXPECT_EQ(entryState(entries, "Select Columns ..."), "E");
  saveScreenshot(window(), "by_shot");
}

TEST_F(QueueActions, RestartAsksAndSendsTheSelectedQids) {
  // Both jobs are in error, because the restart entry is disabled for a job that is rendering.
  scriptJobs({usersJob("Q1", kInError), usersJob("Q2", kInError)});
  select({"Q1", "Q2"});
  answer_ = QMessageBox::No;
  menu(table(), "Restart selected jobs...");
  // One question covers the whole selection of two jobs.
  EXPECT_EQ(asked_, QStringList({"Restart selected jobs ?\n"}));
  EXPECT_FALSE(tab()->restartThread().isRunning());
  answer_ = QMessageBox::Yes;
  menu(table(), "Restart selected jobs...");
  // The two qids travel in one request, joined by a comma, so the farm files one restart under the
  // joined key and none under the single qids.
  ASSERT_EVENTUALLY_QT(farmJob("qid-Q1,qid-Q2").restarts == 1);
  // The request count is read after the worker has ended, so a second request from it would have
  // been counted.
  tab()->restartThread().wait();
  // The declined question sent nothing: one restart in all.
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_JOB_RESTART), 1u);
}

TEST_F(QueueActions, CancelSendsTheStatisticsThenTheCancellationAndTheJobsLeave) {
  // "keep" is never selected, so it shows that the other rows leave because of the cancellation
  // and not because the table was emptied.
  scriptJobs({usersJob("keep", kRendering), usersJob("c1", kRendering), usersJob("c2", kRendering)});
  select({"c1", "c2"});
  // A rejected dialog sends nothing.
  ASSERT_TRUE(driveFromButton<DialogJobCancel>("pushButtonCancel", [](DialogJobCancel* dialog) {
    // pushButton_2 rejects the dialog and pushButton, used further down, accepts it.
    QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
  }));
  ASSERT_TRUE(driveFromMenu<DialogJobCancel>("Cancel ...", [](DialogJobCancel* dialog) {
    // Entry 4 of the list is the reason "Missing textures.", which the farm must receive as text.
    dialog->findChild<QComboBox*>("comboBoxReason")->setCurrentIndex(4);
    saveScreenshot(dialog, "reason");
    QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton"), Qt::LeftButton);
  }));
  // The jobs leave the table before the request reaches the farm: wait for both.
  const auto cancelRequests = [this] {
    return service().with([](TestFarmServiceState& s) { return s.cancelRequests; });
  };
  ASSERT_EVENTUALLY_QT(!cancelRequests().empty() && jobIds() == QStringList({"keep"}));
  // Exactly one entry: both qids go in a single request, with the reason after the bar, and the
  // rejected dialog added none.
  EXPECT_EQ(cancelRequests(), std::vector<std::string>({"qid-c1,qid-c2|Missing textures."}));
  EXPECT_TRUE(farmJob("qid-c1,qid-c2").statisticsReported);
  // Statistics first, then the cancellation.
  std::vector<uint32_t> order;
  // The watch keeps polling in the meantime, so the other request types are left out before the
  // order is compared.
  for (const TestFarmRequest& request : farm().received())
    if (request.header.type == TARVELON_MSG_TYPE_CLOUD_GET_JOB_STATISTICS ||
        request.header.type == TARVELON_MSG_TYPE_CLOUD_CANCEL_JOBS)
      order.push_back(request.header.type);
  EXPECT_EQ(order, std::vector<uint32_t>({TARVELON_MSG_TYPE_CLOUD_GET_JOB_STATISTICS,
                                          TARVELON_MSG_TYPE_CLOUD_CANCEL_JOBS}));
}

TEST_F(QueueActions, SuspendAndResumeSendTheStateCommandAndTheFlag) {
  scriptJobs({usersJob("run", kRendering), usersJob("held", kSuspended)});
  // A menu entry, or the button when entry is null, with the question it must ask and the state
  // and flag the farm must receive.
  struct Case {
    const char* job;
    const char* entry;  // null: the Suspend button
    QString question;
    uint32_t state, flags;
  };
  // Suspending sends state 3 and resuming sends 5. The flag is 1 only for the entry that also
  // cancels the active frames. "run" stays a rendering job in the table throughout, because the
  // scripted record does not follow the command.
  const Case cases[] = {
      {"run", "Suspend (cancel active frames)...", "Suspend selected jobs ?\n", 3, 1},
      {"run", "Suspend ...", "Suspend selected jobs ?\n", 3, 0},
      {"held", "Resume ...", "Resume selected jobs ?\n", 5, 0},
      {"held", nullptr, "Resume selected jobs ?\n", 5, 0},
      {"run", nullptr, "Suspend selected jobs ?\n", 3, 0},
  };
  size_t sent = 0;
  for (const Case& c : cases) {
    const std::string name = std::string(c.job) + " " + (c.entry ? c.entry : "button");
    select({c.job});
    service().with([&](TestFarmServiceState& s) {
      // Three cases send state 3 for the same job, so the farm's entry is emptied first. Otherwise
      // the value left by an earlier case could pass for this one.
      s.jobs["qid-" + std::string(c.job)] = {};
      return 0;
    });
    asked_.clear();
    if (c.entry) {
      menu(table(), c.entry);
    } else {
      auto* suspend = button("pushButtonSuspend");
      // The one button serves both actions, and its label follows the selection with a delay.
      // Clicking before the label has changed would act on the state of the job selected before.
      ASSERT_TRUE(waitUntilQt([&] { return suspend->isEnabled() && suspend->text() == (c.state == 5 ? "Resume" : "Suspend"); }))
          << name;
      QTest::mouseClick(suspend, Qt::LeftButton);
    }
    EXPECT_EQ(asked_, QStringList({c.question})) << name;
    ++sent;
    // The count goes up by one per case, so a case that sent nothing or sent twice would be
    // noticed.
    ASSERT_EVENTUALLY_QT(requests(TARVELON_MSG_TYPE_CLOUD_CHANGE_STATE) == sent);
    // The action does nothing while its worker is busy, so the next case may not start before this
    // one has ended.
    tab()->stateThread().wait();
    const TestFarmJob job = farmJob("qid-" + std::string(c.job));
    EXPECT_EQ(job.state, c.state) << name;
    EXPECT_EQ(job.stateFlags, c.flags) << name;
  }
}

TEST_F(QueueActions, ChangePriorityOffersTheUsableQueuesAndSendsTheChosenOne) {
  // 0x5 has bits 0 and 2 set, so queues 0 and 2 are usable and queue 1 is not.
  g_renderQueueMask = 0x5;
  scriptJobs({usersJob("p1", kRendering)});
  select({"p1"});
  QStringList offered;
  ASSERT_TRUE(driveFromButton<DialogChangePriority>("pushButtonChangePriority", [&](DialogChangePriority* dialog) {
    auto* queues = dialog->findChild<QComboBox*>("comboBoxPriority");
    for (int i = 0; i < queues->count(); ++i) offered << queues->itemText(i);
    // Position 1 in the list is queue 2, because queue 1 is left out. The farm must receive 2,
    // which shows that the queue's number is sent and not its position.
    queues->setCurrentIndex(1);
    saveScreenshot(dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton"), Qt::LeftButton);
  }));
  EXPECT_EQ(offered, QStringList({uiRenderQueueName(0), uiRenderQueueName(2)}));
  ASSERT_EVENTUALLY_QT(farmJob("qid-p1").priority == 2);

  // With no usable queue there is nothing to accept.
  g_renderQueueMask = 0;
  // Made directly and never shown, since just the state of its accept button matters here.
  DialogChangePriority none(tab());
  EXPECT_FALSE(none.findChild<QPushButton*>("pushButton")->isEnabled());
}

TEST_F(QueueActions, ABusyWorkerMakesItsActionDoNothing) {
  g_renderQueueMask = 0x5;
  scriptJobs({usersJob("b1", kRendering)});
  // Set up before any action, so that the first request of either type is already held and its
  // worker stays busy.
  holdReplies(TARVELON_MSG_TYPE_CLOUD_CHANGE_PRIORITY);
  holdReplies(TARVELON_MSG_TYPE_CLOUD_CHANGE_STATE);
  select({"b1"});
  auto acceptPriority = [](DialogChangePriority* dialog) {
    QTest::mouseClick(dialog->findChild<QPushButton*>("pushButton"), Qt::LeftButton);
  };
  ASSERT_TRUE(driveFromMenu<DialogChangePriority>("Change render priority...", acceptPriority));
  menu(table(), "Suspend ...");
  // Both requests have reached the farm and wait there, so from here on both workers are known to
  // be running.
  ASSERT_EVENTUALLY_QT(requests(TARVELON_MSG_TYPE_CLOUD_CHANGE_PRIORITY) == 1 &&
                       requests(TARVELON_MSG_TYPE_CLOUD_CHANGE_STATE) == 1);
  const QStringList entries = menu(table());
  // The menu shows the busy workers by disabling their entries; both ways to suspend share one
  // worker and go together.
  EXPECT_EQ(entryState(entries, "Change render priority..."), "D");
  EXPECT_EQ(entryState(entries, "Suspend ..."), "D");
  EXPECT_EQ(entryState(entries, "Suspend (cancel active frames)..."), "D");
  // The button still asks, and then leaves the busy worker alone.
  ASSERT_TRUE(driveFromButton<DialogChangePriority>("pushButtonChangePriority", acceptPriority));
  press("pushButtonSuspend");
  // The replies must be released before the waits, which would otherwise last until the hold times
  // out. Emptying the list keeps TearDown from setting the same promises again.
  for (auto& held : held_) held.set_value();
  held_.clear();
  tab()->priorityThread().wait();
  tab()->stateThread().wait();
  // Still one each after the workers have ended: the attempts made through the buttons were
  // dropped and not queued for later.
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_CLOUD_CHANGE_PRIORITY), 1u);
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_CLOUD_CHANGE_STATE), 1u);
}

TEST_F(QueueActions, DoubleClickOpensTheFramesOfJobsInTheRenderQueue) {
  // The extra objects are applied after the defaults, so state 5 replaces the render queue state.
  Job uploading = usersJob("uploading", {{CLOUD_JOB_STATE, 5u}});
  scriptJobs({uploading, usersJob("f1", kRendering), usersJob("f2", kRendering), usersJob("f3", kRendering)});
  for (const char* id : {"f1", "f2", "f3"}) {
    const std::string qid = std::string("qid-") + id;
    scriptSlices(qid, {sliceRecord(qid, 1, SLICE_STATE_RENDERING)});
    // The slices must have reached the watch before a frames window is opened on the job.
    ASSERT_TRUE(watchHolds(qid, 1));
  }
  // A double click is a press, then the double-click event of the same row.
  auto doubleClick = [&](const QString& id) {
    // The row is looked up at the time of the click, because the order of the jobs in the table is
    // not given.
    const QPoint row = table()->visualRect(table()->model()->index(jobIds().indexOf(id), 0)).center();
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, {}, row);
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, {}, row);
  };
  doubleClick("uploading");
  EXPECT_TRUE(shownWindows<DialogFrames>().empty());
  doubleClick("f1");
  ASSERT_EVENTUALLY_QT(shownWindows<DialogFrames>().size() == 1);
  EXPECT_EQ(shownWindows<DialogFrames>()[0]->windowTitle(), "f1");
  closeAll<DialogFrames>();

  // One job still uploading: the item is disabled.
  select({"uploading", "f1", "f2", "f3"});
  // One unfit job disables the entry for the whole selection, although the other three could be
  // opened.
  EXPECT_EQ(entryState(menu(table()), "Job status..."), "D");
  select({"f1", "f2", "f3"});
  menu(table(), "Job status...");
  ASSERT_EVENTUALLY_QT(shownWindows<DialogFrames>().size() == 3);
  QStringList titles;
  for (DialogFrames* frames : shownWindows<DialogFrames>()) titles << frames->windowTitle();
  // Sorted because the order of the top-level windows says nothing about the order in which they
  // were opened.
  titles.sort();
  EXPECT_EQ(titles, QStringList({"f1", "f2", "f3"}));
  saveScreenshot(shownWindows<DialogFrames>()[0], "frames");
  closeAll<DialogFrames>();
}

TEST_F(QueueActions, TheJobWindowsOpenWithTheirTitles) {
  // The flags and the file text enable the four entries used below, so one job is enough for all
  // the windows.
  scriptJobs({usersJob("live", {{CLOUD_JOB_FLAGS, 0x50000001u},
                                {CLOUD_JOB_FLAGS2, 0x4000u},
                                {CLOUD_JOB_RENDER_STATE, 2u},
                                {CLOUD_JOB_PROFESSIVE_FILE, "live-key"}})});
  select({"live"});
  menu(table(), "Event list...");
  ASSERT_EVENTUALLY_QT(shownWindows<DialogJobEvents>().size() == 1);
  EXPECT_EQ(shownWindows<DialogJobEvents>()[0]->windowTitle(), "Job Event List: live");
  // Closed before the next step, so that the wait for exactly one window refers to the one that
  // step opens.
  closeAll<DialogJobEvents>();
  // The Events button opens the same list.
  press("pushButtonEvents");
  ASSERT_EVENTUALLY_QT(shownWindows<DialogJobEvents>().size() == 1);
  saveScreenshot(shownWindows<DialogJobEvents>()[0], "events");
  closeAll<DialogJobEvents>();

  menu(table(), "Resource list...");
  ASSERT_EVENTUALLY_QT(shownWindows<DialogJobResources>().size() == 1);
  EXPECT_EQ(shownWindows<DialogJobResources>()[0]->windowTitle(), "Job Resource List: live");
  closeAll<DialogJobResources>();

  // This entry and the tile preview open the same window class. The title and the type of request
  // sent to the farm are what tell them apart, so both are checked.
  menu(table(), "Progressive image ...");
  ASSERT_EVENTUALLY_QT(shownWindows<DialogImageProgressive>().size() == 1);
  EXPECT_EQ(shownWindows<DialogImageProgressive>()[0]->windowTitle(), "Progressive Image: live");
  ASSERT_EVENTUALLY_QT(requests(TARVELON_MSG_TYPE_CLOUD_PROGRESSIVE_GET) > 0);
  HLV_CONTAINER* asked = lastRequest(TARVELON_MSG_TYPE_CLOUD_PROGRESSIVE_GET);
  // The job's CLOUD_JOB_PROFESSIVE_FILE text is the key the window asks the farm for.
  EXPECT_EQ(hlvContainerGetText(asked, ZQV_REQUEST_TEXT), "live-key");
  hlvContainerFree(asked);
  closeAll<DialogImageProgressive>();

  menu(table(), "Tile render preview ...");
  ASSERT_EVENTUALLY_QT(shownWindows<DialogImageProgressive>().size() == 1);
  EXPECT_EQ(shownWindows<DialogImageProgressive>()[0]->windowTitle(), "Tile Render Preview: live");
  ASSERT_EVENTUALLY_QT(requests(TARVELON_MSG_TYPE_TILE_RENDER_PREVIEW_GET) > 0);
  closeAll<DialogImageProgressive>();
}

TEST_F(QueueActions, ResetAndPreflightOpenTheResetDialogForTheJob) {
  // The second job differs just in CLOUD_JOB_FLAGS4, whose bit 0 enables the preflight entry.
  scriptJobs({usersJob("plain", kRendering), usersJob("preflight", with(kRendering, {{CLOUD_JOB_FLAGS4, 1u}}))});
  struct Case {
    const char* job;
    const char* entry;
  };
  for (const Case& c : {Case{"plain", "Reset render settings ..."}, Case{"preflight", "Preflight finalize..."}}) {
    select({c.job});
    QString title, jobId;
    ASSERT_TRUE(driveFromMenu<DialogRecentJobSubmit>(c.entry, [&](DialogRecentJobSubmit* dialog) {
      title = dialog->windowTitle();
      // Looks through all the line edits for one that shows the job's id, so the test does not
      // depend on the field's name. If none does, jobId stays empty and the check below fails.
      for (QLineEdit* field : dialog->findChildren<QLineEdit*>())
        if (field->text() == c.job) jobId = field->text();
      saveScreenshot(dialog, c.job);
      // Ends the modal dialog without submitting anything; left open, it would keep the menu
      // action from returning.
      dialog->reject();
    })) << c.entry;
    EXPECT_EQ(title, "Reset Render Settings") << c.entry;
    EXPECT_EQ(jobId, c.job) << c.entry;
  }
}

TEST_F(QueueActions, FolderButtonsOpenOnlyExistingLocalFolders) {
  TempDir base;
  ASSERT_TRUE(writeTestFile(base.file("a-file"), "x"));
  // Kept as named strings because the job objects hold pointers into them until scriptJobs has
  // made the records.
  const std::string folder = base.path(), file = base.file("a-file"), missing = base.file("missing");
  auto folders = [](const std::string& project, const std::string& output, uint32_t flags2) {
    return std::vector<TestFarmObject>{{CLOUD_JOB_USER_PROJECT_FOLDER, project.c_str()},
                                       {CLOUD_JOB_USER_OUTPUT_DIR, output.c_str()},
                                       {CLOUD_JOB_FLAGS2, flags2}};
  };
  Job local = usersJob("local", folders(folder, folder, 0));
  // The same existing folder as in "local", so the flag 0x20000000 alone must keep it from being
  // opened.
  Job farmPaths = usersJob("farm-paths", folders(folder, folder, 0x20000000));
  // A path to a plain file and a path to nothing: existing is not enough, it has to be a folder.
  Job notFolders = usersJob("not-folders", folders(file, missing, 0));
  scriptJobs({local, farmPaths, notFolders});
  struct Case {
    const char* job;
    const char* button;
    bool opened;
  };
  const Case cases[] = {
      {"local", "pushButtonOpenProject", true},      {"local", "pushButtonOpenOutput", true},
      {"farm-paths", "pushButtonOpenProject", false}, {"farm-paths", "pushButtonOpenOutput", false},
      {"not-folders", "pushButtonOpenProject", false}, {"not-folders", "pushButtonOpenOutput", false},
  };
  for (const Case& c : cases) {
    select({c.job});
    // A new catcher per case starts with an empty list, and its destructor takes the handler away
    // before the next one is set.
    OpenedUrls urls;
    press(c.button);
    EXPECT_EQ(urls.paths, c.opened ? QStringList({QString::fromStdString(folder)}) : QStringList())
        << c.job << " " << c.button;
  }
  // The menu items follow the same rule.
  select({"local", "farm-paths", "not-folders"});
  OpenedUrls urls;
  // Three jobs are selected but one folder arrives: "farm-paths" and "not-folders" are skipped
  // without stopping the entry from opening the folder of "local".
  menu(table(), "Open Output folder ...");
  EXPECT_EQ(urls.paths, QStringList({QString::fromStdString(folder)}));
  saveScreenshot(window());
}

#include "queue_actions_test.moc"
