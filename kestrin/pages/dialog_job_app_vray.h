// The job page of V-Ray Standalone (application id 18): image prefix and
// format, configuration file and include paths, the render engine with its
// RT noise, timeout and max paths, verbosity, the display options, image
// size and region, and the progress display. The two GPU engines mark the
// job for GPU nodes (Flags 0x80000); the farm decides where it runs.
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"

class DialogJobApp_Vray : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Vray(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Vray() override;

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
