// The job page of Autodesk Maya (application id 1). The renderer steers the
// image format, file-name format and GPU settings; a tile job renders one
// frame as a grid of rows by columns; the project may be one synced on the
// farm (server_project.h).
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"
#include "kestrin/pages/server_project.h"

class DialogJobApp_Maya : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Maya(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Maya() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void disableStartEndStepButtons(QString text);
  void sceneFileChange(QString scene);
  void renderIndexChanged(int index);
  void checkboxClicked();
  void sliderChanged(int value);
  void on_checkBoxShowRootProjects_clicked();

 private:
  struct Form;
  void buildForm();
  void showOptions(HLV_CONTAINER* options);
  void writeOptions(HLV_CONTAINER* options) const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
  ServerProjectWidgets server_;
};
