// DialogJobQueue: the main window's "My Queue" tab, the live list of the
// studio's render jobs (a table, or a tree by shot), the user's uploads and
// downloads above and below it, and a strip of preview images beside it.
// Every refresh (5 s, and on every change of the filter or the mode) runs
// QueueThread2 unless it still runs; its answers merge into the views, set
// the main window's status panel, bars and counters, and go on to the job
// tray as a copy.
//
// The counters (g_queueJobCount, g_renderingJobCount, g_jobsInTransfer,
// g_ftpDeliveryJobCount, the slice totals) are counted afresh at each
// refresh and stored once at its end: a second refresh before the queue
// poll leaves the same values, and nothing else zeroes them.
//
// GUI thread; the tab lives as long as the main window.
#pragma once

#include <QDialog>
#include <QImage>
#include <QString>

#include "kestrin/jobs/queue_workers.h"
#include "kestrin/shell/window/job_views.h"
#include "tarvelon-ui/tree/table_tree_model.h"

class CHlvContainerList;
class CTableViewModel;
class MainWindow;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTableView;
class QTimer;
class QTreeView;

class DialogJobQueue : public QDialog, public ShellQueueTab {
  Q_OBJECT
 public:
  explicit DialogJobQueue(QWidget* parent);
  ~DialogJobQueue() override;

  // ShellQueueTab.
  void ClearView() override;
  void AddPreviewImage(QString caption, QImage image) override;

  CTableTreeViewModel& jobs() { return jobs_; }
  CTableViewModel* uploads() const { return uploads_; }
  CTableViewModel* downloads() const { return downloads_; }
  QueueThread2& queueThread() { return queueThread_; }
  CancelJobThread& cancelThread() { return cancelThread_; }
  JobStateThread& stateThread() { return stateThread_; }
  RestartJobThread& restartThread() { return restartThread_; }
  JobPriorityThread& priorityThread() { return priorityThread_; }
  bool listByShot() const;
  int previewItems() const;
  // The splitter's pane sizes after the last fit.
  QList<int> paneSizes() const;
  // How many job answers the tab has taken since it was made.
  int refreshes() const { return refreshes_; }
  int transferAnswers() const { return transferAnswers_; }

 signals:
  void CompletedJobsSignal(QString text);
  void UpdateJobTraySignal(CHlvContainerList* jobs);
  // Declared for the main window's refresh; nothing emits it.
  void UpdateViewSignal();

 public slots:
  void JobQueueThreadSlot(HLV_LIST* jobs);
  void TransferQueueThreadSlot(HLV_LIST* uploads, HLV_LIST* downloads);
  void UpdateView();
  void UpdateButtons();
  void setListJobByShotMode(bool byShot);
  void CreateSlot(QWidget* widget, HLV_CONTAINER* row, HLV_CONTAINER_OID key);
  void on_pushButtonClearJobFilter_clicked();
  void on_pushButtonClearPreviews_clicked();
  // Acting on the selected jobs (queue_actions.cpp).
  void MenuEnableQueue(int eventId, bool* isEnabled, bool* isDisplayed);
  void MenuEventQueue(int eventId);
  void doubleClickedJob(QModelIndex index);
  void clickedJob(QModelIndex index);
  void on_pushButtonCancel_clicked();
  void on_pushButtonChangePriority_clicked();
  void on_pushButtonSuspend_clicked();
  void on_pushButtonEvents_clicked();
  void on_pushButtonOpenProject_clicked();
  void on_pushButtonOpenOutput_clicked();

 private:
  struct Selection;
  void setUpActions();
  Selection countSelection() const;
  QList<HLV_CONTAINER*> selectedJobs() const;
  QStringList selectedQids() const;
  void openFrames();
  void restartJobs();
  void resetJobs();
  void cancelJobs();
  void changePriority();
  void changeState(uint32_t command, bool cancelActiveFrames);
  void openFolders(HLV_CONTAINER_OID folder);
  template <typename Open>
  void forEachJob(Open open);

  struct Sums;
  void buildForm();
  void setUpJobViews();
  void setUpTransferViews();
  void connectAll();
  void restoreShotMode();
  void countJobs(HLV_LIST* list, Sums& sums);
  void showPanel(const Sums& sums);
  void publish(const Sums& sums);
  void showStatusBars(const Sums& sums);
  void showViews();
  void showTransferPane(int pane, QLabel* label, QTableView* view, CTableViewModel* model, HLV_LIST* list);
  void FitSplitterPanes();
  int neededPaneHeight(int pane) const;
  void storeShotMode(bool byShot);

  QLabel* labelJobQueueStatus = nullptr;
  QLabel* labelNoJobsQueued = nullptr;
  QLabel* labelUpload = nullptr;
  QLabel* labelDownload = nullptr;
  QSplitter* splitter = nullptr;
  QTableView* tableViewJobs = nullptr;
  QTreeView* treeViewJobs = nullptr;
  QTableView* tableViewUploads = nullptr;
  QTableView* tableViewDownloads = nullptr;
  QScrollArea* scrollArea = nullptr;
  QCheckBox* checkBoxListJobsByShot = nullptr;
  QLineEdit* lineEditJobFilter = nullptr;
  QPushButton* pushButtonChangePriority = nullptr;
  QPushButton* pushButtonEvents = nullptr;
  QPushButton* pushButtonSuspend = nullptr;
  QPushButton* pushButtonCancel = nullptr;
  QPushButton* pushButtonOpenProject = nullptr;
  QPushButton* pushButtonOpenOutput = nullptr;
  QPushButton* pushButtonClearPreviews = nullptr;
  QGridLayout* previewGrid_ = nullptr;
  MainWindow* mainWindow_ = nullptr;  // the parent; the tab widget takes the tab over

  CancelJobThread cancelThread_;
  JobStateThread stateThread_;
  RestartJobThread restartThread_;
  JobPriorityThread priorityThread_;
  QueueThread2 queueThread_;
  QTimer* buttonTimer_ = nullptr;
  QTimer* refreshTimer_ = nullptr;
  CTableTreeViewModel jobs_;
  CTableViewModel* uploads_ = nullptr;
  CTableViewModel* downloads_ = nullptr;
  int refreshes_ = 0, transferAnswers_ = 0;
};
