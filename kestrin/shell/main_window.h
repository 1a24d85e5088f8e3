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

class CLockInsance;
class DialogImagePopup;
class QGraphicsScene;
class QPushButton;
class Ui_MainWindow;

class MainWindow : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(QWidget* parent = nullptr);
  ~MainWindow() override;

  Ui_MainWindow* form() const { return ui; }
  QSystemTrayIcon* trayIcon() const { return trayIcon_; }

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
  void connectTimers();
  void startTimers();
  void fillTabTitles();
  void showSplashWhenBranded();

  CLockInsance* lock = nullptr;
  Ui_MainWindow* ui = nullptr;
  bool runTimeCleared_ = false;
  QSystemTrayIcon* trayIcon_ = nullptr;
  QTimer viewTimer_, connectionTimer_, appInitTimer_, statusTimer_, pluginTimer_;
  QPushButton* userButton_ = nullptr;
  QPushButton* logoutButton_ = nullptr;
  QPushButton* updateButton_ = nullptr;
  bool resized_ = false;
  QGraphicsScene* thumbnailScene_ = nullptr;
  bool runTimeSet_ = false;
  QPointer<DialogImagePopup> imagePopup_;
  QString versionText_;  // CalcRegVersion as read at start
};
