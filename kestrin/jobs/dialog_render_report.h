// DialogRenderReport: the read-only report of one job of the job history,
// as the job search fetched it (270): identity, folders, frames, queue and
// pool, times, sizes, credits, completion status and command lines, its
// slices and events, and the stored preview image. It asks the farm for
// nothing. A double click on slices that carry a stored render log opens
// each log in a DialogLog (without Update).
//
// The dialog owns the job record it is given and frees it when it goes; the
// opener shows it and makes it delete itself on close. Node columns show
// only with g_showNodeDetails, the command lines only with
// g_showExecCommands. GUI thread only.
#pragma once

#include <QDialog>
#include <QModelIndex>

struct HLV_CONTAINER;
class CTableViewModel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableView;

class DialogRenderReport : public QDialog {
  Q_OBJECT
 public:
  DialogRenderReport(HLV_CONTAINER* job, QWidget* parent);
  ~DialogRenderReport() override;

  CTableViewModel* sliceModel() const { return slices_; }
  CTableViewModel* eventModel() const { return events_; }

 public slots:
  void doubleClicked(QModelIndex index);

 private:
  void buildForm();
  void fill();
  void fillTexts();
  QLineEdit* field(const char* name);

  HLV_CONTAINER* job_;
  CTableViewModel* slices_ = nullptr;
  CTableViewModel* events_ = nullptr;
  QTableView* tableView = nullptr;
  QTableView* tableViewEvents = nullptr;
  QLabel* labelAppIcon = nullptr;
  QLabel* labelJobId = nullptr;
  QLabel* labelImage = nullptr;
  QGroupBox* groupBoxExecCommands = nullptr;
};
