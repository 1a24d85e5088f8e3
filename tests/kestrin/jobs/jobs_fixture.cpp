/*
 * Gives each job window test a signed-in session and the means to script what the farm tells the
 * job-queue watch. Set-up starts the UDM server, names the account and studio after the running
 * test, signs in and waits until the watch polls; after that a test scripts a job first and its
 * slices second, and waits for the watch or a table to show them. A growing mark ties the two
 * together, as each scripted change is stamped with a higher one. The free functions at the end
 * build slice records and read, select and right-click rows in the views the way a user would.
 */
#include "tests/kestrin/jobs/jobs_fixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include "cloudapi/core/requests_downloads.h"
#include "cloudapi/watch/job_queue_watch.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/computer_name.h"
#include "halvex/core/list.h"
#include "kestrin/jobs/jobs_register.h"
#include "kestrin/shell/session/session_state.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/spinner/waiting_spinner.h"
#include "tarvelon/layouts/layouts.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"

namespace {

// The test's name and run as a studio or account name: letters, digits and
// "-" (a repeated run signs in an account and a studio of its own).
std::string testName() {
  // Counts over the whole process and not per test name, so the second call ends in "-2" whichever
  // test makes it.
  static int run = 0;
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name() + "-" + std::to_string(++run);
  // The cast matters because isalnum is undefined for negative values, which a plain char can
  // hold.
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
  return name;
}

void setMark(HLV_CONTAINER* job, uint64_t mark) { hlvContainerSetUint64(job, CLOUD_JOB_SQL_LAST_UPDATE_TIME, mark); }

}  // namespace

void JobsTest::SetUpTestSuite() {
  jobsRegisterDialogs();
  SessionTest::SetUpTestSuite();
}

void JobsTest::SetUp() {
  SessionTest::SetUp();
  // Created before the sign-in, with admissions held from the start, so no transfer can slip
  // through before the state is set.
  udm_ = std::make_unique<TestFarmUdm>(farm());
  udm_->with([](TestFarmUdmState& state) {
    state.holdAdmissions = true;
    return 0;
  });
  const std::string name = testName();
  kxd_ = "jobs-" + name;
  service().with([&](TestFarmServiceState& state) {
    state.cid = "studio-" + name;
    return 0;
  });
  // Both values are copied into locals and captured by value, so the answer callback does not
  // depend on the fixture object when it runs.
  const std::string quicToken = signInWithQuic_ ? "token-" + kxd_ : std::string();
  const uint32_t flags = signInFlags_;
  addAccount(kxd_, [quicToken, flags](HLV_CONTAINER* answer) {
    testFarmSetTable(answer, ZQV_LOGIN_ANSWER_LEASES,
                     {testFarmRecord(testFarmMake({{LEASE_ID, "lease-jobs"}, {LEASE_NAME, "Jobs lease"}}))});
    if (flags) hlvContainerSet(answer, ZQV_LOGIN_ANSWER_FLAGS, flags);
    if (quicToken.empty()) return;
    // Replaces the flags written above, so it has to carry them along: sign-in flags of 0x2
    // together with a QUIC token give 0x400002. With neither flags nor a token the flags object is
    // not set here at all.
    hlvContainerSet(answer, ZQV_LOGIN_ANSWER_FLAGS, flags | 0x400000u);
    hlvContainerSet(answer, ZQV_LOGIN_ANSWER_QUIC_SESSION_TOKEN, quicToken.c_str());
  });
  // Counted before the sign-in, since the farm's count may already include earlier polls. The wait
  // at the end asks for at least two new ones: the first alone would show that polling began, not
  // that its answer came back.
  const size_t polls = requests(TARVELON_MSG_TYPE_CLOUD_QUEUE_LIST_FOR_USER);
  ASSERT_TRUE(signIn(kxd_));
  // The sign-in dialog ends the spinner that kept the window disabled.
  g_spinner->stop();
  ASSERT_EVENTUALLY_QT(requests(TARVELON_MSG_TYPE_CLOUD_QUEUE_LIST_FOR_USER) > polls + 1);
}

void JobsTest::TearDown() {
  // The session ends while the UDM server still exists. In the other order it could be left
  // talking to a server that is gone.
  SessionTest::TearDown();
  udm_.reset();
}

std::string JobsTest::cid() const { return g_sessionCid.toStdString(); }

