// The render order window over the client's job list of the studio (the
// real job-queue watch): the queue's jobs numbered in their stored order,
// exchanges of places, the frame-count ordering, another render queue, and
// what Apply, Clear Render Order and a queue move send. And the reason
// dialog of a cancellation.
#include <QComboBox>
#include <QItemSelectionModel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <map>

#include "kestrin/jobs/dialog_change_priority.h"
#include "kestrin/jobs/dialog_job_cancel.h"
#include "kestrin/jobs/dialog_job_queue.h"
#include "kestrin/jobs/dialog_render_order.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/main_window.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/render/render_queue.h"
#include "cloudapi/core/requests_jobs.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/protocol/msg_types.h"
#include "tests/kestrin/jobs/jobs_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

// The menu shows an entry "Text..." as "Text ..." (its translation).
QString shownText(QString text) {
  // size() - 3 is the place of the first dot: "Render Order..." has 15 characters, so the space
  // goes in at 12. A text that already ends in " ..." stays as it is.
  if (text.endsWith("...") && !text.endsWith(" ...")) text.insert(text.size() - 3, ' ');
  return text;
}
// Without a choice the call just returns the entries. The empty string is passed on untouched, as
// it means that nothing is to be chosen.
QStringList menu(QAbstractItemView* view, const QString& choose = QString()) {
  return contextMenu(view, choose.isEmpty() ? choose : shownText(choose));
}

// These numbers also serve as bit positions in g_renderQueueMask.
constexpr uint32_t kQueue = 7, kOtherQueue = 3;

