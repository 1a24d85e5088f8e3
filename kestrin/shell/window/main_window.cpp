/*
 * Builds the client's main window, keeps its timers and workers connected to it, and ends the
 * process with it. The constructor takes the single-instance lock first, then makes the form,
 * status bar, log window and tray icon, starts the cloud API and, near its end, connects and
 * starts the timers and the event thread. Workers report through signals, so their results reach
 * the window's slots on the GUI thread. The destructor saves the geometry, signs off, waits a
 * limited time for the threads, gives the lock up and leaves through exit(0).
 */
#include "kestrin/shell/window/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>

#include <algorithm>

#include "cloudapi/core/cloud_api.h"
#include "cloudapi/core/cloud_init.h"
#include "cloudapi/core/events.h"
#include "cloudapi/udm/udm_client.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/log.h"
#include "halvex/files/image_list.h"
#include "halvex/core/settings.h"
#include "halvex/platform/registry/registry.h"
#include "kestrin/shell/settings/branding.h"
#include "kestrin/shell/settings/client_settings.h"
#include "kestrin/shell/window/dialog_factories.h"
#include "kestrin/shell/window/instance_lock.h"
#include "kestrin/shell/tray/local_request_hooks.h"
#include "kestrin/shell/tray/tray_server.h"
#include "kestrin/shell/window/log_lines.h"
#include "kestrin/shell/window/main_window_form.h"
#include "kestrin/shell/window/restart.h"
#include "kestrin/shell/window/shell_dialogs.h"
#include "kestrin/shell/window/shell_text.h"
#include "kestrin/shell/session/shell_values.h"
#include "kestrin/shell/settings/splash.h"
#include "kestrin/shell/tray/tray_client.h"
#include "kestrin/shell/tray/tray_server.h"
#include "tarvelon-ui/common/session_access.h"
#include "tarvelon-ui/common/message_box.h"
#include "tarvelon-ui/common/window_geometry.h"
#include "tarvelon-ui/i18n/i18n_table.h"
#include "tarvelon-ui/i18n/translate.h"
#include "tarvelon-ui/images/image_label.h"
#include "tarvelon-ui/images/image_popup.h"
#include "tarvelon-ui/spinner/waiting_spinner.h"
#include "tarvelon-ui/windows/log_window.h"
#include "tarvelon-ui/windows/splash_screen.h"

namespace {

// The text opens without a selector and leaves its last rule unclosed. Qt cannot parse that as it
// stands and retries it wrapped in "* {" and "}", which completes both rules, so neither end may
// be tidied alone.
const char* const kProgressBarStyle =
    "font-weight: bold; color: white; font-size:7pt;border: 3px solid rgb(60,60,60); border-radius: 8px; "
    "background-color: rgb(35,35,35); text-align: left;}QProgressBar::chunk {background-color: "
    "qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 rgb(79,197,226), stop: 1 rgb(79,197,226));;margin: "
    "0.9px; border-radius: 3px;";
const char* const kUpdateButtonStyle =
    "font-weight: bold; color: black; font-size:7pt; border-radius: 4px; background-color: orange;";
const char* const kUserButtonStyle =
    "font-weight: bold; color: white; font-size:7pt; border-radius: 4px; background-color: "
    "qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 rgb(90,90,90),  stop: 1.0 rgb(90,90,90))";
const char* const kThumbnailBarStyle =
    "QProgressBar {border: 3px solid rgb(60,60,60);border-radius: 8px;background-color: rgb(10,10,10); "
    "text-align: right;}QProgressBar::chunk {background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, "
    "stop: 0 rgb(119,136,153), stop: 1 rgb(119,136,153));;margin: 0.9px; border-radius: 1px}";
const char* const kTrayIcon = ":/ksn/Images/kestrin_wbr.ico";
const char* const kWindowName = "kestrin";

// The English titles serve as the keys of g_tabTitles, so a changed spelling here changes the key
// as well as the shown text.
const char* const kTabTitles[] = {"My Queue",       "My Profiles",    "My Activity",    "My Synced Projects",
                                  "My Archives",    "My Reports",     "My Transfers",   "My Events",
                                  "My Render Farm", "My Recent Jobs", "My Analysis"};

constexpr int kStatusBarMinWidth = 100, kStatusBarMaxWidth = 350;

// The scaled time is narrowed to int for QTimer, so it must stay within 2147483647 ms, about 24
// days.
int shellMs(HLV_SETTING_ID id) { return static_cast<int>(hlvScaleMs(hlvSettingInt(id))); }

}  // namespace

