// MainWindow: the client's one top-level window and the owner of what runs
// for the whole process: the form, the single-instance lock, the tray icon,
// the five timers and the cloud API's start. Constructed once by main; its
// destructor ends the process with exit code 0 and waits for no thread.
//
// Threads: the constructor, the destructor and every slot run on the GUI
// thread. The heartbeat's callbacks (restart.h) reach it through queued
// calls of restartApplication and disconnectPressedSlot.
#pragma once

#include <QMainWindow>
#include <array>
#include <QMultiHash>
#include <QMutex>
#include <vector>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include "kestrin/shell/window/worker_threads.h"

class CHlvContainerList;
class CLockInsance;
class CThumbNailLabel;
class QGridLayout;
class CTableViewModel;
class DialogImagePopup;
class GradientProgressBar;
class QGraphicsScene;
class QLabel;
class QMouseEvent;
class QPushButton;
class Ui_MainWindow;
enum class ShellDialog;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  Ui_MainWindow* form() const { return ui; }
  QSystemTrayIcon* trayIcon() const { return trayIcon_; }
  KsnEventThread& eventThread() { return eventThread_; }

  // Application initialisation: registry, folders, counters, cloud API
  // paths, temporary folders, translation and the executable's checksum.
  // Ends the process when the registry cannot be reached.
  void InitApplication();
  // Points the logo, background and splash at the farm's branding images.
  void ApplyBranding();
  // Shows the tray icon while any tray message is wanted (the notification
  // word), hides it otherwise.
  void updateTrayIcon();

  // Switches every widget between the signed-in and the signed-out look,
  // from the session values as they stand.
  void UpdateSessionView();
  // The status panel's rings: the value is kept at most 100 (negative
  // values stay, the arc then runs the other way); the row label shows or
  // hides with `visible`.
  void SetUploadProgress(bool visible, int percent);
  void SetRenderProgress(bool visible, int percent);
  void SetDownloadProgress(bool visible, int percent);
  void SetRenderCreditVisible(bool visible);
  enum ProgressRing { kUploadRing, kRenderRing, kDownloadRing, kCreditRing, kRingCount };
  GradientProgressBar* progressRing(ProgressRing ring) const { return rings_[ring]; }
  // Transfer counts for the dashboard (the transfers tab's thread reports).
  uint32_t totalUploads() const { return totalUploads_; }
  uint32_t activeUploads() const { return activeUploads_; }
  uint32_t totalDownloads() const { return totalDownloads_; }
  uint32_t activeDownloads() const { return activeDownloads_; }

  // A notice of the client itself: a user event of category 2, sub-kind 0,
  // stamped now, queued for the event thread.
  void AddLocalEvent(QString text, int severity);
  // A tray message for 3 s; icon 1 information, 2 warning, 3 critical.
  void ShowBalloon(int icon, QString title, QString text);
  // Reloads the thumbnail strip's chosen format when `text` names the
  // strip's job and thumbnails are on.
  void refreshThumbnailStrip(const QString& text);
  CreateThumbnailThread& createThumbnailThread() { return createThumbnailThread_; }
  // Test-only: nothing in the client picks a job for the strip yet. Lays
  // a new strip out for the frames first..last (by step) of `folder` (the
  // earlier strip's thumbnails and formats go) and starts its
  // placeholders, then its first load.
  void seedThumbnailStrip(const QString& jobText, const QString& folder, int first, int last, int step);
  // The queue poll's dashboard container (the window takes it; null
  // clears) and the job queue tab's slice sums after each refresh.
  void setDashboard(HLV_CONTAINER* dashboard);
  void setPublishedSlices(uint32_t total, uint32_t finished);
  QGraphicsScene* dashboardScene() const { return thumbnailScene_; }
  // Redraws the queue chart from the dashboard container.
  void DrawQueueDashboard();
  // A text of the queue chart, "Lucida Grande" 8 pt, centred on x, top at y.
  void addQueueGraphicText(int x, int y, QString text, QColor colour);
  struct ThumbnailEntry {
    bool loaded;
    u_int frame;
    CThumbNailLabel* image;
    QLabel* name;
  };
  const std::vector<ThumbnailEntry>& thumbnails() const { return thumbnails_; }
  DialogImagePopup* imagePopup() const;
  // Makes the detached image preview (hidden), as the window's start does;
  // tests renew one that an earlier test closed.
  void createImagePopup();

  // Session set-up after a sign-in: makes the session the global one and
  // copies the answer into the session state, then titles the window and
  // starts what depends on the session. The answer stays the caller's.
  void SetUpSession(HLV_SSL* session, HLV_CONTAINER* answer);
  // Opens the tabs of the last run (or "My Transfers" and "My Archives");
  // once per process.
  void RestoreMainTabs();
  QPushButton* updateButton() const { return updateButton_; }
  CloseConnectionThread& closeThread() { return closeThread_; }
  BandwidthTestThread& bandwidthTestThread() { return bandwidthTestThread_; }
  int failedQueuePolls() const { return failedQueuePolls_; }
  // Applies a good queue-poll reply (the caller keeps it): the stored
  // values, the status panel, user events, credits, the server stamp and
  // the dashboard data.
  void UpdateStatusPanel(HLV_CONTAINER* reply);
  // The window of a tab while its tab is open, else null.
  QWidget* tabDialog(ShellDialog dialog) const;
  // The job queue tab ("My Queue"; a placeholder page without its
  // factory) and the job tray once made (else null).
  QWidget* queueTab() const { return queueTab_; }
  QWidget* jobTray() const { return jobTray_; }

 signals:
  // A download finished, with its record (which the receiving slot owns)
  // and the argument of its requester. Nothing emits it yet:
  // DownloadCompleteSlot is its receiver.
  void DownloadCompleteSignal(HLV_CONTAINER* container, void* argument);

 public slots:
  void UpdateView();
  void ConnectionTimerSlot();
  // A sign-in begins with this login record (the sender's).
  void ConnectionStartingSlot(HLV_CONTAINER* login);
  // A sign-in succeeded: the slot takes the session and frees the answer.
  void ConnectionEstablisedSlot(HLV_SSL* session, HLV_CONTAINER* answer);
  void KsnDisconnect();
  void on_actionDisconnect_triggered();
  void AppInitSlot();
  void statusMessageSlot();
  void CompletedJobsSlot(QString text);
  // The lists stay the sender's; a null list counts 0.
  void CloudClientUdmThreadStatsSlot(HLV_LIST* uploads, HLV_LIST* downloads);
  void DownloadCompleteSlot(HLV_CONTAINER* container, void* argument);
  // Opens the selected events of the events tab.
  void eventViewSlot(CTableViewModel* model);
  // The job queue tab's copy of its jobs for the tray; the slot owns it.
  void UpdateJobTraySlot(CHlvContainerList* jobs);
  // "Job Tray": makes the tray at first use, then shows or hides it.
  void on_actionJob_tray_triggered();
  // The tray was closed: unchecks "Job Tray" and hides the tray.
  void hideJobTrayWindow();
  void InAppPluginTimerSlot();
  void disconnectPressedSlot();
  void softInstallSlot();
  void iconActivated(QSystemTrayIcon::ActivationReason reason);
  // Worker results; each slot owns what its signal carried.
  void QueueThreadSlot(HLV_CONTAINER* reply, ZQV_CLOUD_STATUS status, u_int reason);
  void CloseConnectionSlot();
  void ConnectionFailedlot(HLV_CONTAINER* answer);
  // Events of the cloud API: a second start's activation shows the window.
  void KsnEventSlot(HLV_CONTAINER* event);
  void KsnUserEventSlot(HLV_CONTAINER* event);
  void LoginUserNotifySlot(HLV_CONTAINER* notice);
  void mouseDoubleClickSlot(QMouseEvent* event);
  void InitThumbnailThreadSlot(u_int frame);
  void AddImageFormatSlot(HLV_IMG_LIST* images, QString firstSequence);
  void CreateThumbnailDoneSlot();
  void SetImageSlot(u_int frame, QString path, QImage* image);
  void currentFormatIndexChanged(int index);
  void OpenImage(int frame, QString path);
  void on_pushButtonThumnailRefresh_clicked();
  void on_actionShow_Detached_Image_Preview_triggered();
  void ServerPluginsSlot(QString text, HLV_LIST* plugins);
  void UpdatePluginsSlot();
  // "Plugins ...": one fetch of the farm's list at a time, then the wizard.
  void on_actionPlugins_triggered();
  void InAppPluginActiveThreadSlot(QStringList active);
  void InAppPluginUpdateThreadSlot(QStringList first, QStringList second);
  void InAppPluginReadyThreadSlot(QStringList first, QStringList second);
  void InAppPluginNoPluginsFoundSlot();
  // The heartbeat's restart: release the lock, hide, start the restart thread.
  void restartApplication();
  void on_actionClose_triggered();
  void on_actionQuit_triggered();
  // Actions and tabs (main_window_actions.cpp): a tab action opens its
  // window in a new tab, or closes the open one, and writes the open tabs.
  void on_actionAnalysis_triggered();
  void on_actionProject_Job_Submissions_triggered();
  void on_actionRecent_Jobs_triggered();
  void on_actionRender_Farm_triggered();
  void on_actionShow_Activity_Log_triggered();
  void on_actionShow_Archived_Images_triggered();
  void on_actionShow_Job_Events_triggered();
  void on_actionShow_Job_Reports_triggered();
  void on_actionShow_Synced_Projects_triggered();
  void on_actionShow_Transfer_Queue_triggered();
  void on_actionChange_Password_triggered();
  void on_actionProcessor_Performace_Index_PPI_triggered();
  void on_actionRender_Account_Manager_triggered();
  void on_actionRender_Farm_Calculator_triggered();
  void on_actionPreferences_triggered();
  void on_actionSupport_Page_triggered();
  void on_actionPuchase_Render_Credits_triggered();
  void on_actionCredit_Calculator_triggered();
  void on_actionForum_triggered();
  void on_actionOpen_log_window_triggered();
  void on_actionKXD_terminal_triggered();
  void on_actionConnect_triggered();
  // With a session, asks before it ends it; then the sign-in dialog.
  void OpenConnectionWindowSlot();
  void analysisWindowClosedSlot();
  void analysisWindowProjectReloadSlot();

 protected:
  // Quits the event loop when the close check allows it; main then destroys
  // the window, whose destructor ends the process.
  void closeEvent(QCloseEvent* event) override;
  // The first resize only marks the window as laid out; later ones redraw.
  void resizeEvent(QResizeEvent* event) override;
  // A dropped scene file starts a scene analysis (scene_drop.cpp).
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // False while jobs are still being handed to the farm, or when the user
  // keeps running transfers.
  bool canClose();
  void createStatusBarWidgets();
  // Removes the strip's thumbnails, its grid and its formats.
  void clearThumbnailStrip();
  void fitToScreen();
  void hideEmptyToolBar();
  void styleForm();
  void startTrayServers();
  void connectTimers();
  void connectWorkers();
  void startTimers();
  void fillTabTitles();
  void createProgressRings();
  void drawSummaryColumn(int centre, int x, uint32_t part, uint32_t whole, int h);
  void showSubmissionsRow();
  void setRing(ProgressRing ring, QLabel* row, bool visible, int percent);
  void styleLastEvent(uint32_t severity, uint32_t category, HLV_CONTAINER* event);
  void savePreviewImage(HLV_CONTAINER* event);
  void submitRequestedTestJob();
  void openJobStatusEvent(HLV_CONTAINER* event);
  // The event's compressed log in the log viewer.
  void openEventLog(HLV_CONTAINER* event);
  void showSplashWhenBranded();
  void applySessionTranslation(HLV_CONTAINER* answer);
  void checkInstallerStamp();
  void saveSessionBranding(HLV_CONTAINER* answer);
  void showSessionLogo();
  void renewProgressRings();
  void startLoginNotice(HLV_CONTAINER* answer);
  // False when the user cancelled the lease choice.
  bool chooseLease(HLV_CONTAINER* answer);
  void startSessionServices();
  void refreshSessionView();
  // Starts the disconnect when a session is held, then the lost-connection
  // notice when the user asked for it.
  void disconnectStep();
  void endBackgroundThreads();
  void notifyLostConnection();
  // The queue poll and its status panel.
  void startQueuePoll(const std::string& host, uint32_t port);
  void updateActionVisibility();
  void createQueueTab();
  // The queue tab's ClearView, when the tab is the job windows' one.
  void clearQueueTab();
  void storePollValues(HLV_CONTAINER* reply);
  void showVolumes(HLV_CONTAINER* reply);
  void takeUserEvents(HLV_CONTAINER* reply);
  void checkServerStamp(HLV_CONTAINER* reply);
  void showSubmitWindow(uint32_t start, uint32_t end);
  void showCredits(uint32_t flags);
  void showCreditWarnings();
  void adoptDashboard(HLV_CONTAINER* reply);
  // Enables each dialog's action while its factory is registered.
  void updateDialogActions();
  void toggleTab(ShellDialog dialog);
  void writeOpenTabs();
  void reloadProfileProjects();
  // The plug-in update check (while signed in, with a plug-in manager) and
  // the fetch of the farm's list behind the spinner.
  void startPluginCheck();
  void startPluginFetch();

  CLockInsance* lock = nullptr;
  Ui_MainWindow* ui = nullptr;
  bool runTimeCleared_ = false;
  QSystemTrayIcon* trayIcon_ = nullptr;
  QTimer viewTimer_, connectionTimer_, appInitTimer_, statusTimer_, pluginTimer_;
  QueueThread queueThread_;
  QPushButton* userButton_ = nullptr;
  QPushButton* logoutButton_ = nullptr;
  QPushButton* updateButton_ = nullptr;
  KsnEventThread eventThread_;
  BandwidthTestThread bandwidthTestThread_;
  CloseConnectionThread closeThread_;
  int failedQueuePolls_ = 0;
  // A poll's answer is applied before the next poll starts: the next request
  // carries what the answer asked for (the log report, its CRC).
  bool queueAnswerPending_ = false;
  struct ServerStamp {
    QString farm, cid, stamp;
  };
  std::vector<ServerStamp> serverStamps_;  // first stamp seen per farm and CID
  bool restartAnnounced_ = false, noCreditShown_ = false, lowCreditShown_ = false, fileCatalystStarted_ = false;
  bool pluginQuestionAsked_ = false;
  bool bandwidthTestStarted_ = false;
  bool newInstallationPluginsRun_ = false;
  LoginUserNotifyThread loginNoticeThread_;
  ServerPluginsThread serverPluginsThread_;
  UpdatePluginsThread updatePluginsThread_;
  ShellInAppPlugins inAppPlugins_;
  bool resized_ = false;
  QGraphicsScene* thumbnailScene_ = nullptr;
  bool runTimeSet_ = false;
  QPointer<DialogImagePopup> imagePopup_;
  InitThumbnailThread initThumbnailThread_;
  CreateThumbnailThread createThumbnailThread_;
  QString versionText_;  // CalcRegVersion as read at start
  GradientProgressBar* rings_[kRingCount] = {};
  uint32_t totalUploads_ = 0, activeUploads_ = 0, totalDownloads_ = 0, activeDownloads_ = 0;
  uint32_t lastStatusShown_ = 0;  // seconds; when the last queued text was shown
  QMutex dashboardLock_;
  HLV_CONTAINER* dashboard_ = nullptr;
  uint32_t sliceTotal_ = 0, slicesFinished_ = 0;
  QString thumbnailJobText_;
  QGridLayout* thumbnailGrid_ = nullptr;
  uint32_t thumbnailTotal_ = 0, thumbnailsLoaded_ = 0;
  std::vector<ThumbnailEntry> thumbnails_;
  QMultiHash<u_int, size_t> thumbnailsByFrame_;  // entry indexes
  std::vector<ThumbnailFormat> formats_;          // one per chooser item, by its data
  ThumbnailFormat chosenFormat_;
  std::array<QPointer<QWidget>, 10> tabDialogs_;  // by ShellDialog, the tabs only
  QPointer<QWidget> analysisWindow_;
  QPointer<QWidget> queueTab_, jobTray_;
};
