// A modal dialog with a worker that must never be destroyed while it runs
// (the benchmark runs for minutes): while busy() the dialog refuses to be
// rejected ("Cancel", Escape) and to be closed by the window system.
#pragma once

#include <QDialog>

class QCloseEvent;

class AdminBusyDialog : public QDialog {
 public:
  using QDialog::QDialog;
  void reject() override;

 protected:
  virtual bool busy() const = 0;
  void closeEvent(QCloseEvent* event) override;
};