class RenderOrder : public JobsTest {
 protected:
  void SetUp() override {
    JobsTest::SetUp();
    // Both globals belong to the process, so a test that changes them would affect the later ones.
    // They are saved here and put back in TearDown().
    savedMask_ = g_renderQueueMask;
    savedManages_ = g_sessionManagesJobs;
    uiSetMessageBoxHook([this](QMessageBox::Icon, QWidget*, const QString&, const QString& text,
                               QMessageBox::StandardButtons) {
      asked_ << text;
      return answer_;
    });
    // A, B, C in the queue, ordered 1, 2, 3; E, D, F in another, stored
    // in that order.
    struct Row {
      const char* id;
      uint32_t queue, order, frames;
    };
    // The frame counts 10, 30, 20 rank the first queue as B, C, A, unlike its stored order. The
    // other queue has gaps in its orders (2, 4, 9), which tells numbering afresh apart from
    // showing the stored values.
    const Row rows[] = {{"A", kQueue, 1, 10},      {"B", kQueue, 2, 30},      {"C", kQueue, 3, 20},
                        {"D", kOtherQueue, 4, 5}, {"E", kOtherQueue, 2, 5}, {"F", kOtherQueue, 9, 5}};
    // Named strings, because the c_str() pointers taken from them below must stay valid until
    // scriptJob() has run.
    const std::string user = g_sessionUserName.toStdString(), studio = cid();
    for (const Row& r : rows) {
      // The qid differs from the job id: the tables show "A", while the farm's requests carry
      // "qid-A".
      Job job{std::string("qid-") + r.id, r.id, r.queue};
      job.more = {{CLOUD_JOB_CID, studio.c_str()},
                  {CLOUD_JOB_USER_NAME, user.c_str()},
                  {CLOUD_JOB_USER_RENDER_ORDER, r.order},
                  {CLOUD_JOB_NUM_FRAMES, r.frames},
                  {CLOUD_JOB_FLAGS, 0x1u},
                  {CLOUD_JOB_RENDER_STATE, 2u},
                  {CLOUD_JOB_FRAMES, "1-10"}};
      scriptJob(job);
    }
    auto* jobs = qobject_cast<DialogJobQueue*>(window()->queueTab())->findChild<QTableView*>("tableViewJobs");
    // The render order window works on the client's job list, so a test may start once all six
    // jobs have arrived there.
    ASSERT_EVENTUALLY_QT(columnTexts(jobs, "Job Identifier").size() == 6);
  }
  void TearDown() override {
    uiSetMessageBoxHook(nullptr);
    g_renderQueueMask = savedMask_;
    g_sessionManagesJobs = savedManages_;
    JobsTest::TearDown();
  }
  static QTableView* view(DialogRenderOrder* dialog) { return dialog->findChild<QTableView*>("tableView"); }
  // Job id -> the shown order.
  static std::map<QString, QString> orders(DialogRenderOrder* dialog) {
    // Pairs two columns of the view row by row. The result is a map, so comparing it checks which
    // number a job has and not the row it stands in. The loop stops at the shorter column.
    const QStringList ids = columnTexts(view(dialog), "Job Identifier");
    const QStringList numbers = columnTexts(view(dialog), "Render Order");
    std::map<QString, QString> shown;
    for (int i = 0; i < ids.size() && i < numbers.size(); ++i) shown[ids[i]] = numbers[i];
    return shown;
  }
  // Replaces the selection. The ids have to be in the queue shown, as an unknown one is looked up
  // as row -1; an empty list clears the selection.
  static void select(DialogRenderOrder* dialog, const QStringList& ids) {
    QTableView* table = view(dialog);
    table->clearSelection();
    const QStringList shown = columnTexts(table, "Job Identifier");
    for (const QString& id : ids)
      table->selectionModel()->select(table->model()->index(shown.indexOf(id), 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
  static void click(DialogRenderOrder* dialog, const char* name) {
    QTest::mouseClick(dialog->findChild<QPushButton*>(name), Qt::LeftButton);
  }
  // The order as the farm received it: "qid|number" for each job, with a comma after the last one
  // too.
  std::string sentOrder() {
    return service().with([](TestFarmServiceState& s) { return s.renderOrder; });
  }

  QStringList asked_;
  QMessageBox::StandardButton answer_ = QMessageBox::Yes;
  uint32_t savedMask_ = 0;
  bool savedManages_ = false;
};

using Orders = std::map<QString, QString>;

}  // namespace

TEST_F(RenderOrder, MovesExchangePlacesAndAReadNumbersTheQueueAfresh) {
  DialogRenderOrder dialog(window()->queueTab());
  dialog.show();
  ASSERT_EVENTUALLY_QT(orders(&dialog) == Orders({{"A", "1"}, {"B", "2"}, {"C", "3"}}));
  auto* queues = dialog.findChild<QComboBox*>("comboBox");
  EXPECT_EQ(queues->currentText(), uiRenderQueueName(kQueue));
  // The six jobs lie in two queues.
  EXPECT_EQ(queues->count(), 2);

  select(&dialog, {"C"});
  // The buttons follow the selection with a delay, so a click right after select() could meet a
  // disabled button.
  ASSERT_EVENTUALLY_QT(dialog.findChild<QPushButton*>("pushButtonMoveUp")->isEnabled());
  // C and A exchange places and B keeps number 2. Inserting C at the top would have given C 1, A
  // 2, B 3 instead.
  click(&dialog, "pushButtonMoveToTop");
  EXPECT_EQ(orders(&dialog), Orders({{"C", "1"}, {"B", "2"}, {"A", "3"}}));
  saveScreenshot(&dialog, "to_top");
  // The first cannot go up, the last cannot go down.
  click(&dialog, "pushButtonMoveUp");
  select(&dialog, {"A"});
  click(&dialog, "pushButtonMoveDown");
  EXPECT_EQ(orders(&dialog), Orders({{"C", "1"}, {"B", "2"}, {"A", "3"}}));
  // Up and down take exactly one job.
  select(&dialog, {"A", "B"});
  // Two selected jobs disable Move Up but leave Move To Top usable, so waiting for both states
  // shows that the new selection has been taken in.
  ASSERT_EVENTUALLY_QT(!dialog.findChild<QPushButton*>("pushButtonMoveUp")->isEnabled() &&
                       dialog.findChild<QPushButton*>("pushButtonMoveToTop")->isEnabled());

  // Ordering reads the list again: the moves give way to the frame counts.
  const int reads = dialog.reads();
  click(&dialog, "pushButtonMostFrames");
  ASSERT_EVENTUALLY_QT(dialog.reads() > reads);
  // 30, 20 and 10 frames give B, C, A. The exchange made above, with C first, is gone.
  EXPECT_EQ(orders(&dialog), Orders({{"B", "1"}, {"C", "2"}, {"A", "3"}}));
  // Moves and orderings stay inside the window until Apply.
  EXPECT_EQ(requests(TARVELON_MSG_TYPE_CLOUD_RENDER_ORDER), 0u);

  // The other queue lists its own jobs, numbered in their stored order.
  queues->setCurrentIndex(queues->findText(uiRenderQueueName(kOtherQueue)));
  // The stored orders 2, 4 and 9 become 1, 2 and 3.
  ASSERT_EVENTUALLY_QT(orders(&dialog) == Orders({{"E", "1"}, {"D", "2"}, {"F", "3"}}));
  saveScreenshot(&dialog, "other_queue");
  click(&dialog, "pushButtonApply");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Apply sends the queue on show; A, B and C are not part of the message.
  EXPECT_EQ(sentOrder(), "qid-E|1,qid-D|2,qid-F|3,");
}

TEST_F(RenderOrder, TheQueueMenuOpensItAndApplySendsTheListedJobsOnly) {
  g_sessionManagesJobs = true;
  auto* queue = qobject_cast<DialogJobQueue*>(window()->queueTab());
  auto* jobs = queue->findChild<QTableView*>("tableViewJobs");
  jobs->selectRow(0);
  // The menu choice opens the window modally, so the work in it has to happen in the last
  // callback, while the first is still waiting.
  ASSERT_TRUE(driveModal([&] { menu(jobs, "Render Order..."); },
                         [] { return qobject_cast<DialogRenderOrder*>(activeModal()); },
                         [&](QWidget* window) {
                           auto* dialog = static_cast<DialogRenderOrder*>(window);
                           // Pressing Apply before the list is filled would send fewer jobs than
                           // the three expected.
                           if (!waitUntilQt([&] { return orders(dialog).size() == 3; })) return;
                           saveScreenshot(dialog);
                           click(dialog, "pushButtonApply");
                         }));
  EXPECT_EQ(sentOrder(), "qid-A|1,qid-B|2,qid-C|3,");
}

TEST_F(RenderOrder, ClearAsksAndSendsTheStudioName) {
  DialogRenderOrder dialog(window()->queueTab());
  dialog.show();
  answer_ = QMessageBox::No;
  click(&dialog, "pushButtonClearRenderOrder");
  // Looked at before the second click, which asks again and adds to the same list.
  EXPECT_EQ(asked_, QStringList({"Clear render order for all jobs ?\n"}));
  EXPECT_TRUE(dialog.isVisible());
  answer_ = QMessageBox::Yes;
  click(&dialog, "pushButtonClearRenderOrder");
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const auto cleared = service().with([](TestFarmServiceState& s) { return s.renderOrderCleared; });
  // The request names the studio by its name, not by the id that the jobs carry in CLOUD_JOB_CID.
  EXPECT_EQ(cleared, std::set<std::string>({g_sessionStudioName.toStdString()}));
  // One request after two clicks: the refused one sent nothing.
  EXPECT_EQ(requests(ZQV_CLOUD_MSG_CLEAR_RENDER_ORDER), 1u);
}

TEST_F(RenderOrder, ChangingTheQueueSendsTheMoveAndReadsAgain) {
  // Bits 3 and 7, so 0x88: the queues that the priority dialog can offer.
  g_renderQueueMask = (1u << kOtherQueue) | (1u << kQueue);
  DialogRenderOrder dialog(window()->queueTab());
  dialog.show();
  ASSERT_EVENTUALLY_QT(orders(&dialog).size() == 3);
  select(&dialog, {"B"});
  EXPECT_EQ(menu(view(&dialog)), QStringList({"Change render queue ..."}));
  select(&dialog, {});
  EXPECT_EQ(menu(view(&dialog)), QStringList({"(Change render queue ...)"}));
  select(&dialog, {"B"});
  const int reads = dialog.reads();
  ASSERT_TRUE(driveModal([&] { menu(view(&dialog), "Change render queue..."); },
                         [] { return qobject_cast<DialogChangePriority*>(activeModal()); },
                         [](QWidget* priority) {
                           // Index 0 is expected to be the lowest queue of the mask, 3, which is
                           // the value the farm must show for B afterwards.
                           priority->findChild<QComboBox*>("comboBoxPriority")->setCurrentIndex(0);
                           QTest::mouseClick(priority->findChild<QPushButton*>("pushButton"), Qt::LeftButton);
                         }));
  ASSERT_EVENTUALLY_QT(service().with([](TestFarmServiceState& s) { return s.jobs["qid-B"].priority; }) ==
                       kOtherQueue);
  // The farm can know the new queue before the worker has returned. Waiting for it also keeps the
  // thread from outliving the dialog, a local of this test.
  dialog.priorityThread().wait();
  // Started with the move and again at its end.
  ASSERT_EVENTUALLY_QT(dialog.reads() >= reads + 2);
}

namespace {

// Needs neither the farm nor the main window, as the dialog is built without a parent; hence the
// plain test base. The hook records the warning and answers it with Ok.
class CancelReason : public ::testing::Test {
 protected:
  void SetUp() override {
    uiSetMessageBoxHook([this](QMessageBox::Icon, QWidget*, const QString&, const QString& text,
                               QMessageBox::StandardButtons) {
      asked_ << text;
      return QMessageBox::Ok;
    });
  }
  void TearDown() override { uiSetMessageBoxHook(nullptr); }
  QStringList asked_;
};

void pressContinue(DialogJobCancel& dialog) {
  QTest::mouseClick(dialog.findChild<QPushButton*>("pushButton"), Qt::LeftButton);
}

}  // namespace

TEST_F(CancelReason, TheOwnReasonIsAcceptedBelowThreeThousandCharacters) {
  struct Case {
    int length;
    bool accepted;
  };
  // The limit lies between 2999 and 3000 characters, and an empty reason is accepted too.
  for (const Case& c : {Case{0, true}, Case{2999, true}, Case{3000, false}}) {
    // The three lengths share one fixture, so a warning from an earlier one must not be counted
    // again.
    asked_.clear();
    DialogJobCancel dialog(nullptr);
    dialog.show();
    auto* text = dialog.findChild<QPlainTextEdit*>("plainTextEdit");
    EXPECT_TRUE(text->isVisible());
    text->setPlainText(QString(c.length, 'x'));
    pressContinue(dialog);
    // A refusal shows in three ways: no accepted result, a dialog that stays open for correction,
    // and one warning, whose text is compared exactly.
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.length;
    EXPECT_EQ(dialog.isVisible(), !c.accepted) << c.length;
    EXPECT_EQ(asked_, c.accepted ? QStringList() : QStringList({"Too may characters."})) << c.length;
    if (c.accepted) {
      EXPECT_EQ(dialog.reason().size(), c.length);
    }
  }
}

TEST_F(CancelReason, AListedReasonHidesTheTextAndComingBackEmptiesIt) {
  DialogJobCancel dialog(nullptr);
  dialog.show();
  auto* reasons = dialog.findChild<QComboBox*>("comboBoxReason");
  auto* text = dialog.findChild<QPlainTextEdit*>("plainTextEdit");
  // Entry 0 is the user's own text, which leaves six fixed reasons at 1 to 6.
  EXPECT_EQ(reasons->count(), 7);
  QTest::keyClicks(text, "render farm test");
  saveScreenshot(&dialog, "own");
  reasons->setCurrentIndex(3);
  EXPECT_FALSE(text->isVisible());
  // The typed text is still there but hidden, and it no longer counts: the listed reason is
  // returned.
  EXPECT_EQ(dialog.reason(), "Missing Appliation Plugin.");
  // Going back to the own reason starts from an empty field and does not bring back what was
  // typed.
  reasons->setCurrentIndex(0);
  EXPECT_TRUE(text->isVisible());
  EXPECT_TRUE(text->toPlainText().isEmpty());
  // The last entry, this time confirmed, to show that a listed reason is accepted with the text
  // field empty.
  reasons->setCurrentIndex(6);
  pressContinue(dialog);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.reason(), "My jobs keep failing. Please help!!");
}
