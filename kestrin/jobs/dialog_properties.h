// "Properties": every value of one transfer of the UDM client (an upload or
// a download) as a tree of numbered lines in four groups, refreshed every
// 2 s from the client's own lists; nothing is asked of the farm. The window
// closes by itself once the transfer has left the lists, unless "Don't
// auto-close" is ticked.
//
// Threads: the window lives on the GUI thread. PropertiesThread takes a
// display copy of the record (zqvCloudUdmClientGetTransfer) and hands it over
// by its queued signal; at most one read runs at a time, a tick meanwhile is
// skipped. The key is written into the thread only while it is idle.
//
// Ownership: the record the signal carries belongs to PropertiesSlot, which
// frees it. The destructor stops the timer, waits for the thread and frees a
// record still on its way.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include "kestrin/shell/window/queued_types.h"

class QCheckBox;
class QTreeWidget;
class QTreeWidgetItem;
struct HLV_CONTAINER;

// The lines of a record, in tree order: (line number, text). Unset texts
// read as "". The groups' titles come first, one per group, with number 0.
struct PropertiesLine {
  int number;
  QString text;
};
// The four groups' titles ("UID: <id>", "Status", "Flags", "Options").
QStringList propertiesGroupTitles(HLV_CONTAINER* transfer);
// The numbered lines of one group (0 to 3).
QList<PropertiesLine> propertiesGroupLines(HLV_CONTAINER* transfer, int group);

class PropertiesThread : public QThread {
  Q_OBJECT
 public:
  QString key;

 signals:
  // A copy of the transfer, or null when it is no longer listed.
  void PropertiesSignal(HLV_CONTAINER* transfer);

 protected:
  void run() override;
};

class DialogProperties : public QDialog {
  Q_OBJECT
 public:
  DialogProperties(QString key, QWidget* parent = nullptr);
  ~DialogProperties() override;

  QTreeWidget* tree() const { return treeWidget_; }
  const QString& key() const { return key_; }

 public slots:
  void UpdateView();
  void PropertiesSlot(HLV_CONTAINER* transfer);

 private:
  void buildForm();
  QTreeWidgetItem* groupItem(const QString& groupKey);
  QTreeWidgetItem* lineItem(QTreeWidgetItem* group, int number);

  QString key_;
  QTimer timer_;
  PropertiesThread thread_;
  QTreeWidget* treeWidget_ = nullptr;
  QCheckBox* checkBoxDontAutoClose_ = nullptr;
  QList<QTreeWidgetItem*> groups_;
  QList<QTreeWidgetItem*> lines_;
  bool closing_ = false;
};
