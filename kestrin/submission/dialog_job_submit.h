// "Job Submit": the window in which the user composes one render job. The
// dialog's own form holds what every job has (application profile, shot,
// job id, queue, pool, delivery, video, completion, node allocation); the
// page of the chosen application (kestrin/pages, found in the table of page
// makers) sits in its scroll area and is rebuilt whenever another
// application is chosen.
//
// Three ways of use follow from the job record given: none (a new job), a
// saved job profile (submitted again), or a record whose Flags2 has bit
// 0x20000 (edit mode: Submit reads "Update" and hands the edited job to the
// opener instead of sending it).
//
// Submit assembles a fresh job record from the form and the page
// (AssembleJob: every check, the page's fields, the render command), then
// the worker sends it; a duplicate job id (25) or a busy farm (95) may be
// answered by submitting again. "Save only" keeps the job as a profile
// without sending it; "Show Render Command" shows the line the farm runs.
//
// The opener is the parent: the dialog connects its signals to the
// parent's slots of the same names where the parent has them
// (SaveProjectProfileSlot(HLV_CONTAINER*), LoadProjectJobs(),
// EditCompleteSlot(HLV_CONTAINER*)). A record for a slot that nobody
// receives is freed.
//
// Threads: GUI thread; the worker's results arrive by queued signals. The
// destructor waits for the worker.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include "kestrin/submission/project_names.h"
#include "kestrin/submission/submit_thread.h"

class DialogJobSubmitForm;
class QColor;

class DialogJobSubmit : public QDialog {
  Q_OBJECT
 public:
  DialogJobSubmit(bool submitAllowed, const QStringList& shotNames, const QStringList& applicationProfiles,
                  HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobSubmit() override;

  // The application of the hosted page and the page (null without one).
  uint32_t applicationId() const { return currentAppId; }
  QWidget* page() const { return currentPage; }

  // A new job record from the form and the page, or null after the refusal
  // has been shown; the caller owns it.
  HLV_CONTAINER* AssembleJob();
  // The output and video folders of the job lie outside its project folder:
  // neither is the project folder itself nor below it (whole components).
  static bool OutputOutsideProject(HLV_CONTAINER* job);

 signals:
  void SaveProjectProfileSignal(HLV_CONTAINER* job);
  void EditCompleteSignal(HLV_CONTAINER* job);

 public slots:
  void on_pushButtonSaveProject_clicked();
  void on_pushButtonSubmit_clicked();
  void currentIndexChanged(int index);
  void SubmitThreadSlot(HLV_CONTAINER* job, ZQV_CLOUD_STATUS status);
  void on_pushButtonShowRenderCommand_clicked();
  void on_pushButtonVideoPath_clicked();
  void on_pushButtonColor_clicked();
  void deliveryMethodChanged(int index);
  void videoQualityValueChanged(int value);
  void removalValueChanged(int index);
  void on_pushButtonAutoGenId_clicked();
  void customerApplyValueChanged(int index);
  void studioNextChangedSlot(QString filter);
  // Edit mode: the local project names into the project combo, sorted,
  // none current; takes the carrier (project_names.cpp).
  void LoadProjectNamesSlot(HLV_CONTAINER* names);
  void on_pushButtonSceneAnalysisLog_clicked();
  void setDeliveryMethod(int method, bool enabled);

 private:
  // Construction.
  void fillTemplates();
  void fillDeliveryMethods();
  void fillPools();
  void FillCustomerList();
  void loadRecord(HLV_CONTAINER* job);
  void connectMode(QWidget* opener);
  void SwitchApplicationPage();
  void showColor(const QColor& color);

  // Assembly and submission.
  bool confirmNodes(uint32_t count);
  void writeForm(HLV_CONTAINER* job);
  bool fillFromPage(HLV_CONTAINER* job, bool* sceneFileChecked);
  bool checkFolders(HLV_CONTAINER* job, bool sceneFileChecked);
  bool checkFrames(HLV_CONTAINER* job);
  void attachFtpProfile(HLV_CONTAINER* job);
  bool StartSubmit(bool replaceExisting, bool busyAccepted);
  bool SaveProfileIfRequested(HLV_CONTAINER* job);
  void setButtonsEnabled(bool enabled);
  bool refuse(const QString& title, const QString& text, bool warning = false);
  // Hands the record to the signal's receiver, or frees it without one.
  void handOver(void (DialogJobSubmit::*signal)(HLV_CONTAINER*), HLV_CONTAINER* job);

  std::unique_ptr<DialogJobSubmitForm> form;
  QString jobUid;
  QString loadedJobId;
  QStringList appProfileEntries;
  uint32_t currentAppId = 0;
  QWidget* currentPage = nullptr;
  HLV_CONTAINER* jobRecord = nullptr;
  SubmitThread submitWorker;
  LoadProjectNamesThread projectNamesWorker;
  uint32_t jobColor = 0;
  int32_t defaultRenderQueue = -1;
  bool editMode = false;
  QString analysisLogText;
};
