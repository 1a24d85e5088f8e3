// "My Archives": the tab page that lists the studio's archived jobs (message
// 315, CLOUD_ARCHIVE records) with a preview of the first archive that has
// one, downloads every image of the selected archives (over the session's
// QUIC client while it is connected, message 359, else by the UDM client),
// opens the archived frames window of an archive, opens output folders and
// removes archives (316, one request per archive). Nothing is asked while
// the session has archives switched off, and no road downloads while the
// session blocks archive downloads.
//
// Folders: an archive's images go to, and "Open output folder" opens, the
// output folder this client recorded when it submitted the archive's job
// (matched by job id in the signed-in account). For archives of jobs it did
// not submit the user picks one folder per download; the folder the farm's
// record names is at most where the picker starts.
//
// Threads: the page lives on the GUI thread. Its three workers copy the
// session when they start and get their inputs before it; each runs one pass
// at a time, and a request while one runs is dropped. Results come back by
// queued signals.
//
// Ownership: the list ArchiveSignal carries belongs to ArchiveSlot. The
// archived frames windows are children of the page that delete themselves
// when closed. The destructor stops the timer and waits for the workers.
#pragma once

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <vector>

#include "kestrin/shell/window/queued_types.h"

class CTableViewModel;
class QLabel;
class QModelIndex;
class QTableView;
struct CViewColumn;
struct HLV_CONTAINER;
struct HLV_LIST;

// An output folder is written into only when it is an absolute local path
// without a ".." component.
bool archiveOutputFolderUsable(const QString& folder);

// Asks the user for an output folder (titled "Select output folder"). The
// farm's folder is only where the picker starts, and only when usable. ""
// when cancelled or when the answer is not usable (the user is told).
QString archivePickOutputFolder(QWidget* parent, const QString& farmFolder);

QVariant archiveDisplay(QTableView* view, HLV_CONTAINER* archive, CViewColumn* column, const QModelIndex& index,
                        int role, void* user);

struct ArchiveDownloadItem {
  QString jobId, serverPath, outputFolder;
};

class ArchiveThread : public QThread {
  Q_OBJECT
 signals:
  // The archives, or null on any failure.
  void ArchiveSignal(HLV_LIST* archives);

 protected:
  void run() override;
};

class ArchiveDeleteThread : public QThread {
  Q_OBJECT
 public:
  QStringList jobIds;
 signals:
  // Once per archive removed (a refresh request).
  void ArchiveDeleteSignal();

 protected:
  void run() override;
};

class DownloadAllArchivesThread : public QThread {
 public:
  std::vector<ArchiveDownloadItem> items;

 protected:
  void run() override;
};

class DialogArchive : public QDialog {
  Q_OBJECT
 public:
  explicit DialogArchive(QWidget* parent = nullptr);
  ~DialogArchive() override;

  CTableViewModel* model() const { return model_; }
  ArchiveThread& worker() { return worker_; }
  ArchiveDeleteThread& deleteWorker() { return deleteWorker_; }
  DownloadAllArchivesThread& downloadWorker() { return downloadWorker_; }

 public slots:
  void UpdateView();
  void MenuEnable(int id, bool* enabled, bool* visible);
  void MenuEvent(int id);
  void ArchiveSlot(HLV_LIST* archives);
  void doubleClicked(const QModelIndex& index);
  void clicked(const QModelIndex& index);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildForm();
  void showPreview(HLV_CONTAINER* archive);
  void openFramesWindows();
  void downloadAll();
  void openOutputFolders();
  void removeSelected();
  bool ask(const QString& text);

  QLabel* labelImage_ = nullptr;
  QLabel* labelStatus_ = nullptr;
  QTableView* tableView_ = nullptr;
  CTableViewModel* model_ = nullptr;
  ArchiveThread worker_;
  ArchiveDeleteThread deleteWorker_;
  DownloadAllArchivesThread downloadWorker_;
  QTimer timer_;
  // The folder the user picked for an archive (by ArchiveId) whose job this
  // client did not submit, at the last download.
  QHash<QString, QString> pickedFolders_;
  bool closing_ = false;
};
