// The pickers of projects synced on the render-farm server, which the job
// pages open from their Browse buttons while "Show projects synced on
// server" is checked. A page makes one on its stack with itself as parent,
// runs exec() and reads `selection` when it returns Accepted.
//
// DialogUserProjectSelect picks one of the user's server projects
// (g_userProjectList) by name. DialogRootProjectSelect asks the farm
// (message 477, on RootProjectThread) for the scene files (search kind 0)
// or the output folders (kind 1) of one server project and lets the user
// take one by a double click; until the answer comes it shows
// "Searching ...." and an empty table, and a farm that never answers
// leaves it so until Cancel.
//
// Threads: RootProjectThread copies the session and the studio name when
// it starts (GUI thread), makes the request on its own thread and hands the
// entry list over by a queued signal; the receiving slot claims it and owns
// it. The dialog's destructor waits for the worker without a time limit
// (the request's attempts and time-outs bound it); an answer that arrives
// after the dialog was closed is not shown, and a list no slot claimed is
// destroyed with the worker. Everything else runs on the GUI thread.
#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <QThread>
#include <cstdint>
#include <memory>
#include <mutex>

#include "kestrin/shell/session/session_handle.h"
#include "kestrin/shell/window/queued_types.h"

class CTableViewModel;
class QComboBox;
class QLabel;
class QTableView;

class DialogUserProjectSelect : public QDialog {
  Q_OBJECT
 public:
  explicit DialogUserProjectSelect(QWidget* parent);
  ~DialogUserProjectSelect() override;

  QString selection;  // the chosen project name; empty until Apply

 public slots:
  void on_pushButtonApply_clicked();

 private:
  QComboBox* comboBox = nullptr;
};

class RootProjectThread : public QThread {
  Q_OBJECT
 public:
  explicit RootProjectThread(QObject* parent = nullptr) : QThread(parent) {}
  ~RootProjectThread() override;

  uint32_t searchKind = 0;  // 0 scene files, 1 output folders
  uint32_t applicationId = 0;
  QString projectName;

  // Takes the signed-in session and the studio name as they are now, then
  // starts with the inherited priority.
  void start();
  // The receiver of RootProjectSignal takes the list over.
  void claim(HLV_LIST* entries);

 signals:
  // The answer's entries (null when it holds none); not emitted without an
  // answer.
  void RootProjectSignal(HLV_LIST* entries);

 protected:
  void run() override;

 private:
  ShellSessionRef session_;
  QString studioName_;
  std::mutex unclaimedLock_;
  HLV_LIST* unclaimed_ = nullptr;
};

class DialogRootProjectSelect : public QDialog {
  Q_OBJECT
 public:
  DialogRootProjectSelect(int searchKind, int applicationId, QString projectName, QWidget* parent);
  ~DialogRootProjectSelect() override;

  QString selection;  // the chosen path inside the project; empty until a row is taken

  CTableViewModel* model() const { return model_.get(); }

 public slots:
  // Shows the entries (rows keyed by path); takes the list.
  void RootProjectSlot(HLV_LIST* entries);
  // Takes the selected row's path (the last of several) and accepts.
  void doubleClicked(QModelIndex index);

 private:
  std::unique_ptr<CTableViewModel> model_;
  RootProjectThread worker_;  // a child by name only: it goes before the dialog's children
  int searchKind_;
  bool closed_ = false;
  QLabel* labelStatus = nullptr;
  QTableView* tableView = nullptr;
};
