// Ending the session and the program: the close check, Log out with its
// one farewell (353) and the lost-connection notice, the lease choice that
// is cancelled, and the two ways the process ends.
#include <QAbstractButton>
#include <QCoreApplication>
#include <QTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/heartbeat.h"
#include "cloudapi/watch/job_queue_watch.h"
#include "halvex/container/container.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "kestrin/shell/sign_in/dialog_lease_select.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/session/session_state.h"
#include "kestrin/shell/window/shell_seams.h"
#include "kestrin/shell/session/shell_values.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon/protocol/msg_types.h"
#include "cloudapi/udm/udm_client.h"
#include "tarvelon/ssl/ssl.h"
#include "testfarm/service/service_support.h"
#include "testfarm/udm/udm_server.h"
#include "tests/kestrin/session/session_fixture.h"
#include "tests/support/qt/modal_driver.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"

namespace {

struct Balloon {
  int icon;
  QString title, text;
};

class Recorders {
 public:
  explicit Recorders(QMessageBox::StandardButton answer = QMessageBox::Ok) {
    uiSetMessageBoxHook([this, answer](QMessageBox::Icon, QWidget*, const QString&, const QString& text,
                                       QMessageBox::StandardButtons) {
      boxes.push_back(text);
      return answer;
    });
    shellSetBalloonHook([this](int icon, const QString& title, const QString& text) {
      balloons.push_back({icon, title, text});
    });
  }
  ~Recorders() {
    uiSetMessageBoxHook(nullptr);
    shellSetBalloonHook(nullptr);
  }
  std::vector<QString> boxes;
  std::vector<Balloon> balloons;
};

TestFarmRecord lease(const char* id, const char* name) {
  return testFarmRecord(testFarmMake({{0x70000, id}, {0x70002, name}, {0x10003, uint32_t{0}}}));
}

void offerTwoLeases(HLV_CONTAINER* answer) {
  testFarmSetTable(answer, ZQV_LOGIN_ANSWER_LEASES,
                   {lease("lease-day", "Day"), lease("lease-night", "Night")});
}

// The close check quits the event loop, as at the program's end; the test
// process goes on, so one short run of the application's loop takes the
// request back (a pending quit would end every later modal loop at once).
void takeBackQuit() {
  QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
  QCoreApplication::exec();
}

bool heartbeatRegistered(const std::string& kxd) {
  bool found = false;
  HLV_LIST* list = zqvCloudHeartbeatList();
  HLV_LIST_POS at = nullptr;
  if (hlvListLock(list)) {
    while (auto* record = static_cast<HLV_CONTAINER*>(hlvListNext(list, &at)))
      if (upperCase(kxd) == hlvContainerInternalGetStr(record, ZQV_HEARTBEAT_KXD)) found = true;
    hlvListUnlock(list);
  }
  return found;
}

QWidget* leaseDialog() { return qobject_cast<DialogLeaseSelect*>(activeModal()); }

QPushButton* buttonNamed(QWidget* dialog, const QString& text) {
  for (QPushButton* button : dialog->findChildren<QPushButton*>())
    if (button->text() == text) return button;
  return nullptr;
}

}  // namespace

class SessionClose : public SessionTest {};

TEST_F(SessionClose, JobsStillBeingQueuedKeepTheWindowAndTheSession) {
  addAccount("queued-artist");
  ASSERT_TRUE(signIn("queued-artist"));
  Recorders recorders;
  g_jobsInTransfer = 2;
  EXPECT_FALSE(window()->close());
  g_jobsInTransfer = 0;
  ASSERT_EQ(recorders.boxes.size(), 1u);
  EXPECT_TRUE(recorders.boxes[0].startsWith("There are one or more jobs still being transfered"));
  EXPECT_TRUE(window()->isVisible());
  EXPECT_TRUE(g_cloudSession);
  EXPECT_FALSE(window()->closeThread().isRunning());
  EXPECT_EQ(disconnectsOf("queued-artist"), 0u);
}

