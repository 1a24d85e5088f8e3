// The queue-status poll of a signed-in window against the loopback farm:
// the farm answers the polls with what each test scripts, and the status
// panel, the stored values and the session's fate follow the answers.
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <mutex>

#include "cloudapi/core/cloud_api.h"
#include "halvex/container/container.h"
#include "halvex/core/log.h"
#include "kestrin/shell/window/gradient_progress_bar.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon/layouts/requests.h"
#include "testfarm/service/service_support.h"
#include "tests/kestrin/session/session_fixture.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

constexpr uint32_t kNoCredits = 0x2, kRemaining = 0x4;

// Records every message box (answering Ok) and every local event the
// window queues, by text.
class Recorder {
 public:
  explicit Recorder(MainWindow* window) {
    uiSetMessageBoxHook([this](QMessageBox::Icon, QWidget*, const QString& title, const QString& text,
                               QMessageBox::StandardButtons) {
      boxes.push_back(title + "|" + text);
      return QMessageBox::Ok;
    });
    QObject::connect(
        &window->eventThread(), &KsnEventThread::KsnUserEventSignal, &watch_,
        [this](HLV_CONTAINER* event) {
          std::lock_guard<std::mutex> lock(mutex_);
          events_.push_back(QString::fromStdString(hlvContainerGetText(event, 0x70005)));
        },
        Qt::DirectConnection);
  }
  ~Recorder() { uiSetMessageBoxHook(nullptr); }
  int boxesWith(const QString& text) const {
    int count = 0;
    for (const QString& box : boxes) count += box.contains(text) ? 1 : 0;
    return count;
  }
  int eventsWith(const QString& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    int count = 0;
    for (const QString& event : events_) count += event.contains(text) ? 1 : 0;
    return count;
  }
  std::vector<QString> boxes;

 private:
  QObject watch_;
  std::mutex mutex_;
  std::vector<QString> events_;
};

struct Credits {
  uint32_t flags;
  double used;
  uint32_t total;
  uint32_t serverTime;
};

HLV_CONTAINER* creditReply(const Credits& credits) {
  return testFarmMake({{0x10002, credits.flags},
                       {0x8001e, credits.used},
                       {0x10015, credits.total},
                       {0x10003, credits.serverTime}});
}

// The longest time the GUI thread went without turning its event loop,
// measured by a short repeating timer while the object lives.
class StallMeter {
 public:
  StallMeter() {
    since_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, since_.restart()); });
    timer_.start(10);
  }
  qint64 longestMs() const { return std::max(longest_, since_.elapsed()); }

 private:
  QTimer timer_;
  QElapsedTimer since_;
  qint64 longest_ = 0;
};

}  // namespace

class QueuePoll : public SessionTest {
 protected:
  void script(std::vector<TestFarmReply> replies) {
    service().with([&](TestFarmServiceState& state) {
      for (TestFarmReply& reply : replies) state.queueReplies.push_back(std::move(reply));
    });
  }
  size_t scriptedLeft() {
    return service().with([](TestFarmServiceState& state) { return state.queueReplies.size(); });
  }
  size_t polls() {
    return service().with([](TestFarmServiceState& state) { return state.queuePolls.size(); });
  }
  HLV_CONTAINER* poll(size_t index) {
    return service().with(
        [&](TestFarmServiceState& state) { return _hlvContainerDup(state.queuePolls.at(index).get()); });
  }
};