// The order of the steps matters: the log window comes before the cloud API is given its queue,
// and the connections come before the timers and the event thread start, so no early signal is
// lost.
MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui_MainWindow) {
  lock = new CLockInsance;
  if (!lock->acquire()) {
    // The running instance is told to come forward before this one leaves. exit() does not unwind
    // the constructor, so ~MainWindow does not run and neither the saved geometry nor the shutdown
    // count is touched by a second start.
    zqvCloudSysTrayActivate();
    exit(0);
  }
  ui->setupUi(this);
  setAcceptDrops(true);
  InitApplication();
  runTimeCleared_ = false;
  resized_ = false;
  g_jobsInTransfer = 0;
  runTimeSet_ = true;
  statusBar()->showMessage("Powered by Tarvelon Distributed Computing and Render Farm Manager");

  g_spinner = new WaitingSpinnerWidget(this, true, true);
  g_spinner->InitDefaults();
  createStatusBarWidgets();
  createProgressRings();
  createImagePopup();
  for (QAction* hidden : {ui->actionRender_Account_Manager, ui->actionProcessor_Performace_Index_PPI,
                          ui->actionRender_Farm_Calculator, ui->actionSupport_Page, ui->actionQuit})
    hidden->setVisible(false);
  ui->groupBoxReserved->hide();
  shellRegisterQueuedTypes();
  ui->mainToolBar->setStyleSheet("QToolButton {font-size: 12px;font-family:Ariel;font-weight:bold; ;}");

  g_uiLogEnabled = true;
  zqvCloudSetLogEnabled(1);
  g_logWindow = new DialogLogger(this);
  // The lines written so far can move only now, because the queue comes with the DialogLogger made
  // just above; the same queue is handed to the cloud API further down.
  shellFlushLogWindowLines();
  trayIcon_ = new QSystemTrayIcon(QIcon(kTrayIcon), this);
  trayIcon_->setToolTip("Vantrel");
  ui->actionConnect->setIcon(QIcon(kTrayIcon));
  connect(trayIcon_, &QSystemTrayIcon::activated, this, &MainWindow::iconActivated);
  updateTrayIcon();
  ApplyBranding();

  zqvCloudInit(0, g_logFolder.toUtf8().constData());
  zqvCloudSetLogQueue(g_uiLogQueue.load());
  zqvCloudSetLogLevels(1, 60);
  startTrayServers();
  zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_INFO, "Starting up Vantrel\n");
  // The window starts signed out: UpdateSessionView below works from the session values as they
  // stand, so this has to come before it.
  g_cloudSession.store(nullptr);
  // This may run a nested event loop inside the constructor. The timers and workers are connected
  // only afterwards, so their slots cannot run on a window that is still being built.
  showSplashWhenBranded();
  ui->mainToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  uiSetSettings(&g_appSettings);
  QFile css(":/css/darkscheme-windows.css");
  if (css.open(QIODevice::ReadOnly)) setStyleSheet(QString::fromUtf8(css.readAll()));
  for (int i = 0; i < 4; ++i) g_statusProgressBars[i]->hide();
  userButton_->hide();
  shellRegisterShellDialogs();
  styleForm();
  UpdateSessionView();
  connectTimers();
  connectWorkers();
  startTimers();
  createThumbnailThread_.stop = true;
  // For a thread that is not running, wait() returns at once, so this costs nothing at an ordinary
  // start.
  createThumbnailThread_.wait();
  eventThread_.start(QThread::InheritPriority);
  uiTranslateMainWindow(this);
  ui->fitStatusLabels();
  fillTabTitles();
  uiRestoreWindowGeometry(kWindowName, this);
  // Runs after the restore, since the restored size and position are what may not fit the present
  // screen.
  fitToScreen();
}

MainWindow::~MainWindow() {
  uiSaveWindowGeometry(kWindowName, this);
  --g_gracefulShutdownCount;
  // A killed process does not get here, so the stored count then keeps its value.
  hlvRegistrySetValue(g_registryRoot, "GracefulShutdownCount", g_gracefulShutdownCount);
  zqvCloudUdmClientShutdown();
  disconnectPressedSlot();
  // The process ends with this destructor: the farm hears the farewell first.
  closeThread_.wait(static_cast<unsigned long>(shellMs(HLV_SETTING_SHELL_CLOSE_WAIT_MS)));
  endBackgroundThreads();
  // The lock is held until the threads have ended or used up their wait, so a new instance cannot
  // start beside a client that is still winding down.
  lock->Detach();
  delete ui;
  ui = nullptr;
  // Leaving here means the member destructors do not run. That matters for a worker that outlived
  // its wait: destroying a QThread that is still running aborts the process.
  exit(0);
}

