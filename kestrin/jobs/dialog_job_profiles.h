// DialogJobProfiles: the "My Profiles" tab ("My Job Profiles"). It shows the
// saved job profiles of one project (job_profile_store.h) as a flat table
// or grouped by shot, filters them by age, application and job id, makes
// and deletes projects, creates, edits, copies, moves and removes profiles,
// re-stamps profiles of another customer and submits selected profiles as
// new jobs. Every disk and farm request runs on its workers
// (job_profile_workers.h); the exceptions are "Format to server ...", which
// writes its files here, and the second sending of a job after a Yes to a
// submission question.
//
// The job submission dialog opened from here hands its results back by
// name: SaveProjectProfileSlot (a new profile), EditCompleteSlot (an edited
// one: it replaces the profile file) and LoadProjectJobs. The main window
// calls ResetFilters and RequestProjectList by name after each sign-in, and
// RequestProjectList after accepted preferences.
//
// Threads: GUI thread; worker results arrive by queued signals. The
// destructor waits for every worker without a time limit; a profile still
// queued for saving is written before the save thread ends.
#pragma once

#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <array>

#include "kestrin/jobs/job_profile_workers.h"
#include "tarvelon-ui/tree/table_tree_model.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;
class QTreeView;

// The project list's text when no project exists.
inline const QString kNoProjectsDefined = "<no projects defined>";

class DialogJobProfiles : public QDialog {
  Q_OBJECT
 public:
  // Context-menu ids.
  enum MenuId {
    kMenuSubmit = 0,
    kMenuNew = 1,
    kMenuEdit = 2,
    kMenuCopy = 3,
    kMenuMove = 4,
    kMenuRemove = 5,
    kMenuDeleteProject = 6,
    kMenuOpenProjectFolder = 7,
    kMenuOpenOutputFolder = 8,
    kMenuLoadThumbnails = 9,
    kMenuFormatToServer = 10,
    kMenuSelectColumns = 11,
  };

  explicit DialogJobProfiles(QWidget* parent);
  ~DialogJobProfiles() override;

  CTableTreeViewModel& profiles() { return profiles_; }
  bool listByShot() const;
  const QStringList& shotNames() const { return shotNames_; }
  bool submissionAllowed() const { return submissionAllowed_; }
  SubmitFromPathThread& submitThread() { return submitThread_; }
  JobProfilesCopyMoveThread& copyMoveThread() { return copyMoveThread_; }
  ProjectsThread& projectsThread() { return projectsThread_; }
  JobSaveProfileThread& saveThread() { return saveThread_; }
  // None of the three project workers runs.
  bool workersIdle() const;

 public slots:
  void ResetFilters();
  void RequestProjectList();
  // Take the job: it goes to the save queue.
  void SaveProjectProfileSlot(HLV_CONTAINER* job);
  void EditCompleteSlot(HLV_CONTAINER* job);
  void LoadProjectJobs();

  void JobProfilesThreadSlot(CLOUD_JOB_PROFILE_CMD command, HLV_CONTAINER* result);
  void SubmitFromPathThreadSlot(HLV_CONTAINER* job, ZQV_CLOUD_STATUS status);
  void currentProjectChanged(const QString& name);
  void setListProjectByShotModeSlot(bool byShot);
  void on_recentCurrentIndexChanged(int index);
  void clickedProject(const QModelIndex& index);
  void doubleClickedProject(const QModelIndex& index);
  void UpdateConditionSlot();
  void MenuEnableProjects(int id, bool* enabled, bool* shown);
  void MenuEventProjects(int id);

  void on_pushButtonNewProject_clicked();
  void on_pushButtonNewJob_clicked();
  void on_pushButtonSubmitJob_clicked();
  void on_pushButtonRefresh_clicked();
  void on_pushButtonClearProjectFilter_clicked();

 private:
  struct SelectionCounts;
  void buildForm();
  void setUpViews();
  void connectAll();
  void restoreShotMode();
  void fillFilters();
  bool giveCommand(CLOUD_JOB_PROFILE_CMD command, const QString& project, const QStringList& jobIds = {});
  void fillProjectList(HLV_CONTAINER* list);
  void showProject(HLV_CONTAINER* result);
  bool keepProfile(HLV_CONTAINER* job, uint32_t application, uint32_t age, const QString& filter);
  void noteApplication(uint32_t application);
  QList<HLV_CONTAINER*> selectedProfiles() const;
  SelectionCounts countSelection() const;
  bool applicationSupported(HLV_CONTAINER* job) const;
  bool submittable(HLV_CONTAINER* job) const;
  void submitSelected();
  void newJob();
  void editSelected();
  void copyOrMoveSelected(bool move);
  void removeSelected();
  void deleteCurrentProject();
  void formatSelectedToServer();
  void sendAgain(HLV_CONTAINER* job);
  void emptyViews() { profiles_.Clear(); }

  CTableTreeViewModel profiles_;
  JobSaveProfileThread saveThread_;
  JobProfilesCopyMoveThread copyMoveThread_;
  SubmitFromPathThread submitThread_;
  ProjectsThread projectsThread_;
  std::array<JobProfilesThread, 3> workers_;
  QTimer* conditionTimer_ = nullptr;
  QStringList shotNames_;
  bool submissionAllowed_ = false;
  bool refillingProjects_ = false;
  bool lastProjectRestored_ = false;

  QComboBox* comboBoxProject = nullptr;
  QPushButton* pushButtonNewJob = nullptr;
  QPushButton* pushButtonSubmitJob = nullptr;
  QTableView* tableViewProjects = nullptr;
  QTreeView* treeViewProjects = nullptr;
  QCheckBox* checkBoxListProjectByShot = nullptr;
  QComboBox* comboBoxRecent = nullptr;
  QComboBox* comboBoxTemplate = nullptr;
  QLineEdit* lineEditProjectFilter = nullptr;
  QLabel* labelSelectionStatus = nullptr;
};