TEST_F(QueuePoll, TheRequestNamesTheSessionAndEveryReplyValueIsStored) {
  const uint32_t savedSettings = g_uiSettingsFlags;
  g_uiSettingsFlags |= 0x800;
  addAccount("poll-artist");
  const uint32_t flags = 0x10000 | 0x8000 | 0x100 | 0x20 | 0x40 | 0x200 | 0x10 | 0x200000 | 0x1000 | 0x100000;
  HLV_CONTAINER* reply = testFarmMake({{0x10003, 1900000000u},
                                       {0x10018, 3u},
                                       {0x10016, 14u},
                                       {0x1002f, 1u},
                                       {0x7000c, "0, 2,9"},
                                       {0x10022, 5000u},
                                       {0x7002a, "node-7"},
                                       {0x7002b, "/renders/out"},
                                       {0x10002, flags},
                                       {0x70006, "Maya:Maya"},
                                       {0x8001e, 12.5},
                                       {0x10015, 50u},
                                       {0xa0035, uint64_t{1024}},
                                       {0xa0037, uint64_t{1024}},
                                       {0xa003a, uint64_t{3} << 30},
                                       {0x10005, 1900003600u},
                                       {0x10004, 1899990000u}});
  script({testFarmReplyRecord(reply)});
  Recorder recorder(window());
  ASSERT_TRUE(signIn("poll-artist"));
  ASSERT_EVENTUALLY_QT(g_maxJobFrames == 5000);

  HLV_CONTAINER* request = poll(0);
  EXPECT_EQ(hlvContainerInternalGetUint(request, 0x10002), 0x800080u | 0x400u);
  EXPECT_EQ(hlvContainerGetText(request, 0x70000), g_sessionCid.toStdString());
  EXPECT_EQ(hlvContainerGetText(request, 0x70001), g_sessionUid.toStdString());
  EXPECT_EQ(hlvContainerGetText(request, 0x7000a), g_sessionLid.toStdString());
  EXPECT_EQ(hlvContainerInternalGetUint(request, 0x10024), g_gracefulShutdownCount);
  EXPECT_FALSE(hlvContainerIsSet(request, 0x60030));
  hlvContainerFree(request);

  EXPECT_EQ(g_serverTime, 1900000000u);
  EXPECT_EQ(g_currencyType, 3u);
  EXPECT_EQ(g_syncCacheDays, 14u);
  EXPECT_EQ(g_archivesEnabled, 1u);
  EXPECT_EQ(g_allowedDeliveryMethods, "0, 2,9");
  EXPECT_EQ(&g_allowedDeliveryMethods, &g_sessionDeliveryMethods);
  EXPECT_EQ(g_downloadClientNode, "node-7");
  EXPECT_EQ(g_downloadClientPath, "/renders/out");
  EXPECT_EQ(&g_fixedOutputFolder, &g_downloadClientPath);
  EXPECT_EQ(&g_downloadClientOutputFolder, &g_downloadClientPath);
  EXPECT_EQ(&g_gpuRenderingEnabled, &g_gpuRenderingAllowed);
  for (bool* value : {&g_hideFramesPerNode, &g_showFramesPerNode, &g_jobCompletionOptions, &g_emailNotifyDelivery,
                      &g_fixedRenderQueue, &g_gpuRenderingAllowed, &g_showNodeDetails, &g_sliceLogAllowed,
                      &g_archiveDownloadBlocked})
    EXPECT_TRUE(*value);
  EXPECT_EQ(g_appProfileList, "Maya:Maya");
  EXPECT_DOUBLE_EQ(g_sessionCreditsUsed, 12.5);
  EXPECT_DOUBLE_EQ(g_sessionCreditTotal, 50);
  EXPECT_TRUE(g_creditsAvailable);
  Ui_MainWindow* ui = window()->form();
  EXPECT_FALSE(ui->actionChange_Password->isVisible());
  EXPECT_TRUE(ui->actionDisconnect->isVisible());
  EXPECT_FALSE(ui->actionConnect->isVisible());
  EXPECT_TRUE(ui->lineEditLeaseStart->text().endsWith("| 01h 00s")) << ui->lineEditLeaseStart->text().toStdString();
  saveScreenshot(window(), "queue_poll_signed_in");
  g_uiSettingsFlags = savedSettings;
}

TEST_F(QueuePoll, SixFailuresKeepTheSessionTheSeventhEndsIt) {
  addAccount("failing-artist");
  std::vector<TestFarmReply> replies;
  auto fail = [&replies](int count) {
    for (int i = 0; i < count; ++i) replies.push_back(testFarmReplyStatus(2));
  };
  fail(6);
  replies.push_back(testFarmReplyRecord(tarvelonContainerQueueListRequest(), 47));
  fail(6);
  replies.push_back(testFarmReplyRecord(tarvelonContainerQueueListRequest()));
  fail(7);
  script(std::move(replies));
  Recorder recorder(window());
  ASSERT_TRUE(signIn("failing-artist"));
  ASSERT_EVENTUALLY_QT(disconnectsOf("failing-artist") == 1 && !g_cloudSession);
  EXPECT_GE(polls(), 21u);  // the last may have started before the session ended
  EXPECT_EQ(recorder.boxesWith("Job Queue|"), 1);

  // The count of the ended session does not end the next one. (The close
  // has ended once its thread finished and its queued slot ran.)
  ASSERT_EVENTUALLY_QT(window()->closeThread().isFinished());
  QCoreApplication::sendPostedEvents();
  script({testFarmReplyStatus(2), testFarmReplyRecord(tarvelonContainerQueueListRequest())});
  ASSERT_TRUE(signIn("failing-artist"));
  ASSERT_EVENTUALLY_QT(scriptedLeft() == 0 && window()->failedQueuePolls() == 0);
  EXPECT_TRUE(g_cloudSession);
  EXPECT_EQ(disconnectsOf("failing-artist"), 1u);
}

