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
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include "kestrin/shell/worker_threads.h"

class CLockInsance;
class DialogImagePopup;
class QGraphicsScene;
class QMouseEvent;
class QPushButton;
class Ui_MainWindow;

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

 public slots:
  void UpdateView();
  void ConnectionTimerSlot();
  void AppInitSlot();
  void statusMessageSlot();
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
  void ServerPluginsSlot(QString text, HLV_LIST* plugins);
  void UpdatePluginsSlot();
  // The heartbeat's restart: release the lock, hide, start the restart thread.
  void restartApplication();
  void on_actionClose_triggered();
  void on_actionQuit_triggered();

 protected:
  // Quits the event loop when the close check allows it; main then destroys
  // the window, whose destructor ends the process.
  void closeEvent(QCloseEvent* event) override;

 private:
  // False while jobs are still being handed to the farm, or when the user
  // keeps running transfers.
  bool canClose();
  void createStatusBarWidgets();
  void styleForm();
  void startTrayServers();
  void connectTimers();
  void connectWorkers();
  void startTimers();
  void fillTabTitles();
  void showSplashWhenBranded();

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
  LoginUserNotifyThread loginNoticeThread_;
  ServerPluginsThread serverPluginsThread_;
  UpdatePluginsThread updatePluginsThread_;
  bool resized_ = false;
  QGraphicsScene* thumbnailScene_ = nullptr;
  bool runTimeSet_ = false;
  QPointer<DialogImagePopup> imagePopup_;
  InitThumbnailThread initThumbnailThread_;
  CreateThumbnailThread createThumbnailThread_;
  QString versionText_;  // CalcRegVersion as read at start
};
