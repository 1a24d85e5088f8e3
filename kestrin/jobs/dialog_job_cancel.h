// DialogJobCancel: asks why the selected jobs leave the render queue. The
// user picks a listed reason or writes one of their own; "Continue" accepts
// a reason shorter than 3000 characters (an empty own reason included),
// "Cancel" rejects. The opener runs it with exec() and, when it was
// accepted, takes reason() and sends the cancellation itself.
//
// GUI thread; modal, on the opener's stack.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QPlainTextEdit;

class DialogJobCancel : public QDialog {
  Q_OBJECT
 public:
  explicit DialogJobCancel(QWidget* parent);

  // The reason as the last selection or "Continue" left it.
  const QString& reason() const { return reason_; }

 public slots:
  void on_pushButton_clicked();
  void currentIndexChanged(int index);

 private:
  QComboBox* comboBoxReason = nullptr;
  QPlainTextEdit* plainTextEdit = nullptr;
  QString reason_;
};