TEST_F(QueuePoll, VolumesAndCreditsOfTheStatusPanel) {
  addAccount("credit-artist");
  Recorder recorder(window());
  ASSERT_TRUE(signIn("credit-artist"));
  Ui_MainWindow* ui = window()->form();
  GradientProgressBar* ring = window()->progressRing(MainWindow::kCreditRing);

  HLV_CONTAINER* volumes = testFarmMake({{0xa0036, uint64_t{0}}});
  window()->UpdateStatusPanel(volumes);
  hlvContainerFree(volumes);
  QPushButton* user = nullptr;
  for (QPushButton* button : window()->findChildren<QPushButton*>())
    if (button->text().startsWith(" User '")) user = button;
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->text(), " User 'credit-artist'    Ingress: 0 of Unlimited   Egress: 0 of Unlimited");
  volumes = testFarmMake({{0xa0036, uint64_t{1536}}, {0xa0038, uint64_t{512}}, {0xa003a, uint64_t{2048}}});
  window()->UpdateStatusPanel(volumes);
  EXPECT_EQ(user->text().toStdString(), " User 'credit-artist'    Ingress: 0 of Unlimited   Egress: 2.0KB of 2.0KB");
  hlvContainerFree(volumes);

  struct Case {
    Credits credits;
    int ring;
    const char* text;
    const char* label;
  } const cases[] = {
      {{kRemaining, 25, 100, 0}, 75, "75.00", "Render Credits remaining:"},
      {{kRemaining, 0.5, 0, 0}, 100, "-0.50", "Render Credits remaining:"},
      {{0, 33.25, 100, 0}, 67, "33.25", "Render Credits used:"},
      {{0, 250, 100, 0}, -150, "250.00", "Render Credits used:"},
  };
  for (const Case& c : cases) {
    HLV_CONTAINER* reply = creditReply(c.credits);
    window()->UpdateStatusPanel(reply);
    hlvContainerFree(reply);
    EXPECT_EQ(ring->value(), c.ring) << c.text;
    EXPECT_EQ(ui->lineEditRenderCredits->text(), c.text);
    EXPECT_EQ(ui->labelRenderCredits->text(), c.label);
  }
  saveScreenshot(window(), "queue_poll_credits_low");
  EXPECT_TRUE(ui->lineEditRenderCredits->styleSheet().contains("border: 3px solid #"))
      << ui->lineEditRenderCredits->styleSheet().toStdString();
}

TEST_F(QueuePoll, CreditNoticesComeOnceUntilTheyClear) {
  addAccount("notice-artist");
  const Credits none{kNoCredits, 10, 10, 0}, low{0, 120, 100, 0}, fine{0, 1, 100, 0};
  std::vector<TestFarmReply> replies;
  for (const Credits& c : {fine, low, low, fine, low, none, none, fine, fine})
    replies.push_back(testFarmReplyRecord(creditReply(c)));
  replies.push_back(testFarmReplyRecord(creditReply(none)));
  script(std::move(replies));
  Recorder recorder(window());
  ASSERT_TRUE(signIn("notice-artist"));
  // A poll starts only once the answer before it was applied: one request
  // past the script means every scripted answer was.
  const size_t scripted = scriptedLeft();
  ASSERT_EVENTUALLY_QT(polls() > scripted);
  // The box of the last answer may still be on its way to the screen.
  EXPECT_EVENTUALLY_QT(recorder.boxesWith("do not have any render credits") == 2);
  EXPECT_EQ(recorder.boxesWith("low on credits"), 2);
  EXPECT_EQ(recorder.boxesWith("do not have any render credits"), 2);
  EXPECT_EVENTUALLY_QT(recorder.eventsWith("Account successfully restored") == 2);
  EXPECT_EQ(recorder.eventsWith("low on credits"), 2);
}

