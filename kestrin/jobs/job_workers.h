// What the workers of the job windows share: the locked hand-over of
// answers to the window, and the windows' timers.
//
// A window's worker is a QThread member of the window. The window writes the
// worker's inputs only while it is idle and starts it; run() copies the
// session (shellSessionCopy, session_copy.h) before its request, so that
// signing out during a request leaves it on its own copy, and touches
// nothing of the window. The answer waits in the worker's JobsAnswers queue;
// the worker's signal, queued to the window, tells the window to take it.
// The window's destructor stops its timer and waits for every worker;
// answers that no slot took are freed with the queue.
//
// Threads: JobsAnswers::put from the worker, take from the GUI thread;
// jobsStartTimer on the GUI thread.
#pragma once

#include <QString>
#include <QThread>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "halvex/core/settings.h"
#include "kestrin/shell/session/session_copy.h"

struct HLV_CONTAINER;
struct HLV_LIST;
class QObject;
class QTimer;

// The UTF-8 bytes of a text for a request argument.
inline std::string jobsText(const QString& text) { return text.toUtf8().toStdString(); }

// Frees what an answer holds.
void jobsRelease(HLV_CONTAINER* answer);
void jobsRelease(HLV_LIST* answer);
inline void jobsRelease(const QString&) {}

// Answers from a worker to its window, oldest first. The queue owns what is
// in it until take() hands it over; the rest is freed when the queue goes.
template <typename Answer>
class JobsAnswers {
 public:
  JobsAnswers() = default;
  JobsAnswers(const JobsAnswers&) = delete;
  JobsAnswers& operator=(const JobsAnswers&) = delete;
  ~JobsAnswers() {
    for (Answer& answer : take()) jobsRelease(answer);
  }
  void put(Answer answer) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_.push_back(std::move(answer));
  }
  std::vector<Answer> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(answers_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<Answer> answers_;
};

// Hands every waiting answer to the window's slot, oldest first.
template <typename Answer, typename Window, typename Slot>
void jobsDeliver(JobsAnswers<Answer>& answers, Window* window, Slot slot) {
  for (Answer& answer : answers.take()) (window->*slot)(std::move(answer));
}

// Makes the window's repeating timer with the interval of the setting
// (scaled), connected to `slot`, and starts it.
template <typename Window>
QTimer* jobsStartTimer(Window* window, HLV_SETTING_ID interval, void (Window::*slot)());
QTimer* jobsStartTimer(QObject* owner, HLV_SETTING_ID interval, std::function<void()> slot);

template <typename Window>
QTimer* jobsStartTimer(Window* window, HLV_SETTING_ID interval, void (Window::*slot)()) {
  return jobsStartTimer(window, interval, [window, slot] { (window->*slot)(); });
}

// The style sheet of the job windows and tab pages.
extern const char* const kJobsDialogStyle;
