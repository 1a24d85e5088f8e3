/*
 * Drains the cloud and local event lists at a fixed interval and loads single thumbnails, passing
 * each result on by signal from the worker thread.
 */
#include "kestrin/shell/worker_threads.h"

#include "cloudapi/core/cloud_api.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"

namespace {

constexpr int kThumbnailWidth = 183, kThumbnailHeight = 103;
constexpr uint32_t kEventPollMs = 1000;

template <typename Emit>
void drain(HLV_LIST* list, Emit emitOne) {
  // A null list is treated as empty; otherwise events are taken from the head until none is left.
  if (!list) return;
  while (auto* event = static_cast<HLV_CONTAINER*>(hlvListPopHead(list))) emitOne(event);
}

}  // namespace

void KsnEventThread::run() {
  userEvents.store(hlvContainerListCreate());
  while (!isInterruptionRequested()) {
    drain(zqvCloudGetEventList(), [this](HLV_CONTAINER* event) { emit KsnEventSignal(event); });
    drain(userEvents.load(), [this](HLV_CONTAINER* event) { emit KsnUserEventSignal(event); });
    hlvSleepMs(kEventPollMs);
  }
}

void LoadThumbnailImageThread::run() {
  QImage loaded = path.isEmpty() ? QImage() : imageWindow_.LoadImage(path);
  // Remains null when the path is empty or loading fails, and the signal is sent all the same, so
  // the receiver must expect null.
  QImage* image = nullptr;
  if (!loaded.isNull())
    image = new QImage(loaded.scaled(kThumbnailWidth, kThumbnailHeight, Qt::KeepAspectRatio, Qt::FastTransformation));
  emit SetImageSignal(frame, path, image);
}
