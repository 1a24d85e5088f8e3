// "Cloud Render Farm Calculator": estimates how long a job of a number of
// frames would render on the farm's nodes, the render credits it would use
// and their price in the chosen render queue, from the local computer's PPI
// (kept in the registry value "CalcPPIIndex") and the nodes' PPI.
//
// Made on the main window's stack for one modal exec. The constructor asks
// the farm for its render rate (message 300) and its nodes' PPI table (258)
// on the GUI thread; the worker only runs the processor benchmark. While it
// runs "Cancel" is disabled and closing is refused, so the worker is never
// destroyed running; the destructor waits for it.
#pragma once

#include <QThread>
#include <cstdint>
#include <sys/types.h>

#include "halvex/container/container.h"
#include "tarvelon/layouts/answer_records.h"
#include "kestrin/admin/busy_dialog.h"
#include "kestrin/shell/window/queued_types.h"

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
struct HLV_LIST;


class CalcGeneratePPIThread : public QThread {
  Q_OBJECT
 signals:
  void CalcGeneratePPIThreadSignal(u_int ppi);

 protected:
  void run() override;
};

class DialogCalculator : public AdminBusyDialog {
  Q_OBJECT
 public:
  explicit DialogCalculator(QWidget* parent = nullptr);
  ~DialogCalculator() override;

  CalcGeneratePPIThread& worker() { return worker_; }

  // The stored PPI times 10000; 0 when none is stored or it is no number.
  uint32_t LoadPpiIndex() const;
  // A PPI other than 0 is stored and shown; the estimate's inputs are
  // enabled only for one other than 0.
  void SetPpiIndex(uint32_t ppi);
  // Recomputes the estimate; inputs that allow none leave it as it was.
  void UpdateEstimate();

 public slots:
  void on_pushButtonGeneratePPI_clicked();
  void UpdateTotalUserRenderTime(QString);
  void CalcGeneratePPIThreadSlot(u_int ppi);

 protected:
  bool busy() const override { return worker_.isRunning(); }

 private:
  void buildForm();
  QHBoxLayout* buildGroups();
  void fillQueues();
  void requestNodes();
  void showLocalRenderTime();
  double creditPrice() const;

  QPushButton* pushButtonGeneratePPI_ = nullptr;
  QPushButton* pushButtonCancel_ = nullptr;
  QLineEdit* lineEditPPI_ = nullptr;
  QGroupBox* groupBoxFrameInfo_ = nullptr;
  QGroupBox* groupBoxRenderEst_ = nullptr;
  QLineEdit* lineEditFrameTime_ = nullptr;
  QLineEdit* lineEditFrameCount_ = nullptr;
  QComboBox* comboBoxPriority_ = nullptr;
  QLineEdit* lineEditTotalRenderTime_ = nullptr;
  QLineEdit* lineEditEstRenderTime_ = nullptr;
  QLineEdit* lineEditEstRenderCredits_ = nullptr;
  QLineEdit* lineEditEstRenderCost_ = nullptr;
  QLabel* labelBottomLabel_ = nullptr;
  HLV_CONTAINER* renderRate_ = nullptr;
  HLV_LIST* nodes_ = nullptr;
  CalcGeneratePPIThread worker_;
  bool closing_ = false;
};
