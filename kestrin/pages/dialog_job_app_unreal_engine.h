// The job page of Unreal Engine (application id 39). Its project scan runs
// the editor's command-line program with the scan script on the project
// file in a worker (UeScanProject) and offers the maps and level sequences
// of the scan's document; choosing a sequence fills the frame range. The
// document travels inside the job record (jsonScanData), so that a job
// reopened from its record shows the same lists.
//
// Each scan writes into a folder of its own below the client's temporary
// folder, removed once the document is read. Destroying the page ends a
// running editor with everything it started before waiting for the worker.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"
#include "kestrin/pages/ue_scan_document.h"

class UeScanProject;

class DialogJobApp_UnrealEngine : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_UnrealEngine(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_UnrealEngine() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void sceneFileChange(QString scene);
  void checkboxClicked();
  void on_pushButtonScanFolder_clicked();
  void UeScanProjectSlot(QString jsonOutput);
  void levelChanged(int index);

 private:
  struct Form;
  void buildForm();
  // The scan data and its document replaced, the two lists filled from it.
  void takeScanData(const QString& text, UeScanDocument document);
  // The editor to run: the stored one, else the setting's; when that is no
  // program, the one the user locates. Empty when there is none.
  QString enginePath();
  void removeScanFolder();
  JobPageOptionRows optionRows() const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
  UeScanProject* worker_;
  QString scanData_;
  UeScanDocument scan_;
  QString scanFolder_;  // the running or last scan's folder until it is read
};
