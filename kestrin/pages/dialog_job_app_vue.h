// The job page of Vue (application id 20): the common frames and the image
// width and height, both required.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"

class DialogJobApp_Vue : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Vue(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Vue() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void disableStartEndStepButtons(QString text);
  void sceneFileChange(QString scene);

 private:
  struct Form;
  void buildForm();
  JobPageOptionRows optionRows() const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
};