// The log goes up while the farm asks for it, once per change of its text;
// after the farm stopped asking and asks again, it goes again whole. (The
// log of this process keeps changing with the other tests' sessions, so
// which asked polls find it unchanged is not fixed here; a report never
// repeats the one before it.)
TEST_F(QueuePoll, TheLogGoesOncePerChangeWhileTheFarmAsks) {
  ASSERT_NE(zqvCloudLog(), nullptr);
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_ERROR, "before the log report\n");
  addAccount("log-artist");
  constexpr uint32_t kLogWanted = 0x80000;
  constexpr size_t kAsking = 12, kPause = kAsking, kRequests = kAsking + 3;
  std::vector<TestFarmReply> replies;
  for (size_t i = 0; i < kAsking; ++i) replies.push_back(testFarmReplyRecord(testFarmMake({{0x10002, kLogWanted}})));
  replies.push_back(testFarmReplyRecord(testFarmMake({{0x10002, 0u}})));
  replies.push_back(testFarmReplyRecord(testFarmMake({{0x10002, kLogWanted}})));
  script(std::move(replies));
  ASSERT_TRUE(signIn("log-artist"));
  ASSERT_EVENTUALLY_QT(polls() >= 4);
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_ERROR, "while the farm asks\n");
  ASSERT_EVENTUALLY_QT(polls() >= kRequests);

  // Request i answers reply i-1; the first asks nothing of the log.
  std::vector<std::string> reports;
  std::vector<size_t> reportedAt;
  for (size_t i = 0; i < kRequests; ++i) {
    HLV_CONTAINER* request = poll(i);
    HLV_CONTAINER* report = hlvContainerBinaryGetCon(request, 0x60030);
    if (report) {
      reports.push_back(hlvContainerGetText(report, 0x70004));
      reportedAt.push_back(i);
      EXPECT_EQ(hlvContainerGetText(report, 0x70000), g_sessionUid.toStdString());
    }
    hlvContainerFree(report);
    hlvContainerFree(request);
  }
  ASSERT_GE(reportedAt.size(), 3u);
  EXPECT_EQ(reportedAt.front(), 1u);
  EXPECT_NE(reports.front().find("before the log report"), std::string::npos);
  for (size_t at : reportedAt) EXPECT_TRUE(at != 0 && at != kPause + 1) << "sent unasked in request " << at;
  for (size_t r = 1; r + 1 < reports.size(); ++r) EXPECT_NE(reports[r], reports[r - 1]) << "sent unchanged: " << r;
  EXPECT_NE(reports[reports.size() - 2].find("while the farm asks"), std::string::npos);
  // Asked again after the pause: the log goes whole, changed or not.
  EXPECT_EQ(reportedAt.back(), kPause + 2);
  EXPECT_NE(reports.back().find("while the farm asks"), std::string::npos);
  service().with([&](TestFarmServiceState& state) {
    EXPECT_GE(state.logReports, reports.size());
    EXPECT_EQ(state.logReportsBadCrc, 0u);
  });
}

// The job-queue watch waits for a slow farm's 247 while the window's own
// polls come back: the status panel takes them without waiting on the watch.
TEST_F(QueuePoll, AHeldBackWatchAnswerLeavesTheWindowAnswering) {
  // The watch keeps one record per account for the life of the process: a
  // repeated run signs in an account of its own.
  static int run = 0;
  const std::string account = "patient-artist-" + std::to_string(++run);
  addAccount(account);
  service().with([](TestFarmServiceState& state) { state.watchDelayMs = 30000; });
  ASSERT_TRUE(signIn(account));
  StallMeter meter;
  ASSERT_EVENTUALLY_QT(service().with([](TestFarmServiceState& state) { return state.watchRequests; }) >= 1);
  const size_t before = polls();
  ASSERT_EVENTUALLY_QT(polls() >= before + 2);
  EXPECT_LT(meter.longestMs(), 5000);
  service().with([](TestFarmServiceState& state) { state.watchDelayMs = 0; });
}
