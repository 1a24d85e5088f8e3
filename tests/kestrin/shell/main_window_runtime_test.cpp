// The main window while it runs: the two looks of the session view, the
// status-bar queue, the rings, the cloud and user events, the queue chart
// and the thumbnail strip.
#include <gtest/gtest.h>

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QGroupBox>
#include <QScrollArea>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QDesktopServices>
#include <QUrl>

#include "cloudapi/core/events.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/list.h"
#include "kestrin/shell/window/gradient_progress_bar.h"
#include "kestrin/shell/window/job_tray_rows.h"
#include "kestrin/shell/window/main_window.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/window/preview_files.h"
#include "kestrin/shell/window/shell_seams.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/window/thumbnail_label.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/images/image_popup.h"
#include "tarvelon-ui/table/table_model.h"
#include "tarvelon-ui/render/render_queue.h"
#include "tarvelon/layouts/requests.h"
#include "tests/kestrin/shell/shared_window.h"
#include "tests/support/qt/qt_wait.h"
#include "tests/support/qt/screenshot.h"
#include "tests/support/test_env.h"

namespace {

// Encodes a picture of one colour as PNG in memory. The result is both file content for the
// thumbnails and the payload of the preview event, where the written file must match it byte for
// byte.
QByteArray pngBytes(int width, int height, QColor colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

// Balloons and sounds as the seams see them, in order.
struct Notices {
  QStringList balloons, sounds;
  // Both hooks capture this, so the object must stay where it is until the destructor takes them
  // out again.
  Notices() {
    shellSetBalloonHook([this](int icon, const QString& title, const QString& text) {
      // One line per balloon, such as "2|KSN Error !!|Error: marker". Title and text go in through
      // a single arg() call, so a "%3" inside the title is not taken for a place to fill.
      balloons << QString("%1|%2|%3").arg(icon).arg(title, text);
    });
    // Only the file name is kept, because the folder is a temporary one with a different path in
    // each run.
    shellSetSoundHook([this](const QString& path) { sounds << QFileInfo(path).fileName(); });
  }
  // Without this the shell would call into a destroyed object at the next balloon or sound.
  ~Notices() {
    shellSetBalloonHook(nullptr);
    shellSetSoundHook(nullptr);
  }
};

// An installation folder with the three sounds; notifications and sounds
// words restored afterwards.
struct SoundFolder {
  TempDir dir;
  // The saved values are initialised before the constructor body runs, so they hold the state from
  // before g_installPath is changed.
  QString savedInstall = g_installPath;
  uint32_t savedNotify = g_uiNotificationFlags, savedSounds = g_uiSoundFlags;
  SoundFolder() {
    mkdir(dir.file("sounds").c_str(), 0700);
    for (const char* name : {"JobSliceComplete.wav", "JobComplete.wav", "AdminAlert.wav"})
      writeTestFile(dir.file(std::string("sounds/") + name), "RIFF");
    g_installPath = QString::fromStdString(dir.path());
  }
  // This body runs before the member dir is destroyed, so the install path never points at a
  // folder that is already gone.
  ~SoundFolder() {
    g_installPath = savedInstall;
    g_uiNotificationFlags = savedNotify;
    g_uiSoundFlags = savedSounds;
  }
};

// An anonymous container with these objects declared.
HLV_CONTAINER* record(std::initializer_list<HLV_CONTAINER_OID> objects) {
  // The objects are only declared here. The caller sets their values, and owns the container until
  // it hands it on.
  HLV_CONTAINER* container = hlvContainerCreate(8);
  for (HLV_CONTAINER_OID oid : objects) hlvContainerDeclare(container, oid);
  return container;
}

// Builds an event as the service would send it. In this file ids of the form 0x1.... are set to
// numbers, 0x7.... to text and 0x6.... to binary data.
HLV_CONTAINER* userEvent(uint32_t category, uint32_t severity, uint32_t subKind, const char* text) {
  HLV_CONTAINER* event = tarvelonContainerUserEvent();
  hlvContainerSet(event, 0x10001, category);
  hlvContainerSet(event, 0x10002, severity);
  hlvContainerSet(event, 0x10004, subKind);
  hlvContainerSet(event, 0x70005, text);
  return event;
}

// The "last event" line as the form made it, put back when a test is done.
struct KeepLastEvent {
  // Must stay the first member: text and style are read through it, and members are initialised in
  // the order of their declaration.
  QLabel* label;
  QString text = label->text(), style = label->styleSheet();
  ~KeepLastEvent() {
    label->setText(text);
    label->setStyleSheet(style);
  }
};

}  // namespace

// ---------------------------------------------------------------------------
// Session view

TEST(SessionView, WidgetsFollowTheSessionItsFlagsAddressesLeaseAndSettings) {
  // The tests share this one window, so each has to put back the globals and widgets that a later
  // test would otherwise inherit.
  MainWindow* window = sharedWindow();
  Ui_MainWindow* ui = window->form();
  // The first fields are inputs that go into the globals; the bools after them are the visibility
  // expected from UpdateSessionView.
  struct Case {
    const char* name;
    bool session, admin, credits, plugins;
    const char *support, *forum, *lid;
    uint32_t leaseType, settings;
    // Expected: reserved group, account manager, log window, support, forum,
    // plug-ins, thumbnails, chart, credit edit, close action.
    bool reserved, manager, logWindow, supportShown, forumShown, pluginsShown, thumbnails, chart, creditEdit,
        close;
  };
  // Settings bit 0x4 turns on the thumbnails and 0x800 the chart. The first row sets both (0x804)
  // and still expects neither, since there is no session. The group for a reserved lease needs
  // lease type 1: "L1" with type 1 shows it, "L2" with type 2 does not.
  const Case cases[] = {
      {"signed out clears the flags and the lease", false, true, true, true, "http://s", "http://f", "L1", 1,
       0x804, false, false, false, false, false, false, false, false, false, true},
      {"admin with a support page and thumbnails", true, true, false, false, "http://s", "", "", 0, 0x4, false,
       true, true, true, false, false, true, false, false, false},
      {"credits, plug-ins, a reserved lease and the chart", true, false, true, true, "", "http://f", "L1", 1,
       0x800, true, false, false, false, true, true, false, true, true, false},
      {"a lease of another type keeps the group hidden", true, false, false, false, "", "", "L2", 2, 0, false,
       false, false, false, false, false, false, false, false, false},
  };
  // Only the address of this byte is used. It gives a non-null session pointer with no connection
  // behind it.
  static char standIn;
  const uint32_t savedSettings = g_uiSettingsFlags;
  for (const Case& c : cases) {
    // Puts the row's name into each failure message, since all rows run through the same
    // expectations.
    SCOPED_TRACE(c.name);
    g_cloudSession.store(c.session ? shellBorrowedSession(reinterpret_cast<HLV_SSL*>(&standIn), "stand-in", 0) : nullptr);
    g_sessionStudioAdmin = c.admin;
    g_sessionShowCredits = c.credits;
    g_sessionPluginsAllowed = c.plugins;
    g_sessionSupportUrl = c.support;
    g_sessionForumUrl = c.forum;
    g_sessionLid = c.lid;
    g_sessionLeaseType = c.leaseType;
    g_uiSettingsFlags = c.settings;
    // All inputs are in place before this call, which derives the whole view from them in one go.
    window->UpdateSessionView();
    // isVisibleTo asks whether the widget would show if the window did, so the result does not
    // depend on the window being on screen. Actions are not widgets and are asked with isVisible.
    EXPECT_EQ(ui->groupBoxReserved->isVisibleTo(window), c.reserved);
    EXPECT_EQ(ui->actionRender_Account_Manager->isVisible(), c.manager);
    EXPECT_EQ(ui->actionOpen_log_window->isVisible(), c.logWindow);
    EXPECT_EQ(ui->actionSupport_Page->isVisible(), c.supportShown);
    EXPECT_EQ(ui->actionForum->isVisible(), c.forumShown);
    // Hidden in every row, also in the two that switch credits on.
    EXPECT_FALSE(ui->actionCredit_Calculator->isVisible());
    EXPECT_EQ(ui->actionPlugins->isVisible(), c.pluginsShown);
    EXPECT_EQ(ui->scrollAreaThumbNail->isVisibleTo(window), c.thumbnails);
    EXPECT_EQ(ui->graphicsView->isVisibleTo(window), c.chart);
    EXPECT_EQ(ui->lineEditRenderCredits->isVisibleTo(window), c.creditEdit);
    EXPECT_EQ(ui->labelRenderCredits->isVisibleTo(window), c.creditEdit);
    EXPECT_EQ(ui->actionClose->isVisible(), c.close);
    EXPECT_EQ(ui->tabWidgetMain->isVisibleTo(window), c.session);
    // The status-bar bars wait for the job queue tab to fill them.
    EXPECT_FALSE(g_statusProgressBars[0]->isVisibleTo(window));
    EXPECT_FALSE(ui->labelProgressUpload->isVisibleTo(window));
  }
  // Session and settings are put back first, so that the last update leaves the window in its
  // signed-out look for the next test.
  g_cloudSession.store(nullptr);
  g_uiSettingsFlags = savedSettings;
  window->UpdateSessionView();
}

TEST(SessionView, SignedInAndSignedOutLooks) {
  MainWindow* window = sharedWindow();
  Ui_MainWindow* ui = window->form();
  TempDir dir;
  QImage(320, 200, QImage::Format_RGB32).save(QString::fromStdString(dir.file("background.png")));
  {
    // The names are set before SignedInLook is made, because its start already builds the status
    // text and the user button from them.
    g_sessionUserName = "artist";
    g_sessionFarmName = "North Farm";
    SignedInLook signedIn(window);
    EXPECT_EQ(window->statusBar()->currentMessage(), "Successfully connected to 'North Farm'");
    QPushButton* user = window->findChild<QPushButton*>("pushButtonUser");
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->text(), "    Logged in as 'artist'    ");
    EXPECT_TRUE(window->findChild<QPushButton*>("pushButtonLogout")->isVisibleTo(window));
    // The fields and globals filled from here on give the sign-out something to clear. Left empty,
    // the checks after the scope would pass without proving anything.
    ui->lineEditSubmitedCompleted->setText("3 / 4");
    ui->lineEditRenderCredits->setText("100");
    ui->lineEditLeaseStart->setText("today");
    g_sessionCid = "C1";
    g_sessionUid = "U1";
    g_appProfileList = "profiles";
    g_sessionShowCredits = true;
    saveScreenshot(window, "session_signed_in");
    // The stored path may carry the service's backslashes.
    g_backgroundImagePath = QString::fromStdString(dir.file("background.png")).replace('/', '\\');
  }
  saveScreenshot(window, "session_signed_out");
  const QString background = QString::fromStdString(dir.file("background.png"));
  EXPECT_EQ(g_backgroundImagePath, background);
  // The backslash is an escape character in style sheets, so the url needs the path with forward
  // slashes.
  EXPECT_TRUE(ui->centralWidget->styleSheet().contains("image: url(" + background + ")"));
  EXPECT_EQ(window->statusBar()->currentMessage(),
            "Powered by Tarvelon Distributed Computing and Render Farm Manager");
  for (QLineEdit* edit : {ui->lineEditSubmitedCompleted, ui->lineEditRenderCredits, ui->lineEditLeaseStart})
    EXPECT_TRUE(edit->text().isEmpty()) << edit->objectName().toStdString();
  for (const QString* value : {&g_sessionCid, &g_sessionUid, &g_sessionLid, &g_appProfileList})
    EXPECT_TRUE(value->isEmpty());
  EXPECT_FALSE(g_sessionShowCredits);
  EXPECT_FALSE(window->findChild<QPushButton*>("pushButtonLogout")->isVisibleTo(window));
  // The file goes away with the temporary folder, so the shared window must not keep its path.
  g_backgroundImagePath.clear();
}

