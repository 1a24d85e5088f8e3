// The job page of Autodesk Softimage (application id 21): the render
// passes, an image size, the renderer's license processing flag, and
// Redshift rendering on one or on every GPU of a node where the farm
// allows GPU rendering.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"

class DialogJobApp_XSI : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_XSI(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_XSI() override;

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
  void showOptions(HLV_CONTAINER* options);
  void writeOptions(HLV_CONTAINER* options) const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
};
