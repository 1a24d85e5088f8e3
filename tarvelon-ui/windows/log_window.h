// DialogLogger: the client's live log window. Every half second its timer
// moves the lines waiting in g_uiLogQueue into the text view, each as
// "<time>: <line>" (time "%.19s.%03u"); the view keeps the newest 1,000
// lines. Six check boxes choose the levels the cloud API writes (Detail
// 0x01, Trace 0x02, Info 0x04, Error 0x08, Warn 0x10, Fatal 0x20; Info to
// Fatal checked at first, 0x3C). Hide only hides: the window lives as long as
// the main window and keeps collecting lines, so lines that arrive while it
// is hidden are in the view when it is shown. The geometry is kept under
// "DialogLogger".
//
// Threads: the window is used on the GUI thread; any thread may add lines to
// the queue.
#pragma once

#include <QDialog>
#include <atomic>

struct HLV_LIST;
class QCheckBox;
class QPlainTextEdit;
class QTimer;

// The lines for the log window: zero-terminated UTF-8 texts from the tracked
// allocator (hlvStrdup); whoever takes one out frees it with hlvFree. The
// queue has no item-free function. Made by the first DialogLogger and never
// destroyed; null before it, so the main window makes the log window before
// it hands the queue to the cloud API (zqvCloudSetLogQueue).
extern std::atomic<HLV_LIST*> g_uiLogQueue;

class DialogLogger : public QDialog {
  Q_OBJECT

 public:
  explicit DialogLogger(QWidget* parent = nullptr);
  ~DialogLogger() override;

 public slots:
  void on_pushButtonHide_clicked();
  void on_pushButtonClear_clicked();
  // Moves every queued line into the view (in one append, so a burst of
  // lines costs one layout of the view).
  void CheckQueue();
  // Sends the mask of the check boxes to the cloud API.
  void verboseChecked();

 private:
  void buildForm();

  QPlainTextEdit* text_ = nullptr;
  QCheckBox* levels_[6] = {};
  QTimer* timer_ = nullptr;
};
