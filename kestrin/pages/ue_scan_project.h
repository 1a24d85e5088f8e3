// UeScanProject: the worker of the Unreal page's project scan. It runs the
// editor's command-line program with the scan script over the project, no
// shell, and then emits UeScanProjectSignal with the path of the document
// the script was asked to write, whether or not the editor ran.
//
// A scan that runs longer than the setting pages.ue_scan_timeout_ms
// (scaled) is ended with everything the editor started, at the runner's
// next tick; stop() does the same at once (the page's end, before it
// waits for the thread).
//
// Threads: setScan and stop on the GUI thread, setScan only while the
// worker is idle; run on the worker. The signal is queued to the page.
#pragma once

#include <sys/types.h>

#include <QString>
#include <QThread>
#include <atomic>
#include <chrono>
#include <string>
#include <vector>

class UeScanProject : public QThread {
  Q_OBJECT
 public:
  explicit UeScanProject(QObject* parent = nullptr) : QThread(parent) {}

  // The program and its arguments, the folder of the scan and the document.
  void setScan(std::vector<std::string> argv, QString folder, QString jsonOutput);
  // Ends a running editor with its process tree; nothing when idle.
  void stop();

 signals:
  void UeScanProjectSignal(QString jsonOutput);

 protected:
  void run() override;

 private:
  static void onProcess(int kind, pid_t pid, const char* text, void* arg);

  std::vector<std::string> argv_;
  QString folder_, jsonOutput_;
  std::atomic<pid_t> pid_{0};
  std::atomic<bool> stopping_{false};
  std::chrono::steady_clock::time_point started_;  // worker only
};