// Nothing of ours may still run while exit() destroys the statics and the
// TLS libraries' finalizers run: the tray servers stop taking requests, the
// cloud API's threads end (their exchanges aborted), then the window's own
// workers, which use the cloud API, are waited for.
void MainWindow::endBackgroundThreads() {
  zqvCloudSysTrayServerStop();
  // Just three workers are told to stop directly, the event thread by interruption and the
  // thumbnail threads by their flags. The other five depend on zqvCloudShutdown ending their
  // exchanges.
  eventThread_.requestInterruption();
  initThumbnailThread_.stop = true;
  createThumbnailThread_.stop = true;
  zqvCloudShutdown();
  // A negative setting counts as 0, which only checks whether a worker has ended; cast to unsigned
  // long unclamped, it would become an enormous wait. The limit holds for each worker in turn, so
  // with 2000 ms the eight of them can take up to 16 seconds.
  const auto limit = static_cast<unsigned long>(std::max<int64_t>(0, hlvSettingInt(HLV_SETTING_CLOUDAPI_SHUTDOWN_WAIT_MS)));
  for (QThread* worker : std::initializer_list<QThread*>{&queueThread_, &eventThread_, &bandwidthTestThread_,
                                                         &loginNoticeThread_, &serverPluginsThread_,
                                                         &updatePluginsThread_, &initThumbnailThread_,
                                                         &createThumbnailThread_})
    if (!worker->wait(limit))
      zqvCloudLogPrint(ZQV_CLOUD_CHANNEL_KSN, HLV_LOG_WARN, "%s still running at the end\n",
                       worker->metaObject()->className());
}

void MainWindow::createStatusBarWidgets() {
  for (int i = 0; i < 4; ++i) {
    auto* bar = new QProgressBar(this);
    bar->setStyleSheet(kProgressBarStyle);
    bar->hide();
    bar->setValue(0);
    // Up to 350 wide where there is room, narrower on a small screen: four
    // of them at 350 would not fit beside the user's line on 1366 pixels.
    bar->setMinimumWidth(kStatusBarMinWidth);
    bar->setMaximumWidth(kStatusBarMaxWidth);
    // Stretch 1 lets the bars share the free width equally, while the buttons below keep stretch 0
    // and their own size. The bars take indexes 0 to 3 and the buttons 4 to 6, so they must be
    // inserted in this order.
    ui->statusBar->insertPermanentWidget(i, bar, 1);
    g_statusProgressBars[i] = bar;
  }
  updateButton_ = new QPushButton("Update Available", this);
  updateButton_->setObjectName("pushButtonUpdate");
  updateButton_->setStyleSheet(kUpdateButtonStyle);
  updateButton_->hide();
  updateButton_->setToolTip("Press here to insatall new version");
  ui->statusBar->insertPermanentWidget(4, updateButton_);
  userButton_ = new QPushButton(this);
  userButton_->setObjectName("pushButtonUser");
  userButton_->setStyleSheet(kUserButtonStyle);
  userButton_->hide();
  ui->statusBar->insertPermanentWidget(5, userButton_);
  logoutButton_ = new QPushButton(QString(" %1 ").arg(shellTranslated("Logout")), this);
  logoutButton_->setObjectName("pushButtonLogout");
  logoutButton_->setStyleSheet(kUserButtonStyle);
  logoutButton_->setToolTip("Press here to logout");
  ui->statusBar->insertPermanentWidget(6, logoutButton_);
}

