/*
 * Runs the window's background work: passing on events, sending placeholders for a frame range,
 * and finding and loading thumbnails. The create thread collects image lists in `formats`, settles
 * on one `chosen` sequence, hands its frames to a fixed set of loader threads and waits for them
 * before it reports the end. Image lists are shared with the GUI thread under one lock. Stop flags
 * are polled between steps, so a stop takes effect at the next check and does not break off a load
 * under way.
 */
#include "kestrin/shell/window/worker_threads.h"

#include <cstring>

#include "cloudapi/core/cloud_api.h"
#include "halvex/container/container.h"
#include "halvex/container/container_list.h"
#include "halvex/core/clock.h"
#include "halvex/core/list.h"
#include "halvex/core/settings.h"
#include "halvex/files/file_list.h"

namespace {

constexpr int kThumbnailWidth = 183, kThumbnailHeight = 103;
constexpr uint32_t kLoaderPollMs = 1;

void sleepSetting(HLV_SETTING_ID id) { hlvSleepMs(static_cast<uint32_t>(hlvSettingInt(id))); }

// Empties the list from the head, so events go out in list order; a null list counts as empty.
template <typename Emit>
void drain(HLV_LIST* list, Emit emitOne) {
  if (!list) return;
  while (auto* event = static_cast<HLV_CONTAINER*>(hlvListPopHead(list))) emitOne(event);
}

}  // namespace

void KsnEventThread::run() {
  // Until this store other threads read null from userEvents, so they have to check it before
  // appending.
  userEvents.store(hlvContainerListCreate());
  while (!isInterruptionRequested()) {
    drain(zqvCloudGetEventList(), [this](HLV_CONTAINER* event) { emit KsnEventSignal(event); });
    drain(userEvents.load(), [this](HLV_CONTAINER* event) { emit KsnUserEventSignal(event); });
    sleepSetting(HLV_SETTING_SHELL_EVENT_POLL_MS);
  }
}

// Uses the `frame` argument and not the member of the same name, so it leaves the thread's own
// request untouched.
void LoadThumbnailImageThread::sendNothingLoaded(u_int frame) { emit SetImageSignal(frame, QString(), nullptr); }

void LoadThumbnailImageThread::run() {
  QImage loaded = path.isEmpty() ? QImage() : imageWindow_.LoadImage(path);
  // Stays null when nothing loaded, yet the signal is still sent, so each run answers its frame.
  // When scaled, 1920 x 1080 becomes 183 x 103 and 1000 x 1000 becomes 103 x 103.
  QImage* image = nullptr;
  if (!loaded.isNull())
    image = new QImage(loaded.scaled(kThumbnailWidth, kThumbnailHeight, Qt::KeepAspectRatio, Qt::FastTransformation));
  emit SetImageSignal(frame, path, image);
}

bool shellThumbnailSequenceShown(const HLV_IMG_SEQ* sequence) {
  if (!sequence) return false;
  const char* suffix = sequence->suffix;
  // The match may lie anywhere in the suffix: ".exr.enc" is refused, ".exr" passes.
  for (const char* packed : {".tar.gz", ".enc", ".pack"})
    if (strstr(suffix, packed)) return false;
  return true;
}

QMutex& shellImageListLock() {
  static QMutex lock;
  return lock;
}

void InitThumbnailThread::run() {
  stop = false;
  // A step of zero or less would never carry the loop past lastFrame. With 1 to 10 and step 4 the
  // frames are 1, 5 and 9.
  if (step < 1) return;
  for (int frame = firstFrame; frame <= lastFrame; frame += step) {
    emit InitThumbnailThreadSignal(static_cast<u_int>(frame));
    sleepSetting(HLV_SETTING_SHELL_THUMBNAIL_PLACEHOLDER_MS);
    if (stop) break;
  }
}

void CreateThumbnailThread::registerFolder(const QString& path, const QString& name) {
  const QByteArray folderText = path.toUtf8();
  for (const ThumbnailFormat& format : formats) {
    // A folder already known from an earlier pass keeps its list, which is rescanned in place and
    // announced again; no second entry is added to `formats`.
    if (folderText != hlvImageListFolder(format.list)) continue;
    {
      QMutexLocker locked(&shellImageListLock());
      hlvImageListRefresh(format.list);
    }
    emit AddImageFormatSignal(format.list, name);
    return;
  }
  if (HLV_IMG_LIST* list = hlvImageListCreate(folderText.constData(), nullptr, nullptr)) {
    formats.push_back({list, hlvImageListGetAt(list, 0)});
    emit AddImageFormatSignal(list, name);
  }
  // A folder without frames, or one holding only packed or encrypted files,
  // has nothing to show: the first sequence that can be shown is taken.
  if (!chosen.sequence)
    for (const ThumbnailFormat& format : formats)
      if (shellThumbnailSequenceShown(format.sequence)) {
        // Reached only while nothing is chosen, so a choice that is already set survives later
        // folders and passes.
        chosen = format;
        break;
      }
}

void CreateThumbnailThread::discoverFormats() {
  // The job's own folder comes first, under an empty name, so its sequence is preferred to those
  // of the sub-folders.
  registerFolder(folder, QString());
  if (stop) return;
  HLV_FILE_LIST* tree = hlvFileListCreate(folder.toUtf8().constData(), 1, nullptr);
  size_t count = 0;
  HLV_FILE_LIST** folders = hlvFileListToArray(tree, &count, 1);
  for (size_t i = 0; i < count; ++i)
    registerFolder(QString::fromUtf8(folders[i]->path), QString::fromUtf8(folders[i]->name));
  hlvFileListArrayFree(folders);
  hlvFileListDestroy(tree);
}

LoadThumbnailImageThread& CreateThumbnailThread::freeLoader() {
  while (!stop) {
    for (LoadThumbnailImageThread& loader : loaders)
      if (!loader.isRunning()) return loader;
    hlvSleepMs(kLoaderPollMs);
  }
  // Reached only on a stop, when this loader may still be running; the caller has to check before
  // it touches it.
  return loaders[0];
}

void CreateThumbnailThread::startLoader(u_int frame, const QString& path) {
  LoadThumbnailImageThread& loader = freeLoader();
  // The loader's fields may be written only while its thread is not running.
  if (loader.isRunning()) return;
  loader.frame = frame;
  loader.path = path;
  loader.start();
}

void CreateThumbnailThread::run() {
  stop = false;
  discoverFormats();
  // An empty path loads nothing: its result is sent from here, in order and
  // before any picture, rather than from a loader thread started per frame
  // (a long job's thousands of thread starts held the first picture back).
  if (reset && step >= 1)
    for (int frame = firstFrame; frame <= lastFrame; frame += step)
      loaders[0].sendNothingLoaded(static_cast<u_int>(frame));
  if (chosen.sequence && step >= 1) {
    for (int frame = firstFrame; frame <= lastFrame; frame += step) {
      const HLV_IMG_FRAME* file;
      {
        // The lock covers the lookup alone, so the GUI thread is not held up by the pause or by
        // loading.
        QMutexLocker locked(&shellImageListLock());
        file = hlvImageSeqFindFrame(chosen.sequence, static_cast<uint32_t>(frame));
      }
      if (file) startLoader(static_cast<u_int>(frame), QString::fromUtf8(file->path));
      sleepSetting(HLV_SETTING_SHELL_THUMBNAIL_LOAD_MS);
      if (stop) break;
    }
  }
  // Also done after a stop: no loader is left running when the end is signalled, so no thumbnail
  // signal follows it.
  for (LoadThumbnailImageThread& loader : loaders) loader.wait();
  emit CreateThumbnailDoneSignal();
}