void JobsTest::answerQueueFlags(uint32_t flags) {
  service().with([&](TestFarmServiceState& state) {
    // The flags are captured by value because the farm keeps this function and calls it for later
    // answers, long after this call has returned.
    state.queueAnswer = [flags](HLV_CONTAINER* answer) { hlvContainerSet(answer, QUEUE_LIST_FLAGS, flags); };
    return 0;
  });
  // The two globals are the visible effect of the answer. With flags of 0x10 the wait ends when
  // node details are on and slice logs are off; other bits are not waited for.
  ASSERT_EVENTUALLY_QT(g_showNodeDetails == ((flags & 0x10) != 0) &&
                       g_sliceLogAllowed == ((flags & 0x200000) != 0));
}

void JobsTest::scriptJob(const Job& job) {
  HLV_CONTAINER* record = tarvelonContainerCloudJob();
  hlvContainerSet(record, CLOUD_JOB_QID, job.qid.c_str());
  hlvContainerSet(record, CLOUD_JOB_JOB_ID, job.jobId.c_str());
  hlvContainerSet(record, CLOUD_JOB_UID, upperCase(kxd_).c_str());
  hlvContainerSet(record, CLOUD_JOB_STATE, ZQV_JOB_STATE_RENDER_QUEUE);
  hlvContainerSet(record, CLOUD_JOB_PRIORITY, job.priority);
  hlvContainerSet(record, CLOUD_JOB_FLAGS, job.flags);
  hlvContainerSet(record, CLOUD_JOB_FLAGS2, job.flags2);
  hlvContainerSet(record, CLOUD_JOB_DELIVERY_METHOD, job.deliveryMethod);
  hlvContainerSet(record, CLOUD_JOB_TEMPLATE_ID, job.application);
  hlvContainerSet(record, CLOUD_JOB_USER_OUTPUT_DIR, job.outputDir.c_str());
  hlvContainerSet(record, CLOUD_JOB_SERVER_SLICE_WIP, job.sliceWip.c_str());
  hlvContainerSet(record, CLOUD_JOB_SUBMIT_NODE, hlvSystemGetComputerName());
  // Applied last so that a test can replace a default from above: a CLOUD_JOB_STATE of 5 in the
  // extra objects overrides the render queue state, and another UID overrides the signed-in
  // user's.
  for (const TestFarmObject& object : job.more) testFarmSet(record, object.first, object.second);
  // The counter starts at 1 and is raised before use, so the first scripted job carries mark 2.
  // Scripting the same qid again gives it a higher mark than before.
  setMark(record, ++mark_);
  // The queue status counts the job too: a watch that holds no job asks
  // again only while the last queue status counted some.
  service().with([&](TestFarmServiceState& state) {
    state.watchJobs[job.qid] = testFarmRecord(record);
    state.jobs[job.qid].state = ZQV_JOB_STATE_RENDER_QUEUE;
    return 0;
  });
}

void JobsTest::scriptSlices(const std::string& qid, const std::vector<HLV_CONTAINER*>& slices) {
  // One mark for the job and its slices, so that they change together in the eyes of the watch.
  const uint64_t mark = ++mark_;
  service().with([&](TestFarmServiceState& state) {
    std::vector<TestFarmRecord>& scripted = state.watchSlices[qid];
    scripted.clear();
    uint32_t highest = 0;
    for (HLV_CONTAINER* slice : slices) {
      // Overwrites the mark of 1 that sliceRecord puts in, so a test need not care about marks.
      hlvContainerSetUint64(slice, ZQV_SLICE_MARK, mark);
      highest = std::max(highest, hlvContainerInternalGetUint(slice, ZQV_SLICE_NUMBER));
      scripted.push_back(testFarmRecord(slice));
    }
    // The watch asks for the slices numbered up to the job's count.
    if (auto job = state.watchJobs.find(qid); job != state.watchJobs.end()) {
      setMark(job->second.get(), mark);
      // This is the highest slice number and not how many there are: slices 1 and 5 give 5. An
      // empty list gives 0.
      hlvContainerSet(job->second.get(), CLOUD_JOB_NUM_SLICES, highest);
    }
    return 0;
  });
}

// Fetches a new list on each try and destroys it after counting. A missing list counts as 0, so
// waiting for 0 also succeeds when the watch does not know the job.
bool JobsTest::watchHolds(const std::string& qid, size_t count) {
  return waitUntilQt([&] {
    HLV_LIST* slices = zqvCloudGetJobSliceList(cid().c_str(), qid.c_str());
    const size_t held = slices ? hlvListCount(slices) : 0;
    hlvContainerListDestroy(slices);
    return held == count;
  });
}

