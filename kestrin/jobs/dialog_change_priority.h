// DialogChangePriority: asks for the render queue that the selected jobs
// move to, among the queues the session may use (g_renderQueueMask), in
// ascending order. "Accept" takes the current queue, "Cancel" rejects; with
// no usable queue there is nothing to accept and "Accept" stays disabled.
// The opener runs it with exec() and, when it was accepted, takes
// renderQueue() and sends the change itself.
//
// GUI thread; modal, on the opener's stack.
#pragma once

#include <QDialog>
#include <cstdint>

class QComboBox;

class DialogChangePriority : public QDialog {
  Q_OBJECT
 public:
  explicit DialogChangePriority(QWidget* parent);

  // The chosen render queue (0 to 24).
  uint32_t renderQueue() const { return renderQueue_; }

 public slots:
  void on_pushButton_clicked();

 private:
  QComboBox* comboBoxPriority = nullptr;
  uint32_t renderQueue_ = 0;
};
