/*
 * Starts a worker thread with the request text as soon as the dialog is built and holds the dialog
 * open until the worker signals its end. Both worker signals arrive queued, so their slots touch
 * the widgets on the GUI thread. finished_ is the gate: until the end slot sets it, reject and
 * closeEvent refuse to close.
 */
#include "kestrin/submission/dialog_scene_analysis_single.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "tarvelon-ui/common/widget_helpers.h"

namespace {

const char* const kStatusStyle =
    "QLabel {font-size: 28px;font-family:Ariel;font-weight:bold; color: rgb(128,128,128); "
    "background-color: rgb(40,40,40);}";
const char* const kBarStyle =
    "QProgressBar {height: 12;border: 7px solid rgb(60,60,60);border-radius: 10px;background-color: "
    "rgb(10,10,10); width: 8px;text-align: right;}QProgressBar::chunk {background-color: qlineargradient(x1: 0, "
    "y1: 0, x2: 0, y2: 1, stop: 0 rgb(79,197,226), stop: 1 rgb(60,60,60));width: 5px;margin: 0.0px; "
    "border-radius: 5px}";

}  // namespace

DialogSceneAnalysisSingle::DialogSceneAnalysisSingle(const QString& requestText, QWidget* parent)
    : QDialog(parent) {
  setObjectName("DialogSceneAnalysisSingle");
  setFixedSize(600, 150);
  setWindowTitle("Scene Analyzer");
  auto* layout = new QVBoxLayout(this);
  labelStatus_ = uiNamedWidget<QLabel>("labelStatus", "Queuing for analysis. Please wait ...", this);
  labelStatus_->setAlignment(Qt::AlignCenter);
  progressBar_ = uiNamedWidget<QProgressBar>("progressBar", this);
  layout->addWidget(labelStatus_);
  layout->addWidget(progressBar_);

  setWindowFlags(Qt::Tool);
  // Reads the flags back so that Qt::Tool is kept and only the close button is taken away.
  setWindowFlags(windowFlags() & ~Qt::WindowCloseButtonHint);
  labelStatus_->setStyleSheet(kStatusStyle);
  // Both connections precede start(), so even a worker that ends at once reaches the end slot.
  connect(&worker_, &SceneAnalysisSceneThread::SceneAnalysisTransferPctSignal, this,
          &DialogSceneAnalysisSingle::SceneAnalysisTransferPctSlot, Qt::QueuedConnection);
  connect(&worker_, &SceneAnalysisSceneThread::SceneAnalysisSceneSignal, this,
          &DialogSceneAnalysisSingle::SceneAnalysisSceneSlot, Qt::QueuedConnection);
  progressBar_->setStyleSheet(kBarStyle);
  progressBar_->setValue(0);
  progressBar_->setRange(0, 100);
  progressBar_->hide();
  progressBar_->setTextVisible(false);
  if (!worker_.isRunning()) {
    // Must come before start(), so that the text is in place when the thread runs.
    worker_.setRequestText(requestText);
    worker_.start(QThread::InheritPriority);
  }
}

// Closing is held until the worker's end signal, so this wait is short.
DialogSceneAnalysisSingle::~DialogSceneAnalysisSingle() { worker_.wait(); }

void DialogSceneAnalysisSingle::SceneAnalysisTransferPctSlot(int pct) {
  progressBar_->show();
  progressBar_->setValue(pct);
}

void DialogSceneAnalysisSingle::SceneAnalysisSceneSlot() {
  // Set before done(), so neither guard can hold the dialog back. Accepted means only that the
  // worker ended; the signal carries no outcome.
  finished_ = true;
  done(QDialog::Accepted);
}

void DialogSceneAnalysisSingle::reject() {
  // The Escape key also ends up here, and does nothing while the worker runs.
  if (finished_) QDialog::reject();
}

void DialogSceneAnalysisSingle::closeEvent(QCloseEvent* event) {
  if (finished_)
    QDialog::closeEvent(event);
  else
    event->ignore();
}
