/*
 * Frees untaken answers by their type, so that the JobsAnswers template can call one name for
 * both, and builds the windows' repeating timers.
 */
#include "kestrin/jobs/job_workers.h"

#include <QTimer>

#include "halvex/container/container.h"
#include "halvex/container/container_list.h"

const char* const kJobsDialogStyle = "QDialog {border: 2px solid rgb(90,90,90);border-radius: 5px;}";

void jobsRelease(HLV_CONTAINER* answer) { hlvContainerFree(answer); }
void jobsRelease(HLV_LIST* answer) { hlvContainerListDestroy(answer); }

QTimer* jobsStartTimer(QObject* owner, HLV_SETTING_ID interval, std::function<void()> slot) {
  auto* timer = new QTimer(owner);
  timer->setInterval(static_cast<int>(hlvScaleMs(static_cast<uint64_t>(hlvSettingInt(interval)))));
  // The owner is also the connection's context, so the slot is no longer called once the owner is
  // destroyed.
  QObject::connect(timer, &QTimer::timeout, owner, std::move(slot));
  timer->start();
  return timer;
}