void MainWindow::styleForm() {
  ui->labelLogo->setStyleSheet("QLabel {color: white;background-color: rgb(40,40,40);}");
  // The form's placeholder text: the farm's logo comes with the session,
  // until then the box stays blank.
  ui->labelLogo->clear();
  ui->scrollAreaThumbNail->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ui->scrollAreaThumbNail->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  ui->tabWidgetMain->setStyleSheet("QTabBar::tab:selected {font-size: 9pt;}");
  ui->tabWidgetMain->removeTab(ui->tabWidgetMain->indexOf(ui->tab_3));
  // The index is looked up again because removing tab_3 may have shifted this tab. removeTab only
  // takes the page out of the tab widget and does not delete it.
  ui->tabWidgetMain->removeTab(ui->tabWidgetMain->indexOf(ui->tab_4));
  createQueueTab();

  // This is the scene of the queue chart, handed out by dashboardScene(); the thumbnail strip
  // lives in the scroll area instead. Without an item index Qt has no search tree to update
  // whenever the chart is redrawn.
  thumbnailScene_ = new QGraphicsScene(this);
  thumbnailScene_->setItemIndexMethod(QGraphicsScene::NoIndex);
  ui->graphicsView->setScene(thumbnailScene_);
  thumbnailScene_->setSceneRect(0, 0, ui->graphicsView->width(), ui->graphicsView->height());
  ui->graphicsView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ui->graphicsView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ui->graphicsView->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  ui->graphicsView->setBackgroundBrush(QBrush(QColor(40, 40, 40), Qt::SolidPattern));

  // Actions whose windows come with later parts of the client stay visible
  // in their menus but cannot be chosen yet.
  for (QAction* action : findChildren<QAction*>()) {
    // An action that opens a submenu stays enabled, since disabling it would put the entries below
    // it out of reach.
    if (action->menu()) continue;
    if (action != ui->actionClose && action != ui->actionQuit && action != ui->actionShow_Detached_Image_Preview &&
        action != ui->actionDisconnect)
      action->setEnabled(false);
  }
  // Must follow the loop, which has just disabled the dialogs' actions too: this enables those
  // whose factory is registered, and the hook repeats it whenever the factories change.
  updateDialogActions();
  shellSetDialogFactoryChangeHook([this] { updateDialogActions(); });

  // A toolbar whose every entry the session hides would be an empty strip.
  for (QAction* action : ui->mainToolBar->actions())
    connect(action, &QAction::changed, this, &MainWindow::hideEmptyToolBar);
  hideEmptyToolBar();
}

// An action's isVisible() is its own flag and stays true while the toolbar is hidden, so the bar
// returns as soon as one entry is shown again. With no entries at all any_of gives false and the
// bar hides.
void MainWindow::hideEmptyToolBar() {
  const QList<QAction*> entries = ui->mainToolBar->actions();
  ui->mainToolBar->setVisible(
      std::any_of(entries.begin(), entries.end(), [](QAction* action) { return action->isVisible(); }));
}

void MainWindow::startTrayServers() {
  zqvCloudSysTrayServerStart(0, hlvSettingPort(HLV_SETTING_PORT_TRAY));
  zqvCloudSysTraySetRequestHook(trayRequestHook, nullptr);
  zqvCloudSysTraySetJobListHook(trayJobListHook, nullptr);
  // The folder is read at each call and not captured, so a later change of g_tempFolder takes
  // effect.
  uiSetSessionAccess({shellSessionAddress, [] { return g_tempFolder; }});
}

void MainWindow::connectTimers() {
  connect(&queueThread_, &QueueThread::QueueThreadSignal, this, &MainWindow::QueueThreadSlot);
  connect(&viewTimer_, &QTimer::timeout, this, &MainWindow::UpdateView);
  connect(&statusTimer_, &QTimer::timeout, this, &MainWindow::statusMessageSlot);
  connect(&connectionTimer_, &QTimer::timeout, this, &MainWindow::ConnectionTimerSlot);
  connect(&appInitTimer_, &QTimer::timeout, this, &MainWindow::AppInitSlot);
  connect(&pluginTimer_, &QTimer::timeout, this, &MainWindow::InAppPluginTimerSlot);
  connect(logoutButton_, &QPushButton::clicked, this, &MainWindow::disconnectPressedSlot);
  connect(updateButton_, &QPushButton::clicked, this, &MainWindow::softInstallSlot);
}

// The thread objects belong to the GUI thread, but Qt compares the emitting thread with the
// receiver's: a signal emitted from a worker's run() is queued and its slot runs on the GUI
// thread.
void MainWindow::connectWorkers() {
  connect(&closeThread_, &CloseConnectionThread::CloseConnectionSignal, this, &MainWindow::CloseConnectionSlot);
  connect(&eventThread_, &KsnEventThread::KsnEventSignal, this, &MainWindow::KsnEventSlot);
  connect(&eventThread_, &KsnEventThread::KsnUserEventSignal, this, &MainWindow::KsnUserEventSlot);
  connect(ui->labelLogo, &QImageLabel::mouseDoubleClickSignal, this, &MainWindow::mouseDoubleClickSlot);
  connect(&loginNoticeThread_, &LoginUserNotifyThread::LoginUserNotifySignal, this,
          &MainWindow::LoginUserNotifySlot);
  ui->progressBarThumbnail->setStyleSheet(kThumbnailBarStyle);
  connect(&initThumbnailThread_, &InitThumbnailThread::InitThumbnailThreadSignal, this,
          &MainWindow::InitThumbnailThreadSlot);
  connect(&createThumbnailThread_, &CreateThumbnailThread::CreateThumbnailDoneSignal, this,
          &MainWindow::CreateThumbnailDoneSlot);
  connect(&createThumbnailThread_, &CreateThumbnailThread::AddImageFormatSignal, this,
          &MainWindow::AddImageFormatSlot);
  // QOverload picks the int version, because Qt 5 also has a currentIndexChanged that carries the
  // item's text.
  connect(ui->comboBoxFrameFormat, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
          &MainWindow::currentFormatIndexChanged);
  connect(&serverPluginsThread_, &ServerPluginsThread::ServerPluginsSignal, this, &MainWindow::ServerPluginsSlot);
  connect(&updatePluginsThread_, &UpdatePluginsThread::UpdatePluginsSignal, this, &MainWindow::UpdatePluginsSlot);
  for (LoadThumbnailImageThread& loader : createThumbnailThread_.loaders)
    connect(&loader, &LoadThumbnailImageThread::SetImageSignal, this, &MainWindow::SetImageSlot);
}

