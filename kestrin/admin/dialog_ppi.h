// "Processor Performance Index": measures the local computer's PPI and lists
// it beside the farm's render nodes. The worker fetches the render rate
// (message 300) and the nodes' PPI table (258), then runs the processor
// benchmark; the local row's name cell is green.
//
// Made on the main window's stack for one modal exec. While the benchmark
// runs the dialog cannot be closed: "Cancel" is disabled and close requests
// are refused, so the worker is never destroyed running. Escape never
// closes it.
//
// Threads: the worker copies the session when it starts and reads no member
// of the dialog; its three queued signals carry what the dialog then owns.
// The destructor waits for the worker.
#pragma once

#include <QThread>
#include <QVariant>
#include <sys/types.h>

#include "halvex/container/container.h"
#include "tarvelon/layouts/answer_records.h"
#include "kestrin/admin/busy_dialog.h"
#include "kestrin/shell/window/queued_types.h"

class CTableViewModel;
class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;
struct CViewColumn;
struct HLV_LIST;

// A PPI value is the index times this.
constexpr double PPI_INDEX_SCALE = 10000.0;

// The node name of the local computer's row.
extern const char* const kPpiLocalNodeName;

QVariant ppiNodeDisplay(QTableView* view, HLV_CONTAINER* node, CViewColumn* column, const QModelIndex& index,
                        int role, void* user);

class GeneratePPIThread : public QThread {
  Q_OBJECT
 signals:
  // Null when a request failed or there is no session.
  void RenderRateSignal(HLV_CONTAINER* rate);
  void PPIListSignal(HLV_LIST* nodes);
  // The benchmark's result (0 while another run of the program is active).
  void GeneratePPIThreadSignal(u_int ppi);

 protected:
  void run() override;
};

class DialogPPI : public AdminBusyDialog {
  Q_OBJECT
 public:
  explicit DialogPPI(QWidget* parent = nullptr);
  ~DialogPPI() override;

  CTableViewModel* model() const { return model_; }
  GeneratePPIThread& worker() { return worker_; }

 public slots:
  void on_pushButtonPPI_clicked();
  void RenderRateSlot(HLV_CONTAINER* rate);
  void PPIListSlot(HLV_LIST* nodes);
  void GeneratePPIThreadSlot(u_int ppi);

 protected:
  bool busy() const override { return worker_.isRunning(); }
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void buildForm();
  void setRunning(bool running);

  QTableView* tableView_ = nullptr;
  QLabel* labelInfo_ = nullptr;
  QPushButton* pushButtonPPI_ = nullptr;
  QPushButton* pushButtonCancel_ = nullptr;
  CTableViewModel* model_ = nullptr;
  HLV_CONTAINER* renderRate_ = nullptr;
  GeneratePPIThread worker_;
  bool closing_ = false;
};
