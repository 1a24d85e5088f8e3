// DialogAnalysis: the "My Analysis" tab, the studio user's analysis
// profiles as the farm lists them (message 583): application, profile,
// state, scene path, transfer progress and scene size. While the tab is
// shown it lists at once and then every analysis.list_refresh_ms; hidden or
// signed out it asks nothing. "Submit ..." (and a double-click) opens the
// Maya form for a profile whose analysis is done; "Remove ..." asks the
// farm to remove the selected profile (582) and lists again.
//
// Threads: the tab lives on the GUI thread. Its two workers copy the session
// and the ids when they start, each opens a connection of its own and
// reports by a queued signal; one listing and one removal run at a time.
// The removal key is written only while its worker is idle.
//
// Ownership: the list AnalysisSignal carries goes to the table model,
// which owns it from then on; a null list empties the table. The
// destructor stops the timer and waits for both workers, then drops a list
// still on its way.
#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <QThread>
#include <QTimer>

#include "kestrin/shell/window/queued_types.h"

class CTableViewModel;
class QTableView;
struct HLV_CONTAINER;
struct HLV_LIST;

class AnalysisThread : public QThread {
  Q_OBJECT
 signals:
  // The farm's profiles, or null when the request failed; no signal at all
  // when no connection opened.
  void AnalysisSignal(HLV_LIST* profiles);

 protected:
  void run() override;
};

class AnalysisRemoveThread : public QThread {
  Q_OBJECT
 public:
  QString key;  // the profile to remove; set while the worker is idle

 signals:
  // After every attempt.
  void AnalysisRemoveSignal();

 protected:
  void run() override;
};

class DialogAnalysis : public QDialog {
  Q_OBJECT
 public:
  explicit DialogAnalysis(QWidget* parent);
  ~DialogAnalysis() override;

  CTableViewModel* model() const { return model_; }
  QTableView* view() const { return tableView_; }
  AnalysisThread& listing() { return listing_; }

 public slots:
  void UpdateView();
  void MenuEnable(int id, bool* enabled, bool* visible);
  void MenuEvent(int id);
  void AnalysisSlot(HLV_LIST* profiles);
  void doubleClicked(QModelIndex index);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void submitSelected();
  void removeSelected();

  QTableView* tableView_ = nullptr;
  CTableViewModel* model_ = nullptr;
  QTimer timer_;
  AnalysisThread listing_;
  AnalysisRemoveThread removal_;
  bool closing_ = false;
};
