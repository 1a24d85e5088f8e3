// "My Transfers": the tab page that watches the UDM client's uploads and
// downloads (one table and one rate graph each, with a line of counters) and
// the farm's FTP uploads of the user's jobs (message 312, asked only while a
// listed job delivers by FTP). Each pass also writes the eight byte totals
// and rates that the job queue tab shows in the main window's bars, and
// gives the main window's CloudClientUdmThreadStatsSlot the two lists.
//
// Threads: the page lives on the GUI thread. Its worker reads the UDM
// client's lists as copies (so the tables never share records with the
// engine), asks the farm for the FTP list on a connection of its own and
// hands everything over by queued signals; one pass runs at a time, and a
// hidden tab neither refreshes nor records samples. The sample lists are
// touched under the page's mutex.
//
// Ownership: the lists and the statistics record the signals carry belong
// to the page's slots (the main window's stats slot only reads them, and is
// called first). The destructor stops the timer, waits for the worker,
// frees whatever is still queued, and zeroes the eight totals, so the
// queue tab's bars do not keep showing transfers nobody watches.
#pragma once

#include <QDialog>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <cstdint>

#include "kestrin/shell/window/queued_types.h"

class CTableViewModel;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QModelIndex;
class QTableView;
struct CViewColumn;
struct HLV_CONTAINER;
struct HLV_LIST;

// The samples each graph keeps: one hour at one sample every 5 s.
constexpr size_t kTransferSampleLimit = 721;

// Cells of the upload and download tables by role (their display callback).
QVariant transferCellDisplay(QTableView* view, HLV_CONTAINER* transfer, CViewColumn* column,
                             const QModelIndex& index, int role, void* user);
// Cells of the FTP upload table.
QVariant ftpUploadCellDisplay(QTableView* view, HLV_CONTAINER* upload, CViewColumn* column,
                              const QModelIndex& index, int role, void* user);

// What one pass adds up over the two lists (either may be null).
struct TransferTotals {
  uint64_t compressDone = 0, compressTotal = 0, uploadDone = 0, uploadTotal = 0, downloadDone = 0,
           downloadTotal = 0;
  double uploadRate = 0, downloadRate = 0;
};
TransferTotals transferTotals(HLV_LIST* uploads, HLV_LIST* downloads);

// Appends a rate sample (now, queue depth, summed rate) after dropping the
// oldest beyond kTransferSampleLimit - 1.
void transferAddSample(HLV_LIST* samples, uint32_t depth, double rate);
// Draws the graph of the samples into the scene over a w x h view: the grid
// (at least one pixel between lines, whatever the size), and with more than
// one sample the rate line and the peak text.
void transferDrawGraph(QGraphicsScene* scene, int w, int h, HLV_LIST* samples);

class CloudClientUdmThread : public QThread {
  Q_OBJECT
 signals:
  void CloudClientUdmThreadStatsSignal(HLV_LIST* uploads, HLV_LIST* downloads);
  void CloudClientUdmThreadSignal(HLV_CONTAINER* stats, HLV_LIST* uploads, HLV_LIST* downloads);
  void CloudClientUdmThreadFtpSignal(HLV_LIST* uploads);

 protected:
  void run() override;
};

class DialogTransfers : public QDialog {
  Q_OBJECT
 public:
  explicit DialogTransfers(QWidget* parent = nullptr);
  ~DialogTransfers() override;

  CTableViewModel* uploadModel() const { return uploadModel_; }
  CTableViewModel* downloadModel() const { return downloadModel_; }
  CTableViewModel* ftpModel() const { return ftpModel_; }
  QGraphicsScene* uploadScene() const { return uploadScene_; }
  // Samples recorded so far (under the page's mutex).
  size_t uploadSampleCount();
  size_t downloadSampleCount();
  CloudClientUdmThread& worker() { return worker_; }

 public slots:
  void UpdateView();
  void CloudClientUdmThreadSlot(HLV_CONTAINER* stats, HLV_LIST* uploads, HLV_LIST* downloads);
  void CloudClientUdmThreadFtpSlot(HLV_LIST* uploads);
  void UploadMenuEnable(int id, bool* enabled, bool* visible);
  void UploadMenuEvent(int id);
  void DownloadMenuEnable(int id, bool* enabled, bool* visible);
  void DownloadMenuEvent(int id);

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void buildForm();
  void setUpTable(CTableViewModel* model, QTableView* view, bool upload);
  void setUpGraph(QGraphicsView* view, QGraphicsScene* scene);
  void drawGraphs();
  void applyVisibility();
  void writeTotals(const TransferTotals& totals);
  void menuEnable(CTableViewModel* model, int id, bool* enabled, bool* visible);
  void menuEvent(CTableViewModel* model, int id, HLV_CONTAINER_OID pathKey);

  QLabel* labelNoActiveTransfers_ = nullptr;
  QLabel *labelIconUpload_ = nullptr, *labelUpload_ = nullptr;
  QLabel *labelIconDownload_ = nullptr, *labelDownload_ = nullptr;
  QLabel* labelFtpSpecs_ = nullptr;
  QTableView *tableViewUpload_ = nullptr, *tableViewDownload_ = nullptr, *tableViewFtp_ = nullptr;
  QGraphicsView *graphicsViewUpload_ = nullptr, *graphicsViewDownload_ = nullptr;
  QGraphicsScene *uploadScene_ = nullptr, *downloadScene_ = nullptr;
  CTableViewModel *uploadModel_ = nullptr, *downloadModel_ = nullptr, *ftpModel_ = nullptr;
  QTimer timer_;
  CloudClientUdmThread worker_;
  QMutex samplesLock_;
  HLV_LIST* uploadSamples_ = nullptr;
  HLV_LIST* downloadSamples_ = nullptr;
  bool resized_ = false;
  bool closing_ = false;
};