TEST_F(SessionClose, PendingTransfersAskAndOnlyYesEndsTheSession) {
  TestFarmUdm udm(farm());
  udm.with([](TestFarmUdmState& state) { state.holdAdmissions = true; });
  addAccount("pending-artist");
  ASSERT_TRUE(signIn("pending-artist"));
  TempDir project;
  ASSERT_TRUE(writeTestFile(project.file("scene.ma"), "scene"));
  ASSERT_EQ(zqvCloudUdmClientTransfer(farm().host(), farm().port(), ZQV_UDM_UPLOAD, 1, 0, "pending-job", nullptr,
                                      nullptr, "STUDIO-1", "PENDING-ARTIST", "lease-1",
                                      project.file("scene.ma").c_str(), "\\\\farm\\in", nullptr, nullptr, 0,
                                      nullptr, ZQV_UDM_OPTION_NO_ENCRYPT | ZQV_UDM_OPTION_NO_COMPRESS),
            1u);
  ASSERT_EVENTUALLY_QT(zqvCloudUdmClientUploadCount() == 1);
  {
    Recorders no(QMessageBox::No);
    EXPECT_FALSE(window()->close());
    ASSERT_EQ(no.boxes.size(), 1u);
    EXPECT_TRUE(no.boxes[0].startsWith("There are pending job transfers in progress."));
    EXPECT_TRUE(g_cloudSession);
    EXPECT_TRUE(window()->isVisible());
  }
  {
    Recorders yes(QMessageBox::Yes);
    EXPECT_TRUE(window()->close());
    takeBackQuit();
    EXPECT_EVENTUALLY_QT(closesSeen() == 1);
    EXPECT_EQ(disconnectsOf("pending-artist"), 1u);
    EXPECT_TRUE(g_cloudSession == nullptr);
  }
  window()->show();
  HLV_SSL* cancel = zqvCloudNetOpen(farm().host(), farm().port(), 0);
  zqvCloudUdmClientCancelJob(cancel, "pending-job");
  zqvCloudNetClose(cancel);
  EXPECT_EVENTUALLY_QT(zqvCloudUdmClientUploadCount() == 0);
}

TEST_F(SessionClose, TwoQuickLogOutsSayGoodbyeOnceAndTellOfTheLostConnection) {
  addAccount("leaving-artist", [](HLV_CONTAINER* answer) { hlvContainerSet(answer, 0x70013, "Farm South"); });
  ASSERT_TRUE(signIn("leaving-artist"));
  Recorders recorders;
  const uint32_t notifications = g_uiNotificationFlags;
  g_uiNotificationFlags |= 0x2;
  window()->disconnectPressedSlot();
  EXPECT_EQ(window()->statusBar()->currentMessage(), "Disonnecting from Farm South ...");
  window()->disconnectPressedSlot();
  // The second press came while the close thread ran: it started nothing.
  EXPECT_EVENTUALLY_QT(closesSeen() == 1 && !window()->closeThread().isRunning());
  g_uiNotificationFlags = notifications;
  EXPECT_EQ(disconnectsOf("leaving-artist"), 1u);
  EXPECT_TRUE(g_cloudSession == nullptr);
  ASSERT_EQ(recorders.balloons.size(), 1u);
  EXPECT_EQ(recorders.balloons[0].icon, 3);
  EXPECT_EQ(recorders.balloons[0].title, "Lost connection!!");
  EXPECT_EQ(recorders.balloons[0].text, "Lost connection to render farm service 'Farm South'' !!!");
  // Signed out: the values of the session are gone from the view.
  EXPECT_TRUE(g_sessionCid.isEmpty());
  EXPECT_TRUE(g_sessionUid.isEmpty());
  saveScreenshot(window(), "signed_out");
}

// A sign-in that lands after the close thread ended but before its queued
// slot ran is not the slot's to end.
TEST_F(SessionClose, TheSlotAfterALogOutLeavesASessionSignedInMeanwhile) {
  addAccount("leaving-early");
  addAccount("arriving-late");
  ASSERT_TRUE(signIn("leaving-early"));
  window()->disconnectPressedSlot();
  ASSERT_TRUE(window()->closeThread().wait(static_cast<unsigned long>(hlvScaleMs(60000) + 5000)));
  ASSERT_EQ(closesSeen(), 0);
  ASSERT_TRUE(signIn("arriving-late"));
  const ShellSessionRef arrived = g_cloudSession.share();
  ASSERT_TRUE(arrived);
  ASSERT_EVENTUALLY_QT(closesSeen() == 1);
  ASSERT_EVENTUALLY_QT(!window()->closeThread().isRunning());
  EXPECT_TRUE(g_cloudSession.share() == arrived);
  EXPECT_EQ(disconnectsOf("leaving-early"), 1u);
  EXPECT_EQ(disconnectsOf("arriving-late"), 0u);
}

TEST_F(SessionClose, TwoLeasesAskTheUserAndTheChosenOneIsKept) {
  addAccount("choosing-artist", offerTwoLeases);
  bool found = driveModal([this] { ASSERT_TRUE(signIn("choosing-artist")); }, leaseDialog, [](QWidget* dialog) {
    auto* select = static_cast<DialogLeaseSelect*>(dialog);
    saveScreenshot(dialog, "lease_choice");
    QTableView* table = select->tableView();
    for (int row = 0; row < table->model()->rowCount(); ++row)
      if (table->model()->index(row, 0).data().toString() == "Night") table->selectRow(row);
    QTest::mouseClick(buttonNamed(dialog, "Select"), Qt::LeftButton);
  });
  ASSERT_TRUE(found);
  EXPECT_EQ(g_sessionLid, "lease-night");
  EXPECT_EQ(g_sessionLeaseName, "Night");
  EXPECT_TRUE(heartbeatRegistered("choosing-artist"));
}

