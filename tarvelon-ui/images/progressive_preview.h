// DialogImageProgressive: the live preview of a render in progress. Every
// 15 seconds ("ui.progressive_refresh_ms"), and once when it opens, its
// worker asks the render-farm server for the newest picture of a job:
//   mode 0, the progressive image (322) of the job named by the second text:
//           reply file name 0x70027, image bytes 0x60026;
//   mode 1, the tile preview (324) of the job named by the first text:
//           reply image bytes 0x60019, file-name suffix 0x70024.
// A new request never starts while one runs. The received bytes are written
// to a file of our own naming in the client's temporary folder, shown
// through xImageWindow::LoadImage and deleted again. The server's name and
// suffix never become a path: only a suffix of letters and digits is kept
// (".iff" still picks the IFF reader), and the file is created new below the
// folder through the confined file calls.
//
// A null reply, one without image bytes, or a file that cannot be written
// leaves the previous picture; bytes that do not decode empty the window.
// No message is shown. The window is dragged with the left button (no
// modifier held).
//
// Threads: the dialog lives on the GUI thread. ProgressiveImageThread runs
// one request per start on its own thread with the host and port that
// uiSessionAddress copies at that moment (session_access.h); its reply waits
// in the thread's locked queue, and ProgressiveImageThreadSignal (queued)
// tells the dialog to take it. Destroying the dialog stops the timer, waits
// for a running request and frees every reply still queued.
#pragma once

#include <QDialog>
#include <QString>
#include <QThread>
#include <mutex>
#include <vector>

#include "tarvelon-ui/images/picture_form.h"

struct HLV_CONTAINER;
class QLabel;
class QTimer;
class xImageWindow;

class ProgressiveImageThread : public QThread {
  Q_OBJECT

 public:
  ~ProgressiveImageThread() override;

  // Set by the dialog while the thread is not running.
  int mode = 0;
  QString first;
  QString second;

  // The replies the thread has left so far, oldest first; the caller owns them.
  std::vector<HLV_CONTAINER*> takeReplies();

 signals:
  // A reply (or the lack of one) is waiting in the queue.
  void ProgressiveImageThreadSignal();

 protected:
  void run() override;

 private:
  std::mutex mutex_;
  std::vector<HLV_CONTAINER*> replies_;
};

class DialogImageProgressive : public QDialog {
  Q_OBJECT

 public:
  // mode 0: first = the job's QID, second = the progressive image's job key
  // (what is sent); mode 1: first = the job's QID (what is sent), second
  // unused.
  DialogImageProgressive(int mode, const QString& first, const QString& second, QWidget* parent = nullptr);
  ~DialogImageProgressive() override;

  xImageWindow* imageWindow() const { return picture_; }
  ProgressiveImageThread& worker() { return thread_; }

 public slots:
  // Takes the queued replies and shows each in turn.
  void ProgressiveImageThreadSlot();
  // Starts a request unless one is running.
  void UpdateView();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // Shows one reply and frees it.
  void showReply(HLV_CONTAINER* reply);

  int mode_;
  QString first_;
  QString second_;
  QLabel* label_ = nullptr;
  xImageWindow* picture_ = nullptr;
  QTimer* timer_ = nullptr;
  UiWindowDrag drag_;
  ProgressiveImageThread thread_;
};
