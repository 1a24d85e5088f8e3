// DialogSceneAnalysisSingle: "Scene Analyzer", the window of a scene
// dropped for analysis. It starts its worker (scene_analysis.h) at once,
// shows the upload's progress from the first report on and closes itself,
// accepted, when the worker is done (the opener deletes it on close).
//
// Until then Escape and closing are refused: the worker's upload goes on
// either way, and the window would otherwise wait for it on the GUI thread.
#pragma once

#include <QDialog>

#include "kestrin/submission/scene_analysis.h"

class QLabel;
class QProgressBar;

class DialogSceneAnalysisSingle : public QDialog {
  Q_OBJECT
 public:
  DialogSceneAnalysisSingle(const QString& requestText, QWidget* parent);
  ~DialogSceneAnalysisSingle() override;

  SceneAnalysisSceneThread& worker() { return worker_; }

 public slots:
  void SceneAnalysisSceneSlot();
  void SceneAnalysisTransferPctSlot(int pct);
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QLabel* labelStatus_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  SceneAnalysisSceneThread worker_;
  bool finished_ = false;
};