TEST(SessionView, StatusTextsShowInOrderClearFiveSecondsLaterAndDropWithoutASession) {
  MainWindow* window = sharedWindow();
  uint32_t now = 1000;
  // Time stands still unless the test changes now, so the five seconds are checked without
  // waiting. The lambda refers to a local variable and has to be removed before the test returns.
  shellSetClock([&now] { return now; });
  {
    SignedInLook signedIn(window);
    {
      // The lock covers just the append. QMutex is not recursive, so calling a slot that takes the
      // same lock from inside this scope would hang.
      QMutexLocker locked(&g_statusMessagesLock);
      g_statusMessages << "first" << "second";
    }
    // Each call takes one text from the queue, so "second" replaces "first" even though the clock
    // has not moved.
    window->statusMessageSlot();
    EXPECT_EQ(window->statusBar()->currentMessage(), "first");
    window->statusMessageSlot();
    EXPECT_EQ(window->statusBar()->currentMessage(), "second");
    // "second" was shown at 1000. At 1005 exactly five seconds have passed and the text still
    // stands; at 1006 it is cleared.
    now = 1005;
    window->statusMessageSlot();
    EXPECT_EQ(window->statusBar()->currentMessage(), "second");
    now = 1006;
    window->statusMessageSlot();
    EXPECT_EQ(window->statusBar()->currentMessage(), "");
  }
  {
    // Queued after SignedInLook has ended. The next call must empty the queue without showing the
    // text, so that an old message does not appear at a later sign-in.
    QMutexLocker locked(&g_statusMessagesLock);
    g_statusMessages << "too late";
  }
  window->statusMessageSlot();
  EXPECT_TRUE(g_statusMessages.isEmpty());
  EXPECT_NE(window->statusBar()->currentMessage(), "too late");
  shellSetClock(nullptr);
}

