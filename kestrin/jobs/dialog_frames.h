// DialogFrames: the slices of one render job, a row each, from the job-queue
// watch's lists, refreshed every tick (jobs.frames_refresh_ms) while shown,
// on show, on a change of the state filter and after a requeue; with the
// totals, a small preview of the clicked slice and a context menu that
// downloads finished slices' images, requeues slices, opens or downloads
// their progressive images, opens the job's output folder and chooses
// columns. A double click opens the slice's render log (DialogLog).
//
// The openers (job_windows.h) make one free-standing window per job that
// deletes itself on close; it closes itself when a refresh finds no slice
// (also when the job left the watch) while close-when-empty is set.
//
// GUI thread; requests run on the workers of frames_workers.h. Rows whose
// change mark did not grow keep their values.
#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <cstdint>

#include "halvex/container/container.h"
#include "kestrin/jobs/frames_rules.h"
#include "kestrin/jobs/frames_workers.h"

class CTableViewModel;
class QComboBox;
class QLabel;
class QShowEvent;
class QTableView;
class QTimer;

class DialogFrames : public QDialog {
  Q_OBJECT
 public:
  DialogFrames(bool closeWhenEmpty, QWidget* parent);
  ~DialogFrames() override;

  // Shows the application's icon; a new job clears the table and refreshes.
  void SetJob(QString ownerUid, uint32_t applicationId, QString jobQid, QString jobName, QString serverSliceFolder,
              uint32_t priority, bool readOnly);
  void SetDeliveryMethod(int method) { deliveryMethod_ = method; }
  void SetOutputFolder(QString folder) { outputFolder_ = std::move(folder); }

  CTableViewModel* model() const { return model_; }
  QTableView* table() const { return tableView; }
  QComboBox* filter() const { return comboBoxFilter; }
  QLabel* stats() const { return labelStats; }
  QLabel* preview() const { return labelImage; }
  QTimer* refreshTimer() const { return timer_; }

 public slots:
  void UpdateView();
  // Owns the list: the totals of all slices, the filter's states, and the
  // slices the filter keeps merged into the table.
  void SliceListSlot(HLV_LIST* slices);
  void JobSliceLogSlot(HLV_CONTAINER* log, u_int slice, u_int firstFrame, u_int lastFrame);
  void SliceSmallPreviewSlot(HLV_CONTAINER* preview);
  void filterIndexChanged(QString text);
  void clicked(QModelIndex index);
  void doubleClicked(QModelIndex index);
  void MenuEnable(int id, bool* enabled, bool* visible);
  void MenuEvent(int id);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildForm();
  void addColumns();
  void addMenu();
  void downloadSelected();
  void requeue(uint32_t targetState);
  void openRenderLog();
  void openOutputFolder();
  void openProgressive();
  void downloadProgressive();
  // Counts, filter states and the filter's cut of one refresh's list.
  void countAndFilter(HLV_LIST* slices);

  QLabel* labelImage = nullptr;
  QLabel* labelIcon = nullptr;
  QLabel* labelCurrentSlice = nullptr;
  QComboBox* comboBoxFilter = nullptr;
  QLabel* labelStats = nullptr;
  QTableView* tableView = nullptr;
  CTableViewModel* model_ = nullptr;
  QTimer* timer_ = nullptr;

  QString ownerUid_, jobQid_, jobName_, serverSliceFolder_, outputFolder_;
  uint32_t priority_ = 0;
  int deliveryMethod_ = 0;
  bool readOnly_ = false;
  bool closeWhenEmpty_ = false;

  JobSliceLogThread logThread_;
  JobSliceRestartThread restartThread_;
  ProgressiveDownloadThread progressiveThread_;
  SliceImagesThread imagesThread_;
  SliceListThread listThread_;
  SliceSmallPreviewThread previewThread_;
};