void MainWindow::startTimers() {
  pluginTimer_.start(shellMs(HLV_SETTING_SHELL_PLUGIN_MS));
  statusTimer_.start(shellMs(HLV_SETTING_SHELL_STATUS_MS));
  viewTimer_.start(shellMs(HLV_SETTING_SHELL_VIEW_MS));
  // Called directly so that the first refresh does not wait for a full interval; the timers
  // themselves deliver nothing until an event loop runs.
  UpdateView();
  appInitTimer_.start(shellMs(HLV_SETTING_SHELL_APP_INIT_MS));
  connectionTimer_.start(shellMs(HLV_SETTING_SHELL_CONNECTION_MS));
}

void MainWindow::fillTabTitles() {
  g_tabTitles.clear();
  for (const char* title : kTabTitles) g_tabTitles.insert(title, shellTranslated(title));
}

void MainWindow::showSplashWhenBranded() {
  if (!shellSplashWanted(g_uiSettingsFlags, g_splashImagePath)) return;
  auto* splash = new DialogSplashScreen(g_splashImagePath, this);
  // No pointer to the splash is kept, so it has to delete itself when closed.
  splash->setAttribute(Qt::WA_DeleteOnClose);
  splash->show();
  // The pause keeps the window from appearing over the picture; paints still run.
  QEventLoop pause;
  QTimer::singleShot(shellMs(HLV_SETTING_SHELL_SPLASH_WAIT_MS), &pause, &QEventLoop::quit);
  // Clicks and key presses are held in the queue during the pause and delivered later, not
  // dropped.
  pause.exec(QEventLoop::ExcludeUserInputEvents);
}

void MainWindow::ApplyBranding() { shellApplyBranding(); }

// A notification area shows no message of an icon it does not show, so the
// icon shows while the user wants any of the tray messages.
void MainWindow::updateTrayIcon() {
  trayIcon_->setVisible((g_uiNotificationFlags & kShellAllNotifications) != 0);
}

// A size saved on a larger screen, or the form's own, may not fit this
// one: the window then takes the screen's free area (never below its
// minimum size) at its top left.
void MainWindow::fitToScreen() {
  const QScreen* shown = screen();
  if (!shown) return;
  const QRect room = shown->availableGeometry();
  // A window of 1920 x 1080 on a free area of 1366 x 728 shrinks to that area. One of 800 x 600 at
  // x = 1000 fits by size but reaches past the right edge, so it keeps its size and only moves to
  // the top left.
  if (width() <= room.width() && height() <= room.height() && room.contains(geometry())) return;
  resize(std::min(width(), room.width()), std::min(height(), room.height()));
  move(room.topLeft());
}

void MainWindow::restartApplication() {
  // A repeated request while the restart is under way changes nothing.
  if (g_appRestartThread.isRunning()) return;
  // The lock must go before the restart thread starts: a new instance that found it still held
  // would only activate this one and exit.
  lock->Detach();
  hide();
  g_appRestartThread.start(QThread::InheritPriority);
}

// The bodies of these slots come with the session and status parts of the
// client; the frame only keeps them on their timers.
void MainWindow::iconActivated(QSystemTrayIcon::ActivationReason) {}


// A sign-in that did not succeed: the answer (when there is one) is
// released unread, and without a session the window shows the signed-out
// look again, its status line included.
void MainWindow::ConnectionFailedlot(HLV_CONTAINER* answer) {
  hlvContainerFree(answer);
  // A failed attempt made while a session is still held leaves the signed-in look alone.
  if (!g_cloudSession) UpdateSessionView();
}
