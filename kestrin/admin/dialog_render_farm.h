// "My Render Farm": the tab page that lists the studio's render nodes as the
// farm reports them (message 488), one row per node, narrowed to the members
// of one render pool when the session manages pools; with VM profiles and
// pool management it opens the pool creation dialog.
//
// Threads: the page lives on the GUI thread. Its worker copies the session
// and the studio's ids when it starts, makes the one request on a connection
// of its own and hands the node list over by its queued signal; it reads no
// member of the page. One request runs at a time.
//
// Ownership: the list the signal carries belongs to the page's slot, which
// hands the nodes to the table model and destroys the rest. The destructor
// stops the timer, waits for the worker and frees a list still on its way.
#pragma once

#include <QDialog>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <cstdint>

#include "halvex/container/container.h"
#include "tarvelon/layouts/answer_records.h"
#include "kestrin/shell/window/queued_types.h"

class CTableViewModel;
class QComboBox;
class QLabel;
class QModelIndex;
class QPushButton;
class QTableView;
struct CViewColumn;
struct HLV_LIST;

// Bits of the ready flags and of the render flags.
constexpr uint32_t RENDER_NODE_READY = 0x800;
constexpr uint32_t RENDER_NODE_GPU_RENDERING = 0x1;
constexpr uint32_t RENDER_NODE_REBOOT_PENDING = 0x4;
constexpr uint32_t RENDER_NODE_SHUTDOWN_PENDING = 0x8;

// The pool combo box's first item: no pool filter.
extern const char* const kRenderFarmAllPools;

// The node table's cells by role (the page's display callback).
QVariant renderFarmNodeDisplay(QTableView* view, HLV_CONTAINER* node, CViewColumn* column,
                               const QModelIndex& index, int role, void* user);

class RenderFarmNodeListThread : public QThread {
  Q_OBJECT
 signals:
  // The farm's nodes, or null when there is no session, no studio id, no
  // connection or no answer.
  void RenderFarmNodeListSignal(HLV_LIST* nodes);

 protected:
  void run() override;
};

class DialogRenderFarm : public QDialog {
  Q_OBJECT
 public:
  explicit DialogRenderFarm(QWidget* parent = nullptr);
  ~DialogRenderFarm() override;

  CTableViewModel* model() const { return model_; }
  // The nodes of the last answer, before the pool filter.
  uint32_t nodeCount() const { return nodeCount_; }
  RenderFarmNodeListThread& worker() { return worker_; }

 public slots:
  // Refills the pool combo box from the session's pools (the shell calls it
  // after every sign-in).
  void LoadPoolNames();
  void UpdateView();
  void RenderFarmNodeListSlot(HLV_LIST* nodes);
  void poolChanged(QString pool);
  void on_pushButtonCreatePool_clicked();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildForm();
  void addColumns();
  // Starts the worker when it is idle and the page is shown or the session
  // follows its pools.
  void startRefresh();
  // Keeps only the members of the chosen pool (every node without one).
  void keepPoolMembers(HLV_LIST* nodes) const;
  void UpdateControls();

  QLabel* labelRenderPool_ = nullptr;
  QComboBox* comboBoxPools_ = nullptr;
  QPushButton* pushButtonCreatePool_ = nullptr;
  QLabel* labelNoAssignedNodes_ = nullptr;
  QTableView* tableView_ = nullptr;
  QTimer timer_;
  RenderFarmNodeListThread worker_;
  CTableViewModel* model_ = nullptr;
  uint32_t nodeCount_ = 0;
  bool closing_ = false;
};
