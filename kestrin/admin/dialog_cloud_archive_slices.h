// The archived frames window: the image files of one archived job (message
// 363) and the download of a chosen subset into a folder the user picks,
// over the session's QUIC client while it is connected (359, one file at a
// time) or by the UDM client (one download per file). The farm names the
// files: each name must be a single path component, and is written below
// the chosen folder through the confined calls. Files of 0 bytes are
// skipped. The result is reported once the worker has queued (or fetched)
// everything.
//
// Threads: the window lives on the GUI thread; its two workers copy the
// session when they start, get their inputs before it and report by queued
// signals. Closing the window while a download runs hides it; it deletes
// itself when the worker ends.
//
// Ownership: the reply GetNamesThreadSignal carries belongs to its slot. The
// window is made by the archives page with delete-on-close.
#pragma once

#include <QDialog>
#include <QString>
#include <QThread>
#include <QVariant>
#include <vector>

#include "kestrin/shell/window/queued_types.h"

class CTableViewModel;
class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;
struct CViewColumn;
struct HLV_CONTAINER;

QVariant archiveFrameDisplay(QTableView* view, HLV_CONTAINER* file, CViewColumn* column, const QModelIndex& index,
                             int role, void* user);

class GetNamesThread : public QThread {
  Q_OBJECT
 public:
  QString jobId, serverPath;
 signals:
  void GetNamesThreadSignal(HLV_CONTAINER* reply);

 protected:
  void run() override;
};

struct ArchiveFileDownload {
  QString serverPath;  // the archive's folder and the file's name
  QString name;        // the file's name: one component
};

class DownloadArchivesThread : public QThread {
  Q_OBJECT
 public:
  QString jobId, folder;
  std::vector<ArchiveFileDownload> files;
 signals:
  // At the end of a pass: the files asked for and those queued or fetched.
  void DownloadArchivesSignal(int asked, int done);

 protected:
  void run() override;
};

class DialogCloudArchiveSlices : public QDialog {
  Q_OBJECT
 public:
  DialogCloudArchiveSlices(HLV_CONTAINER* archive, QWidget* parent = nullptr);
  ~DialogCloudArchiveSlices() override;

  CTableViewModel* model() const { return model_; }
  DownloadArchivesThread& downloadWorker() { return downloadWorker_; }

 public slots:
  void MenuEnable(int id, bool* enabled, bool* visible);
  void MenuEvent(int id);
  void GetNamesThreadSlot(HLV_CONTAINER* reply);
  void DownloadArchivesSlot(int asked, int done);
  void on_pushButtonDownloadSelected_clicked();
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildForm();
  void DownloadSelected();
  // Hides the window while its download runs; true when it did.
  bool hideUntilDownloaded();

  QString jobId_, serverPath_, outputFolder_;
  QLabel* labelStatus_ = nullptr;
  QTableView* tableView_ = nullptr;
  QPushButton* pushButtonDownloadSelected_ = nullptr;
  CTableViewModel* model_ = nullptr;
  GetNamesThread namesWorker_;
  DownloadArchivesThread downloadWorker_;
  bool deleteWhenDownloaded_ = false;
  bool closing_ = false;
};
