// "Render Account Manager": the studio's render accounts as the farm lists
// them (message 305, every five seconds while the dialog is open), with
// their state and usage; an account manager creates and edits them through
// DialogRenderAccountCreate and removes them (message 243).
//
// Threads: the dialog lives on the GUI thread. Its worker copies the session
// and the studio's id when it starts, makes the list request on a connection
// of its own and hands the answer over by its queued signal; removal runs on
// the GUI thread. One list request runs at a time.
//
// Ownership: the answer the signal carries belongs to the slot. The
// destructor stops the timer, waits for the worker and frees an answer still
// on its way.
#pragma once

#include <QDialog>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include "halvex/container/container.h"
#include "kestrin/shell/window/queued_types.h"

class CTableViewModel;
class QLabel;
#include <QModelIndex>
class QTableView;
struct CViewColumn;

// The account table's cells by role.
QVariant renderAccountDisplay(QTableView* view, HLV_CONTAINER* account, CViewColumn* column,
                              const QModelIndex& index, int role, void* user);

class RenderAccountThread : public QThread {
  Q_OBJECT
 signals:
  // The farm's answer, or null without a session, a studio id, a
  // connection or an answer.
  void RenderAccountThreadSignal(HLV_CONTAINER* answer);

 protected:
  void run() override;
};

class DialogRenderAccountManager : public QDialog {
  Q_OBJECT
 public:
  explicit DialogRenderAccountManager(QWidget* parent = nullptr);
  ~DialogRenderAccountManager() override;

  CTableViewModel* model() const { return model_; }
  RenderAccountThread& worker() { return worker_; }

  void CreateAccount();
  void EditAccount();
  void RemoveAccounts();

 public slots:
  void MenuEnable(int id, bool* enabled, bool* shown);
  void MenuEvent(int id);
  void UpdateView();
  void RenderAccountThreadSlot(HLV_CONTAINER* answer);
  void doubleClicked(QModelIndex index);
  void on_pushButtonNewRenderAccount_clicked();

 private:
  void buildForm();
  void startRefresh();

  QLabel* labelStatus_ = nullptr;
  QTableView* tableView_ = nullptr;
  QTimer timer_;
  CTableViewModel* model_ = nullptr;
  RenderAccountThread worker_;
  bool closing_ = false;
};
