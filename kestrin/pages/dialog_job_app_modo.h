// The job page of Luxology Modo (application id 22): image format and
// size, image prefix, camera, render outputs and passes, tile rendering
// over a grid of rows by columns of a given image size, and turntable
// rendering (an orbiting camera or spinning geometry on frame 1 only).
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"

class DialogJobApp_Modo : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Modo(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Modo() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void disableStartEndStepButtons(QString text);
  void sceneFileChange(QString scene);
  void checkboxClicked();
  void sliderChanged(int value);
  void turnTableTypeChange(int index);

 private:
  struct Form;
  void buildForm();
  JobPageOptionRows optionRows() const;
  void showOptions(HLV_CONTAINER* options);
  void writeOptions(HLV_CONTAINER* options) const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
};