TEST(SessionView, RingsKeepTheirValueAtMostAHundredAndShowTheirRows) {
  MainWindow* window = sharedWindow();
  Ui_MainWindow* ui = window->form();
  SignedInLook signedIn(window);
  const struct {
    int given, kept;
  } values[] = {{0, 0}, {50, 50}, {100, 100}, {150, 100}, {-10, -10}};
  // Values above 100 are cut to 100, but there is no lower limit: 150 becomes 100 while -10 stays
  // -10.
  for (const auto& v : values) {
    window->SetUploadProgress(true, v.given);
    window->SetRenderProgress(true, v.given);
    // The first argument is the visibility. For 0 the download ring is hidden yet still takes the
    // value; for -10 it is shown.
    window->SetDownloadProgress(v.given != 0, v.given);
    for (auto ring : {MainWindow::kUploadRing, MainWindow::kRenderRing, MainWindow::kDownloadRing})
      EXPECT_EQ(window->progressRing(ring)->value(), v.kept) << v.given;
    EXPECT_EQ(ui->labelProgressDownload->isVisibleTo(window), v.given != 0);
    // The credits ring is switched on in this round only and stays on. The check after the loop
    // relies on that, and shows that later updates of the other rings do not hide it.
    if (v.given == 50) {
      EXPECT_EQ(window->progressRing(MainWindow::kUploadRing)->centreText(), "50%\nUpload\nProgress");
      window->SetRenderCreditVisible(true);
      saveScreenshot(ui->groupBoxStatus, "rings_at_50");
    }
  }
  EXPECT_TRUE(ui->labelProgressCredits->isVisibleTo(window));
  saveScreenshot(ui->groupBoxStatus, "rings_at_minus_10");
  window->SetRenderCreditVisible(false);
  EXPECT_FALSE(ui->labelProgressCredits->isVisibleTo(window));
  // A refresh of the session view hides the upload ring again even though the session is still
  // there.
  window->UpdateSessionView();
  EXPECT_FALSE(ui->labelProgressUpload->isVisibleTo(window));
}

TEST(SessionView, TransferCountsComeFromTheListsAndANullListCountsNothing) {
  MainWindow* window = sharedWindow();
  HLV_LIST* uploads = hlvContainerListCreate();
  for (int i = 0; i < 3; ++i) hlvListAdd(uploads, hlvContainerCreate(1));
  // The counts are the lengths of the two lists. A null list counts as 0, so the second call
  // resets the uploads from 3 to 0.
  window->CloudClientUdmThreadStatsSlot(uploads, nullptr);
  EXPECT_EQ(window->totalUploads(), 3u);
  EXPECT_EQ(window->totalDownloads(), 0u);
  EXPECT_EQ(hlvListCount(uploads), 3u);  // the sender's
  // The slot only reads the list, so the test remains its owner and destroys it.
  hlvContainerListDestroy(uploads);
  window->CloudClientUdmThreadStatsSlot(nullptr, nullptr);
  EXPECT_EQ(window->totalUploads(), 0u);
  window->CompletedJobsSlot("7 / 9");
  EXPECT_EQ(window->form()->lineEditSubmitedCompleted->text(), "7 / 9");
}

// ---------------------------------------------------------------------------
// Events and sounds

