// The job page of the Arnold stand-alone renderer (application id 30): the
// project folder that holds the ".ass" files and, optionally, which of them
// to render (names, comma separated), the output folder and image file
// name, the image format, the log verbosity and a custom shader folder. No
// frames, no scene field of the job's own.
#pragma once

#include <QDialog>
#include <memory>

#include "kestrin/pages/job_page.h"

class DialogJobApp_Arnold : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Arnold(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Arnold() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowsePlugin_clicked();
  void on_pushButtonBrowseScenes_clicked();

 private:
  struct Form;
  void buildForm();
  JobPageOptionRows optionRows() const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
};
