// The job page of KeyShot (application id 34): image prefix, format and
// size (required), a render mode kept as its number (Samples 2, Time 1,
// Custom 0) and the render settings, passed on as typed. A frame list locks
// start and end only: the step still applies to it.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"

class DialogJobApp_KeyShot : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_KeyShot(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_KeyShot() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void disableStartEndStepButtons(QString text);
  void sceneFileChange(QString scene);

 private:
  struct Form;
  void buildForm();
  void showOptions(HLV_CONTAINER* options);
  JobPageOptionRows optionRows() const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
};