HLV_CONTAINER* JobsTest::watchedJob(const std::string& qid) {
  HLV_LIST* jobs = zqvCloudGetJobQueue(cid().c_str());
  HLV_CONTAINER* found = nullptr;
  // Popping takes each record out of the list, so each one is either kept for the caller or freed
  // here. The first match is kept; a second record with the same qid is freed like the rest.
  while (auto* job = static_cast<HLV_CONTAINER*>(hlvListPopHead(jobs))) {
    if (!found && hlvContainerGetText(job, CLOUD_JOB_QID) == qid)
      found = job;
    else
      hlvContainerFree(job);
  }
  hlvContainerListDestroy(jobs);
  return found;
}

HLV_CONTAINER* JobsTest::lastRequest(uint32_t type) {
  HLV_CONTAINER* last = nullptr;
  // Goes through the requests in the order the farm lists them and frees the previous copy at each
  // new match, so the caller gets one container, or null when there was no such request.
  for (const TestFarmRequest& request : farm().received())
    if (request.header.type == type) {
      hlvContainerFree(last);
      last = request.container();
    }
  return last;
}

HLV_CONTAINER* JobsTest::registeredTransfer(const std::string& userId2) {
  // The return type is spelled out because the lambda returns a pointer in one place and nullptr
  // in another, which cannot be deduced. The record is duplicated inside the call, so the caller's
  // copy does not depend on the farm keeping its entry.
  return udm_->with([&](TestFarmUdmState& state) -> HLV_CONTAINER* {
    for (const auto& [uid, record] : state.registered)
      if (hlvContainerGetText(record.get(), UDM_TRANSFER_USER_ID2) == userId2) return _hlvContainerDup(record.get());
    return nullptr;
  });
}

HLV_CONTAINER* sliceRecord(const std::string& qid, uint32_t index, uint32_t state,
                           const std::vector<SliceField>& more) {
  // Named locals, since the fields below take pointers into these texts and they must live until
  // testFarmMake has run. Slice 1 of "qid-f1" gets the name "job qid-f1" and the key "qid-f1#1".
  const std::string name = "job " + qid, key = qid + "#" + std::to_string(index);
  std::vector<SliceField> fields = {{ZQV_SLICE_NUMBER, index},
                                    {ZQV_SLICE_STATE, state},
                                    {ZQV_SLICE_FLAGS, 0u},
                                    {ZQV_SLICE_PATH, ""},
                                    {ZQV_SLICE_QID, qid.c_str()},
                                    {ZQV_SLICE_JOB_NAME, name.c_str()},
                                    {ZQV_SLICE_KEY, key.c_str()},
                                    {ZQV_SLICE_MARK, uint64_t{1}}};
  fields.insert(fields.end(), more.begin(), more.end());
  return testFarmMake(fields);
}

QStringList columnTexts(QTableView* view, const QString& title) {
  QAbstractItemModel* model = view->model();
  // An unknown title leaves this at -1 and gives an empty list, just as a table without rows does.
  // If two columns share a title, the last one is read.
  int column = -1;
  for (int i = 0; i < model->columnCount(); ++i)
    if (model->headerData(i, Qt::Horizontal).toString() == title) column = i;
  QStringList texts;
  if (column < 0) return texts;
  for (int row = 0; row < model->rowCount(); ++row) texts << model->index(row, column).data().toString();
  return texts;
}

// Starts from an empty selection and adds whole rows by comparing the text of column 0 with the
// decimal number. A slice that is not in the view is passed over without an error.
void selectSlices(QTableView* view, std::initializer_list<uint32_t> slices) {
  QAbstractItemModel* model = view->model();
  view->clearSelection();
  for (int row = 0; row < model->rowCount(); ++row)
    for (uint32_t slice : slices)
      if (model->index(row, 0).data().toString() == QString::number(slice))
        view->selectionModel()->select(model->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

QStringList contextMenu(QAbstractItemView* view, const QString& choose) {
  QStringList entries;
  const QPoint at(10, 10);
  // The three functions open the menu, find it and act on it. The entries are read inside the
  // third one, while the menu is still up.
  driveModal(
      [&] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &event);
      },
      [] { return qobject_cast<QMenu*>(activePopup()); },
      [&](QWidget* window) {
        auto* menu = static_cast<QMenu*>(window);
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
          if (action->isSeparator()) continue;
          entries << (action->isEnabled() ? action->text() : "(" + action->text() + ")");
          if (action->text() == choose) chosen = action;
        }
        // The click goes to the entry's place in the menu, so a disabled entry is hit but not
        // triggered. If no entry matches, the menu must be closed here, or it would stay open as
        // the active popup.
        if (chosen)
          QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
          menu->close();
      });
  return entries;
}

QWidget* topLevelNamed(const char* className) {
  // Hidden windows are skipped, since a closed window can still be among the top-level widgets.
  // The match includes classes derived from the named one.
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->inherits(className) && widget->isVisible()) return widget;
  return nullptr;
}
