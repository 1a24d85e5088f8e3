// DialogSearch: the "My Reports" tab. It searches the studio's job history
// by a form of criteria, lists the jobs found with running totals of jobs,
// frames and render credits, and opens the render report of a listed job.
// Its lease and submitter choices come from the farm (284, once per
// session), its application choices from the session's application
// profiles (LoadApplicationProfiles, which the main window calls whenever
// the poll replaces g_appProfileList).
//
// A search runs from "Search" (disabled meanwhile) to its end of search
// (enabled again, the progress bar hidden); one search and one report fetch
// run at a time. Each criteria record carries a request tag of the computer
// name and two random numbers, one per record and one per tab, so that the
// farm can tell searches apart without learning anything of the client's
// memory.
//
// Closing the tab during a search stops it after the batch on its way; the
// destructor waits for all three workers. GUI thread; workers:
// search_workers.h.
#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <sys/types.h>
#include <vector>

#include "halvex/container/container.h"
#include "kestrin/jobs/search_workers.h"

class CTableViewModel;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QTimer;

// The seconds of a render time "h:m:s" (trimmed); missing parts count as 0
// ("90" is 90 hours). False when no number at all can be read.
bool searchRenderSeconds(const QString& text, uint32_t* seconds);

// The text of a result cell in the column of that key (any of the six).
QString jobSearchCellText(HLV_CONTAINER* row, HLV_CONTAINER_OID key);

class DialogSearch : public QDialog {
  Q_OBJECT
 public:
  explicit DialogSearch(QWidget* parent);
  ~DialogSearch() override;

  CTableViewModel* model() const { return model_; }
  JobSearchThread& searchThread() { return searchThread_; }
  JobFieldThread& fieldThread() { return fieldThread_; }
  JobSearchFetchThread& fetchThread() { return fetchThread_; }
  // The criteria of the last search (the tab's), or null.
  HLV_CONTAINER* criteria() const { return criteria_; }

  // Refills the application choices when the session's profile list
  // changed, and fetches the field lists once per session.
  Q_INVOKABLE void LoadApplicationProfiles();

 public slots:
  void on_pushButtonSearch_clicked();
  void on_pushButtonClear_clicked();
  void currentIndexChanged(int index);
  void JobSearchThreadUpdateProgressSlot(u_int current, u_int total);
  void JobSearchThreadUpdateViewSlot(HLV_CONTAINER* row);
  void JobSearchFetchThreadSlot(HLV_CONTAINER* report);
  void JobFieldThreadSlot(HLV_CONTAINER* answer);
  void MenuEnable(int id, bool* enabled, bool* visible);
  void MenuEvent(int id);
  void doubleClicked(QModelIndex index);
  void on_pushButtonList_clicked();
  void UpdateView();

 private:
  struct Form;
  void buildForm();
  void buildColumns();
  void fillChoices();
  // The render seconds of a comparison and its field; false (after the
  // box) when the field cannot be read.
  bool readRenderTime(QComboBox* compare, QLineEdit* field, const char* refusal, uint32_t* seconds);
  void fillCriteria(uint32_t renderSeconds, uint32_t sliceSeconds);
  void openReport();
  // Rows and progress reach the screen together, at most once per
  // jobs.search_show_ms while a search runs, and at once when it ends: a
  // repaint per row would keep the GUI thread busy for the whole search.
  void scheduleShow();
  void showFound();

  Form* form_;
  CTableViewModel* model_ = nullptr;
  QTimer* timer_ = nullptr;
  JobFieldThread fieldThread_;
  JobSearchThread searchThread_;
  JobSearchFetchThread fetchThread_;
  QString appProfiles_, sessionCid_;
  QStringList leaseTitles_, submitters_;
  uint32_t jobCount_ = 0, frameCount_ = 0;
  double credits_ = 0;
  HLV_CONTAINER* criteria_ = nullptr;
  uint64_t tabTag_ = 0;
  std::vector<HLV_CONTAINER*> foundRows_;  // counted, not shown yet
  u_int progressCurrent_ = 0, progressTotal_ = 0;
  QTimer* showTimer_ = nullptr;
};