TEST_F(SessionClose, ACancelledLeaseChoiceEndsTheSessionBeforeAnythingStarts) {
  addAccount("hesitant-artist", offerTwoLeases);
  bool found = driveModal([this] { ASSERT_TRUE(signIn("hesitant-artist")); }, leaseDialog,
                          [](QWidget* dialog) { QTest::mouseClick(buttonNamed(dialog, "Cancel"), Qt::LeftButton); });
  ASSERT_TRUE(found);
  EXPECT_EVENTUALLY_QT(closesSeen() == 1);
  EXPECT_EQ(disconnectsOf("hesitant-artist"), 1u);
  EXPECT_TRUE(g_cloudSession == nullptr);
  EXPECT_TRUE(g_sessionLid.isEmpty());
  EXPECT_FALSE(heartbeatRegistered("hesitant-artist"));
  EXPECT_EQ(zqvCloudFindDownloadManager("STUDIO-1", "HESITANT-ARTIST"), nullptr);
  EXPECT_EQ(requestsNaming(TARVELON_MSG_TYPE_SSE_INIT, "hesitant-artist"), 0u);
  EXPECT_EQ(heartbeatsOf("hesitant-artist"), 0u);
}

TEST_F(SessionClose, AfterALogOutTheSameAccountOnAnotherFarmIsWatchedAndKeptAliveThereOnly) {
  constexpr uint32_t kQueueList = 247, kHeartbeat = TARVELON_MSG_TYPE_CLOUD_HEARTBEAT;
  constexpr uint32_t kPush = TARVELON_MSG_TYPE_SSE_INIT;
  const std::string kxd = "roaming-artist";
  auto withAsioControl = [](HLV_CONTAINER* answer) { hlvContainerSet(answer, ZQV_LOGIN_ANSWER_FLAGS, 0x100000u); };
  auto heard = [](TestFarmTlsServer& farm) {
    return std::vector<size_t>{farm.receivedCount(kQueueList), farm.receivedCount(kHeartbeat),
                               farm.receivedCount(kPush)};
  };
  auto heardAll = [&](TestFarmTlsServer& farm) {
    std::vector<size_t> counts = heard(farm);
    return std::all_of(counts.begin(), counts.end(), [](size_t n) { return n > 0; });
  };
  addAccount(kxd, withAsioControl);
  ASSERT_TRUE(signIn(kxd));
  ASSERT_EVENTUALLY_QT(heardAll(farm()));
  EXPECT_TRUE(asioControlStarted(kxd));
  signOut();
  EXPECT_FALSE(asioControlStarted(kxd));

  moveToAnotherFarm();
  addAccount(kxd, withAsioControl);
  ASSERT_TRUE(signIn(kxd));
  ASSERT_EVENTUALLY_QT(heardAll(farm()));
  EXPECT_TRUE(asioControlStarted(kxd));
  // The new farm goes on hearing the watch and the heartbeat; the first,
  // whose last exchanges were under way at the log-out at most, hears
  // nothing more.
  const std::vector<size_t> first = heard(earlierFarm()), second = heard(farm());
  ASSERT_EVENTUALLY_QT(farm().receivedCount(kQueueList) >= second[0] + 2 &&
                       farm().receivedCount(kHeartbeat) >= second[1] + 2);
  EXPECT_EQ(heard(earlierFarm()), first);
  EXPECT_EQ(earlierService().with([&](TestFarmServiceState& s) { return s.disconnects.size(); }), 1u);
}

// The process ends in these: each runs in a child process of its own.
class SessionEndDeathTest : public SessionTest {
 protected:
  static inline SessionEndDeathTest* current = nullptr;
  static inline uint32_t countBefore = 0;
};

TEST_F(SessionEndDeathTest, ExitWithASessionSaysGoodbyeBeforeTheProcessEnds) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The farewell may take its time on a loaded machine: 2 s at this time scale.
        hlvSettingOverride(HLV_SETTING_SHELL_CLOSE_WAIT_MS, "200000");
        addAccount("exiting-artist");
        if (!signIn("exiting-artist")) exit(3);
        current = this;
        std::atexit([] { fprintf(stderr, "farewells %zu\n", current->disconnectsOf("exiting-artist")); });
        Recorders recorders(QMessageBox::Yes);
        window()->close();
        delete window();
      },
      ::testing::ExitedWithCode(0), "farewells 1");
}

TEST_F(SessionEndDeathTest, QuitEndsAtOnceWithoutTheWindowsEnd) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        countBefore = g_gracefulShutdownCount;
        std::atexit([] {
          fprintf(stderr, "%s\n", g_gracefulShutdownCount == countBefore ? "window kept" : "window ended");
        });
        Recorders recorders(QMessageBox::Yes);
        window()->on_actionQuit_triggered();
        exit(4);
      },
      ::testing::ExitedWithCode(0), "window kept");
}
