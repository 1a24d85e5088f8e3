// The job page of Maxwell Render (application id 16): camera, render time,
// sampling level, output image, MXI and proxy output, and co-operative
// rendering, in which several nodes render one still image to a lower
// sampling level each and the farm merges their results into the level
// chosen as "Merged SL:". A co-operative job is the range 1 to N (one frame
// per node) with single-frame and MXI output; while it is chosen the page
// locks the submission dialog's delivery method on "On Job Completion"
// through setDeliveryMethod (delivery methods by number: 0 "On Job
// Completion", 1 "On Frame Completion").
#pragma once

#include <QDialog>
#include <QString>
#include <memory>

#include "kestrin/pages/job_page.h"

// The per-node sampling level of a co-operative render of `nodes` nodes
// whose merged result has the level `merged`: x with 1.5^x - 1 =
// (1.5^merged - 1) / nodes; x within 1e-9 of a whole number counts as that
// number. The slider takes x rounded up, the label x cut down. No nodes
// count as one.
struct MaxwellNodeSampling {
  int slider;
  int label;
};
MaxwellNodeSampling maxwellNodeSampling(int merged, int nodes);

class DialogJobApp_Maxwell : public QDialog {
  Q_OBJECT
 public:
  DialogJobApp_Maxwell(HLV_CONTAINER* job, QWidget* parent);
  ~DialogJobApp_Maxwell() override;

  bool FillJobContainer(HLV_CONTAINER* job);

 signals:
  void sceneFileChange(QString projectFolder, QString sceneFile);
  void setDeliveryMethod(int method, bool enabled);

 public slots:
  void on_pushButtonBrowseProject_clicked();
  void on_pushButtonBrowseOutput_clicked();
  void on_pushButtonBrowseSceneFile_clicked();
  void sceneFileChange(QString scene);
  void singleFrame();
  void proxyClicked();
  void coopClicked();
  void coopNodesChanged(int nodes);
  void coopMergeChanged(int merged);
  void sliderReleased();
  void samplingLevelChanged(int level);
  void slEnableClicked();

 private:
  struct Form;
  void buildForm();
  void showOptions(HLV_CONTAINER* options);
  void writeOptions(HLV_CONTAINER* options) const;
  void setNodeControlsEnabled(bool enabled);
  void showNodeRange(int nodes);
  void applyNodeSampling();

  std::unique_ptr<Form> form_;
  JobPageFields fields_;
};
