// "My Synced Projects": the tab page that lists the studio's synced projects
// (message 282, CLOUD_SYNC records) and its smart-cache folders (message
// 460, UDM_SYNC_HEAD records), opens their local folders and removes
// unreferenced ones on the farm: by 461 when the session moves projects with
// the UDM sync client (transfer protocol 8), else by 281. The smart-cache
// folders' user paths join the shell's list of user projects.
//
// Threads: the page lives on the GUI thread. CloudSyncThread copies the
// session when it starts, asks both lists on connections of its own and
// hands each over by a queued signal (the smart cache first); the removal
// thread gets its keys before it starts and sends one request. Each runs
// one pass at a time; a request while one runs is dropped.
//
// Ownership: the record and list the signals carry belong to the slots,
// which hand the rows to the table models and free the rest. The
// destructor stops the timer, waits for both threads and frees what is
// still queued.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QVariant>
#include <cstdint>

#include "kestrin/shell/window/queued_types.h"

class CTableViewModel;
class QLabel;
class QModelIndex;
class QTableView;
struct CViewColumn;
struct HLV_CONTAINER;
struct HLV_LIST;

// The session's transfer protocol of the UDM sync client.
constexpr uint32_t kSyncClientTransferProtocol = 8;

QVariant syncProjectDisplay(QTableView* view, HLV_CONTAINER* sync, CViewColumn* column, const QModelIndex& index,
                            int role, void* user);
QVariant smartCacheDisplay(QTableView* view, HLV_CONTAINER* head, CViewColumn* column, const QModelIndex& index,
                           int role, void* user);

class CloudSyncThread : public QThread {
  Q_OBJECT
 signals:
  void CloudSyncSmartThreadSignal(HLV_CONTAINER* reply);
  void CloudSyncThreadSignal(HLV_LIST* syncs);

 protected:
  void run() override;
};

class CloudSyncDeleteThread : public QThread {
  Q_OBJECT
 public:
  QStringList keys;

 protected:
  void run() override;
};

class DialogSync : public QDialog {
  Q_OBJECT
 public:
  explicit DialogSync(QWidget* parent = nullptr);
  ~DialogSync() override;

  CTableViewModel* model() const { return model_; }
  CTableViewModel* smartModel() const { return smartModel_; }
  CloudSyncThread& worker() { return worker_; }
  CloudSyncDeleteThread& deleteWorker() { return deleteWorker_; }

 public slots:
  void UpdateView();
  void CloudSyncThreadSlot(HLV_LIST* syncs);
  void CloudSyncSmartThreadSlot(HLV_CONTAINER* reply);
  void MenuEnable(int id, bool* enabled, bool* visible);
  void MenuEvent(int id);
  void MenuEnableSmart(int id, bool* enabled, bool* visible);
  void MenuEventSmart(int id);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void buildForm();
  void removeSelected(CTableViewModel* model);
  QString cacheSentence() const;

  QLabel* labelStatus_ = nullptr;
  QTableView* tableView_ = nullptr;
  QTableView* tableViewSmart_ = nullptr;
  CTableViewModel* model_ = nullptr;
  CTableViewModel* smartModel_ = nullptr;
  CloudSyncThread worker_;
  CloudSyncDeleteThread deleteWorker_;
  QTimer timer_;
  bool closing_ = false;
};
