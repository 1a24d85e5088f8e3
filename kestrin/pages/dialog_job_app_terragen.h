// The job page of Terragen (application id 14). It reads the chosen
// project file (halvex/parse/terragen.h): the project's render nodes are the
// choices of its render profile, and picking a project or a profile fills
// the frame range, the image size and the output naming from the file. Its
// jobs always ask the farm to keep their profile (Flags2 0x4).
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"

class DialogJobApp_Terragen : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Terragen(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Terragen() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void disableStartEndStepButtons(QString text);
  void sceneFileChange(QString scene);
  void on_comboBoxRenderProfile_currentIndexChanged(int index);

 private:
  struct Form;
  void buildForm();
  // The project of the job in hand: the project folder's text followed
  // directly by the scene's (which begins with its separator).
  QString projectPath() const;
  // The project's node names as the profiles, the master one current.
  void listProfiles(HLV_CONTAINER* project);
  // The node's size, prefixes, digits and format into the fields.
  void applyNode(HLV_CONTAINER* node);
  // The project's node of that name (letter case ignored), when it has one.
  void applyNamedNode(HLV_CONTAINER* project, const QString& name);
  void showOptions(HLV_CONTAINER* options);
  void writeOptions(HLV_CONTAINER* options) const;

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
};
