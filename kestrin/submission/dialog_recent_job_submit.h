// DialogRecentJobSubmit: sends an earlier job to the farm again with an
// edited job id, description, output folder, render queue and frames
// (mode 523, "Job resubmit"), or asks the farm to reset the render settings
// of a queued job (mode 524, "Reset Render Settings": job id, description,
// project folder and scene locked). The mode is the message it sends.
//
// Submit checks the form first (slice count, scene and project in mode 523,
// output folder, frame range, job id; the last failing check is the one
// shown, by its status name); then it sends the one request itself, on the
// GUI thread, through a connection handle to the signed-in session's host
// and port, bounded by the handle's attempts and time-outs. The farm's
// status (the answer's 0x1000a) of 1 closes the dialog with result 1;
// anything else, including no session or no answer (shown as status 3),
// is shown and leaves the dialog open as it was.
//
// The dialog keeps only the job's QID, never the record. GUI thread only.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>

struct HLV_CONTAINER;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class DialogRecentJobSubmit : public QDialog {
  Q_OBJECT
 public:
  // Mode 523 or 524; the job may be null (nothing filled, no render queue).
  DialogRecentJobSubmit(int mode, HLV_CONTAINER* job, QWidget* parent);
  ~DialogRecentJobSubmit() override;

 public slots:
  void on_pushButtonSubmit_clicked();
  void on_pushButtonBrowse_clicked();
  // Start, end and step are editable exactly while the frame list is blank.
  void disableStartEndStepButtons(QString frameList);

 private:
  struct Form;
  void buildForm();
  void loadJob(HLV_CONTAINER* job);
  uint32_t checkForm() const;
  // The request record of the form (the caller frees it).
  HLV_CONTAINER* buildRequest() const;
  // The farm's status for the request; 3 when nothing answered.
  uint32_t send(HLV_CONTAINER* request) const;
  void showStatus(const QString& text);

  int mode_;
  QString queueId_;
  Form* form_;
};