TEST(MainWindowEvents, CloudEventsBalloonAndSoundByTheSettingsBits) {
  // Each row posts one event and then an error event as a marker, and compares what was seen and
  // heard in between with the row.
  MainWindow* window = sharedWindow();
  KeepLastEvent keep{window->form()->labelLastEvent};
  SoundFolder install;
  Notices notices;
  const uint32_t savedSettings = g_uiSettingsFlags;
  g_uiSettingsFlags = 0x4;  // thumbnails on: slices refresh the strip
  int stripRefreshes = 0;
  // Counted on the GUI thread; the receiver's end drops calls still queued.
  QObject receiver;
  // started is emitted in the worker thread. With receiver as context the lambda runs in the GUI
  // thread instead, and receiver is declared after the counter, so it is gone before the counter
  // is.
  QObject::connect(&window->createThumbnailThread(), &QThread::started, &receiver,
                   [&stripRefreshes] { ++stripRefreshes; });
  struct Case {
    uint32_t kind, notify, sounds;
    const char *balloon, *sound;
  };
  // Balloons need bit 0x8 for the slice kinds 1 and 2, 0x10 for kinds 3 and 8, and 0x4 for kind 5.
  // Sounds need 0x1 for slices and 0x2 for finished jobs. Kind 5 stays silent even with both sound
  // bits set, and kind 7 shows nothing with all of these bits set.
  const Case cases[] = {
      {1, 0x8, 0x1, "1|Job slice complete !!|Job slice 'job-1' has been downloaded.", "JobSliceComplete.wav"},
      {2, 0x8, 0x1, "1|Job slice complete !!|Job slice 'job-2' has been downloaded.", "JobSliceComplete.wav"},
      {3, 0x10, 0x2, "1|Job complete !!|Job id 'job-3' has completed rendering.", "JobComplete.wav"},
      {8, 0x10, 0x2, "1|Video download complete !!|Video for job id 'job-8' has beend downloaded.",
       "JobComplete.wav"},
      {5, 0x4, 0x3, "1|Render job submitted !!|Job id 'job-5' has been submitted for rendering.", nullptr},
      // Every bit clear: nothing to see or hear.
      {1, 0, 0, nullptr, nullptr},
      {2, 0, 0, nullptr, nullptr},
      {3, 0, 0, nullptr, nullptr},
      {5, 0, 0, nullptr, nullptr},
      {8, 0, 0, nullptr, nullptr},
      {7, 0x1f, 0x3, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // The marker's balloon has the same text in each round. Left in the list, it would end the
    // next wait at once.
    notices.balloons.clear();
    notices.sounds.clear();
    g_uiNotificationFlags = c.notify;
    g_uiSoundFlags = c.sounds;
    const int refreshesBefore = stripRefreshes;
    HLV_CONTAINER* event = zqvCloudEventCreate(c.kind);
    hlvContainerSet(event, CLOUD_APP_EVENT_JOB, QString("job-%1").arg(c.kind).toUtf8().constData());
    ASSERT_TRUE(zqvCloudPostEvent(event));
    // A warning posted after it shows the event has been handled.
    HLV_CONTAINER* marker = zqvCloudEventCreate(ZQV_CLOUD_EVENT_SLICE_FAILED);
    hlvContainerSet(marker, CLOUD_APP_EVENT_TEXT, "marker");
    ASSERT_TRUE(zqvCloudPostEvent(marker));
    ASSERT_EVENTUALLY_QT(notices.balloons.contains("2|KSN Error !!|Error: marker"));
    // The error balloon is expected in each row, also where the notification word is 0: the bits
    // do not silence errors.
    QStringList expected;
    if (c.balloon) expected << c.balloon;
    expected << "2|KSN Error !!|Error: marker";
    EXPECT_EQ(notices.balloons, expected);
    EXPECT_EQ(notices.sounds, c.sound ? QStringList{c.sound} : QStringList{});
    // The count arrives through the event loop, so the slice kinds wait for it. The exact check
    // below then also covers the kinds that must not refresh at all.
    if (c.kind <= 2) {
      EXPECT_EVENTUALLY_QT(stripRefreshes - refreshesBefore == 1);
    }
    EXPECT_EQ(stripRefreshes - refreshesBefore, c.kind <= 2 ? 1 : 0);
    // QThread ignores a start while it is still running, so the next round must begin with the
    // thread at rest or its refresh would not be counted.
    window->createThumbnailThread().wait();
  }
  g_uiSettingsFlags = savedSettings;
}

// The two texts of the event part ways: CLOUD_APP_EVENT_TEXT goes to the balloon and
// CLOUD_APP_EVENT_SOURCE to the last event line.
TEST(MainWindowEvents, AnErrorEventBecomesARedAdminMessage) {
  MainWindow* window = sharedWindow();
  KeepLastEvent keep{window->form()->labelLastEvent};
  SoundFolder install;
  Notices notices;
  g_uiNotificationFlags = 0;
  HLV_CONTAINER* event = zqvCloudEventCreate(ZQV_CLOUD_EVENT_SLICE_FAILED);
  hlvContainerSet(event, CLOUD_APP_EVENT_TEXT, "disk full");
  hlvContainerSet(event, CLOUD_APP_EVENT_SOURCE, "upload of job-6 failed");
  ASSERT_TRUE(zqvCloudPostEvent(event));
  QLabel* last = window->form()->labelLastEvent;
  ASSERT_EVENTUALLY_QT(last->text().contains("upload of job-6 failed"));
  EXPECT_TRUE(last->text().contains("Admin Message:  "));
  // The same look as a user event of category 2 and severity 3 in the test below.
  EXPECT_EQ(last->styleSheet(), "QLabel { color: white; background-color: rgb(255,0,0); }");
  EXPECT_EQ(notices.balloons, QStringList{"2|KSN Error !!|Error: disk full"});
}

TEST(MainWindowEvents, UserEventsStyleTheLastEventLineAndAnAlertAlwaysSounds) {
  MainWindow* window = sharedWindow();
  KeepLastEvent keep{window->form()->labelLastEvent};
  SoundFolder install;
  Notices notices;
  // With no sound bit set, the alert at the end of the table is the only event that may be heard.
  // SoundFolder restores the word.
  g_uiSoundFlags = 0;
  QLabel* last = window->form()->labelLastEvent;
  // Category 2 gives the prefix "Admin Message:" and category 3 "Job Status:", while the severity
  // picks the colours. Category 1 ignores the severity: with 3 it is grey, where category 2 with 3
  // is red.
  const struct {
    uint32_t category, severity;
    const char* style;
    const char* shown;
  } cases[] = {
      {2, 1, "QLabel { color: white; background-color: rgb(24,24,24); }", "Admin Message:  "},
      {3, 2, "QLabel { color: black; background-color: #ffff00; }", "Job Status:  "},
      {2, 3, "QLabel { color: white; background-color: rgb(255,0,0); }", "Admin Message:  "},
      {1, 3, "QLabel { color: white; background-color: rgb(90,90,90); }", "font-size:13pt"},
      {3, 4,
       "QLabel {font-weight:bold;color: black;white;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
       "stop: 0 rgb(255,255,00), stop: 1 rgb(255,60,60));}",
       "Job Status:  "},
  };
  for (const auto& c : cases) {
    window->KsnUserEventSlot(userEvent(c.category, c.severity, 0, "the text"));
    EXPECT_EQ(last->styleSheet(), c.style) << c.severity;
    EXPECT_TRUE(last->text().contains(c.shown)) << last->text().toStdString();
    EXPECT_TRUE(last->text().contains("the text"));
  }
  EXPECT_EQ(last->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
  // Compared after all five events, so this also proves that severities 1 to 3 made no sound.
  EXPECT_EQ(notices.sounds, QStringList{"AdminAlert.wav"});
  saveScreenshot(last, "last_event_alert");
  // A null event must simply be ignored; the check is that the call returns.
  window->KsnUserEventSlot(nullptr);
}

TEST(MainWindowEvents, APreviewImageIsWrittenToTheTemporaryFolderAndNumbersWrap) {
  MainWindow* window = sharedWindow();
  KeepLastEvent keep{window->form()->labelLastEvent};
  const QByteArray png = pngBytes(32, 18, Qt::green);
  // Sub-kind 2 marks a user event that carries a preview image, stored under 0x60008.
  HLV_CONTAINER* event = userEvent(3, 1, 2, "frame 12 of job-9");
  // The image is stored compressed, so the slot has to unpack it before writing. That is why the
  // file is compared with the original bytes.
  ASSERT_TRUE(hlvContainerCompressSet(event, 0x60008, png.constData(), png.size()));
  // Asking for a path uses up a number. If this call returns "preview-image-7.png", the slot
  // writes number 8.
  const QString next = shellNextPreviewImagePath(g_tempFolder);
  // The base name splits at the dashes into "preview", "image" and the number, which is section 2.
  const uint32_t number = QFileInfo(next).baseName().section('-', 2).toUInt();
  window->KsnUserEventSlot(event);
  const QString written = QString("%1/preview-image-%2.png").arg(g_tempFolder).arg(number + 1);
  QFile file(written);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << written.toStdString();
  EXPECT_EQ(file.readAll(), png);
  // 0 to 10000, then 0 again.
  uint32_t previous = number + 1, wraps = 0;
  // There are 10001 numbers, so this many calls pass each one once and wrap exactly once from any
  // start. After 5 come 6 to 10000, which is 9995 calls, then 0 to 5, another 6.
  for (int i = 0; i < 10001; ++i) {
    uint32_t n = QFileInfo(shellNextPreviewImagePath("/x")).baseName().section('-', 2).toUInt();
    EXPECT_LE(n, 10000u);
    if (n != previous + 1) {
      EXPECT_EQ(n, 0u);
      EXPECT_EQ(previous, 10000u);
      ++wraps;
    }
    previous = n;
  }
  EXPECT_EQ(wraps, 1u);
}

TEST(MainWindowEvents, LocalEventsReachTheLastEventLine) {
  MainWindow* window = sharedWindow();
  KeepLastEvent keep{window->form()->labelLastEvent};
  window->AddLocalEvent("credits are running low", 2);
  QLabel* last = window->form()->labelLastEvent;
  ASSERT_EVENTUALLY_QT(last->text().contains("credits are running low"));
  // Severity 2 gets the same yellow as a user event that comes from the service.
  EXPECT_EQ(last->styleSheet(), "QLabel { color: black; background-color: #ffff00; }");
}

namespace {

// Records what the desktop is asked to open.
class OpenedFiles : public QObject {
  Q_OBJECT
 public:
  QStringList paths;
  // Qt finds the handler by its name at run time, so open must stay invokable and keep a QUrl as
  // its parameter.
  OpenedFiles() { QDesktopServices::setUrlHandler("file", this, "open"); }
  // Qt keeps a plain pointer to the handler object, so it must be unregistered before the object
  // dies.
  ~OpenedFiles() override { QDesktopServices::unsetUrlHandler("file"); }
  Q_INVOKABLE void open(const QUrl& url) { paths << url.toLocalFile(); }
};

}  // namespace

TEST(MainWindowEvents, OpeningEventsShowsBoxesAndOpensOnlyTheClientsOwnFiles) {
  MainWindow* window = sharedWindow();
  TempDir elsewhere;
  writeTestFile(elsewhere.file("report.txt"), "outside");
  const QString own = g_tempFolder + "/job-report.txt";
  writeTestFile(own.toStdString(), "inside");
  QStringList boxes;
  // Answers at once in place of the real box, which would wait for a click that never comes.
  uiSetMessageBoxHook([&boxes](QMessageBox::Icon, QWidget*, const QString&, const QString& text,
                               QMessageBox::StandardButtons) {
    boxes << text;
    return QMessageBox::Ok;
  });
  OpenedFiles opened;
  CTableViewModel model;
  QTableView view;
  model.AddColumn(0x70005, "Text", "", 0);
  model.SetupView(0x10000, &view, nullptr, nullptr);
  // Five rows give one opened file and four boxes. The client's own file opens. A file in another
  // folder does not, nor does a path that leads back into the client's folder but names no
  // existing file; both fall back to a box. Rows without a file get a box as well.
  const struct {
    uint32_t category, subKind;
    QString open;
  } rows[] = {{3, 0, own},
              {3, 0, QString::fromStdString(elsewhere.file("report.txt"))},
              {3, 0, g_tempFolder + "/../" + QFileInfo(g_tempFolder).fileName() + "/missing.txt"},
              {2, 0, ""},
              {1, 0, ""}};
  uint32_t stamp = 1;
  for (const auto& row : rows) {
    HLV_CONTAINER* event = userEvent(row.category, 1, row.subKind, "text");
    // Each event needs its own value here, because 0x10000 is the id that SetupView was given to
    // tell the rows apart.
    hlvContainerSet(event, 0x10000, stamp++);
    hlvContainerSet(event, 0x70006, "details");
    if (!row.open.isEmpty()) hlvContainerSet(event, 0x70009, row.open.toUtf8().constData());
    model.AddContainer(event);
  }
  model.Refresh();
  // The rows reach the model through the event loop. Selecting earlier would miss those still on
  // their way.
  ASSERT_EVENTUALLY_QT(model.GetContainers().size() == 5);
  view.selectAll();
  window->eventViewSlot(&model);
  EXPECT_EQ(opened.paths, QStringList{own});
  EXPECT_EQ(boxes, QStringList({"Job Status:\ntext\n\ndetails\n", "Job Status:\ntext\n\ndetails\n",
                                "Job Status:\ntext\n \ndetails\n", "text"}));
  // The hook writes to the local list boxes, so it has to go before the test returns.
  uiSetMessageBoxHook(nullptr);
}

// ---------------------------------------------------------------------------
// Queue chart and job tray rows

namespace {

// 10 enabled queues (0..9, queue 9 without jobs) of 500 jobs, with colour
// flags, hidden jobs and one of an unknown queue.
HLV_CONTAINER* dashboardFixture(uint32_t* drawnSlots, uint32_t* ownJobs, uint32_t* mineJobs) {
  HLV_CONTAINER* dashboard = record({0x10000, 0x10001, 0x10002, 0x60003});
  // One bit per queue: 0x3ff has the ten lowest bits set, for queues 0 to 9.
  hlvContainerSet(dashboard, 0x10000, 0x3ffu);
  hlvContainerSet(dashboard, 0x10001, 12u);
  hlvContainerSet(dashboard, 0x10002, 100u);
  HLV_LIST* jobs = hlvContainerListCreate();
  *drawnSlots = *ownJobs = *mineJobs = 0;
  // The counting below gives the bits their meaning here: 0x2 is a job of this client, 0x4 one of
  // this user, 0x20 a hidden one, and 0x1, 0x8 and 0x10 (together 0x19) colour the job.
  const uint32_t flagCycle[] = {0x2, 0x2 | 0x4, 0x2 | 0x1, 0x2 | 0x8, 0x2 | 0x10, 0, 0x20, 0x2 | 0x20};
  for (uint32_t i = 0; i < 500; ++i) {
    HLV_CONTAINER* job = record({0x10001, 0x10002, 0x10004, 0x70000, 0x10005});
    // i % 9 never gives 9, which leaves queue 9 empty. The last job goes to 25, one past the last
    // of the 25 queue names.
    const uint32_t queue = i == 499 ? 25 : i % 9;
    // The cycles of 8 flags and 5 positions share no factor, so each combination comes up once in
    // every 40 jobs.
    const uint32_t flags = flagCycle[i % 8], position = i % 5;
    hlvContainerSet(job, 0x10001, queue);
    hlvContainerSet(job, 0x10002, position);
    hlvContainerSet(job, 0x10004, 40u);
    hlvContainerSet(job, 0x70000, QString("job %1").arg(i).toUtf8().constData());
    hlvContainerSet(job, 0x10005, flags);
    hlvListAdd(jobs, job);
    // Hidden jobs, jobs of other clients and the one in the unknown queue count in none of the
    // three results.
    if (queue >= 25 || (flags & 0x20) || !(flags & 0x2)) continue;
    ++*ownJobs;
    if (flags & 0x4) ++*mineJobs;
    // A plain job at position 0 is counted but not drawn. Job 0 has flags 0x2 and position 0, so
    // it adds to ownJobs only. Job 25 has 0x6 and position 0 and adds to ownJobs and mineJobs, but
    // not to the slots.
    if (position != 0 || (flags & 0x19)) ++*drawnSlots;
  }
  hlvContainerBinaryTableSet(dashboard, 0x60003, jobs);
  // The list is no longer needed once its jobs are in the dashboard's table.
  hlvContainerListDestroy(jobs);
  return dashboard;
}

// The chart gives a tooltip to each job slot it draws and to nothing else, so this is the number
// of slots drawn.
int tooltipCount(QGraphicsScene* scene) {
  int count = 0;
  for (QGraphicsItem* item : scene->items())
    if (!item->toolTip().isEmpty()) ++count;
  return count;
}

// The order follows the stacking of the items, not their place on the chart, so callers should
// only ask whether a text is present.
QStringList sceneTexts(QGraphicsScene* scene) {
  QStringList texts;
  for (QGraphicsItem* item : scene->items())
    if (auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(item)) texts << text->text();
  return texts;
}

}  // namespace

TEST(QueueDashboard, DrawsTheQueuesJobsAndSummaries) {
  MainWindow* window = sharedWindow();
  // 0x800 is the setting that shows the chart; without it DrawQueueDashboard draws nothing.
  SignedInLook signedIn(window, 0x800);
  window->resize(1400, 900);
  // The column width is derived from the width of the view, so the new layout has to be in place
  // before drawing.
  ASSERT_EVENTUALLY_QT(window->form()->graphicsView->isVisible() && window->form()->graphicsView->width() > 500);
  // A queue name wider than its column is left out; the next keeps its column.
  HLV_CONTAINER* names = record({0x60001});
  RENDER_QUEUE_NAMES table{};
  for (int i = 0; i < 25; ++i) snprintf(table.name[i], sizeof table.name[i], "Q%02d", i);
  // Takes the place of "Q03", between the two names whose distance is measured below.
  snprintf(table.name[3], sizeof table.name[3], "A MUCH TOO LONG QUEUE NAME HERE");
  hlvContainerBinarySet(names, 0x60001, &table, sizeof table);
  uiRenderQueueNamesLoad(names, 0x60001);
  hlvContainerFree(names);

  uint32_t drawn, own, mine;
  window->setDashboard(dashboardFixture(&drawn, &own, &mine));
  // Null lists reset the transfer counts that an earlier test may have left in the shared window.
  window->CloudClientUdmThreadStatsSlot(nullptr, nullptr);
  window->setPublishedSlices(40, 10);
  window->DrawQueueDashboard();
  QGraphicsScene* scene = window->dashboardScene();
  saveScreenshot(window->form()->graphicsView, "queue_dashboard");
  EXPECT_EQ(tooltipCount(scene), static_cast<int>(drawn));
  const QStringList texts = sceneTexts(scene);
  // The total is all 500 jobs, including the hidden ones and the one in the unknown queue, while
  // the other two numbers count visible jobs only.
  EXPECT_TRUE(texts.contains(QString("My Jobs: %1    Client Jobs: %2   Total Jobs: 500").arg(mine).arg(own)))
      << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.contains(QString("%1 of 500").arg(mine)));
  EXPECT_TRUE(texts.contains("10 of 40"));
  EXPECT_TRUE(texts.contains("Q02"));
  EXPECT_FALSE(texts.contains("A MUCH TOO LONG QUEUE NAME HERE"));
  EXPECT_TRUE(texts.contains("0"));  // the empty queue's count
  // The names are centred in their columns, so their centres are compared rather than their left
  // edges.
  qreal q2 = 0, q4 = 0;
  for (QGraphicsItem* item : scene->items())
    if (auto* text = qgraphicsitem_cast<QGraphicsSimpleTextItem*>(item)) {
      if (text->text() == "Q02") q2 = text->pos().x() + text->boundingRect().width() / 2;
      if (text->text() == "Q04") q4 = text->pos().x() + text->boundingRect().width() / 2;
    }
  // Integer division, as the columns have whole widths. A view 1380 wide gives (1380 - 420) / 12 =
  // 80, so Q02 and Q04 must lie 160 apart: the name left out between them still takes up its
  // column.
  const int columnWidth = (window->form()->graphicsView->rect().width() - 420) / 12;
  EXPECT_NEAR(q4 - q2, 2 * columnWidth, 1.0);

  // With the setting off nothing is redrawn.
  g_uiSettingsFlags = 0;
  // Emptied by hand first, so that anything found afterwards must come from the call under test.
  scene->clear();
  window->DrawQueueDashboard();
  EXPECT_TRUE(scene->items().isEmpty());
  // Takes the test's data out of the shared window again.
  window->setDashboard(nullptr);
}

TEST(QueueDashboard, TrayRowColoursOrderAndAListWithoutATray) {
  // A default QColor is invalid and stands for no colour of its own. States 10 and 12 colour the
  // row but leave the text alone, and 13 leaves both alone.
  const struct {
    uint32_t state;
    QColor row, text;
  } colours[] = {{0, QColor(60, 60, 60), Qt::white},    {1, QColor(255, 0, 0), Qt::white},
                 {2, QColor(45, 140, 235), Qt::white},  {9, QColor(45, 140, 235), Qt::white},
                 {10, QColor(60, 60, 60), QColor()},    {12, QColor(45, 140, 235), QColor()},
                 {13, QColor(), QColor()}};
  for (const auto& c : colours) {
    EXPECT_EQ(jobStateRowColor(c.state), c.row) << c.state;
    EXPECT_EQ(jobStateTextColor(c.state), c.text) << c.state;
  }
  HLV_CONTAINER* a = record({0x10002});
  HLV_CONTAINER* b = record({0x10002});
  hlvContainerSet(a, 0x10002, 1u);
  hlvContainerSet(b, 0x10002, 7u);
  // The order comes from the number in 0x10002: position 1 sorts before 7, and equal positions
  // give 0.
  EXPECT_EQ(compareQueuePosition(a, b), -1);
  EXPECT_EQ(compareQueuePosition(b, a), 1);
  EXPECT_EQ(compareQueuePosition(a, a), 0);
  // Without a tray the list and its containers are freed (the leak check
  // of the sanitizer build sees any left).
  auto* jobs = new CHlvContainerList;
  // From here the list owns both containers, and the slot in turn takes the list, so none of them
  // may be used after the call.
  jobs->add(a);
  jobs->add(b);
  sharedWindow()->UpdateJobTraySlot(jobs);
}

// ---------------------------------------------------------------------------
// Thumbnail strip

TEST(ThumbnailStrip, LoadsTheChosenSequenceAndCountsWhatLoaded) {
  MainWindow* window = sharedWindow();
  Ui_MainWindow* ui = window->form();
  SignedInLook signedIn(window, 0x4);
  TempDir job;
  mkdir(job.file("beauty").c_str(), 0700);
  mkdir(job.file("packed").c_str(), 0700);
  const QByteArray png = pngBytes(192, 108, Qt::darkCyan);
  for (int frame = 1; frame <= 10; ++frame) {
    char name[64];
    snprintf(name, sizeof name, "beauty/shot.%04d.png", frame);
    // Frames 1 to 3 are pictures; the others are damaged.
    writeTestFile(job.file(name), frame <= 3 ? png.toStdString() : std::string("not a picture"));
    // A second sequence with an extension that is not a picture's. It must not turn up in the list
    // of formats checked below.
    snprintf(name, sizeof name, "packed/shot.%04d.enc", frame);
    writeTestFile(job.file(name), "sealed");
  }
  int passes = 0;
  // Counted on the GUI thread; the receiver's end drops calls still queued.
  QObject receiver;
  // Connected before the strip is seeded, so that the first pass is counted too.
  QObject::connect(&window->createThumbnailThread(), &QThread::finished, &receiver, [&passes] { ++passes; });
  window->seedThumbnailStrip("job-42", QString::fromStdString(job.path()), 1, 10, 1);
  // The end of the thread and the update of the count field are separate events, so the wait
  // covers both.
  ASSERT_EVENTUALLY_QT(passes >= 1 && window->createThumbnailThread().isFinished() &&
                       ui->lineEditThumbNailCount->text() == "3 of 10");
  // 3 of 10 frames loaded makes 30 percent.
  EXPECT_EQ(ui->progressBarThumbnail->value(), 30);
  ASSERT_EQ(window->thumbnails().size(), 10u);
  for (const MainWindow::ThumbnailEntry& entry : window->thumbnails()) {
    // A damaged file still keeps its place in the strip: it shows the frame number instead of a
    // picture and has no name.
    EXPECT_EQ(entry.loaded, entry.frame <= 3) << entry.frame;
    if (entry.loaded) {
      // The frame number is padded with zeros to four digits, so frame 3 is "shot.0003.png".
      EXPECT_EQ(entry.name->text(), QString("shot.%1.png").arg(entry.frame, 4, 10, QChar('0')));
      EXPECT_FALSE(entry.image->pixmap(Qt::ReturnByValue).isNull());
    } else {
      EXPECT_EQ(entry.image->text(), QString::number(entry.frame));
      EXPECT_TRUE(entry.name->text().isEmpty());
    }
  }
  QStringList items;
  for (int i = 0; i < ui->comboBoxFrameFormat->count(); ++i) items << ui->comboBoxFrameFormat->itemText(i);
  // One entry stands for the whole sequence, with (*) in place of the frame number.
  EXPECT_EQ(items, QStringList{"./beauty/shot. (*) .png"});
  saveScreenshot(ui->scrollAreaThumbNail, "thumbnail_strip");

  // A refresh discovers the same folders again: no new item.
  const int before = passes;
  ui->pushButtonThumnailRefresh->click();
  ASSERT_EVENTUALLY_QT(passes == before + 1);
  // finished is emitted shortly before the thread has really ended. Waiting here keeps the
  // isRunning checks below from seeing the tail of this pass.
  window->createThumbnailThread().wait();
  EXPECT_EQ(ui->comboBoxFrameFormat->count(), 1);
  EXPECT_TRUE(ui->comboBoxFrameFormat->isEnabled());
  // Another job's slice, and thumbnails switched off, start nothing.
  window->refreshThumbnailStrip("job-7");
  EXPECT_FALSE(window->createThumbnailThread().isRunning());
  // The refresh button is still there to click, but without bit 0x4 it must not start the thread.
  g_uiSettingsFlags = 0;
  ui->pushButtonThumnailRefresh->click();
  EXPECT_FALSE(window->createThumbnailThread().isRunning());
}

TEST(ThumbnailStrip, TheDetachedPreviewTogglesUntilEscapeClosesIt) {
  MainWindow* window = sharedWindow();
  QAction* action = window->form()->actionShow_Detached_Image_Preview;
  // Escape ends the window's preview for good: a repeated run starts with
  // a new one, as the window's start makes it.
  if (!window->imagePopup()) window->createImagePopup();
  // A QPointer turns null when its object is deleted, which is how the test tells a closed popup
  // from one that is only hidden.
  QPointer<DialogImagePopup> popup = window->imagePopup();
  ASSERT_FALSE(popup.isNull());
  ASSERT_TRUE(popup->isHidden());
  action->trigger();
  ASSERT_EVENTUALLY_QT(popup->isVisible());
  saveScreenshot(popup, "detached_preview");
  // The action only hides the popup and keeps it for the next time. Escape, further down, deletes
  // it.
  action->trigger();
  EXPECT_TRUE(popup->isHidden());
  action->trigger();
  ASSERT_EVENTUALLY_QT(popup->isVisible());
  QTest::keyClick(popup, Qt::Key_Escape);
  // Waited for, because the deletion may take place later in the event loop.
  ASSERT_EVENTUALLY_QT(popup.isNull());
  EXPECT_EQ(window->imagePopup(), nullptr);
  // With the popup gone, the action and the event below must both cope with a null imagePopup.
  action->trigger();
  // A slice event's preview update has no window to show in either.
  HLV_CONTAINER* event = zqvCloudEventCreate(ZQV_CLOUD_EVENT_SLICE_IMAGES);
  window->KsnEventSlot(event);
}

TEST(ThumbnailStrip, OpeningAThumbnailWhoseFileIsGoneDoesNothing) {
  MainWindow* window = sharedWindow();
  // Compared as a difference, since the shared window may already own dialogs from other tests.
  const int before = window->findChildren<QDialog*>().size();
  window->OpenImage(1, "/nonexistent/shot.0001.png");
  EXPECT_EQ(window->findChildren<QDialog*>().size(), before);
}

#include "main_window_runtime_test.moc"
