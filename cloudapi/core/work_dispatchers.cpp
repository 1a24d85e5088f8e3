/*
 * Holds the process-wide dispatchers as function-local statics and feeds the one for pushed work.
 * For slices and uploads this code hands out the dispatcher and its once-flag separately and
 * registers no handler, whereas pushDispatcher registers its own before it returns the reference,
 * so zqvCloudPushWorkPost can post at once.
 */
#include "cloudapi/core/work_dispatchers.h"

#include "halvex/core/log.h"
#include "halvex/core/settings.h"

namespace {

// Read only while a dispatcher is constructed, so a later change of the setting does not reach it;
// 0 or a negative value gives 5.
uint64_t dispatcherLimit() {
  int64_t limit = hlvSettingInt(HLV_SETTING_CLOUDAPI_DISPATCHER_LIMIT);
  return limit > 0 ? static_cast<uint64_t>(limit) : 5;
}

}  // namespace

// Made on first use rather than among the static objects of the program,
// whose order across files is unknown (the settings are one of them).
zqvCloudSliceDispatcher& zqvCloudSliceDownloadDispatcher() {
  static zqvCloudSliceDispatcher dispatcher(dispatcherLimit());
  return dispatcher;
}
std::once_flag& zqvCloudSliceDownloadDispatcherOnce() {
  static std::once_flag once;
  return once;
}
zqvCloudUploadDispatcher& zqvCloudUploadQuicDispatcher() {
  static zqvCloudUploadDispatcher dispatcher(dispatcherLimit());
  return dispatcher;
}
std::once_flag& zqvCloudUploadQuicDispatcherOnce() {
  static std::once_flag once;
  return once;
}

namespace {

using PushWork = std::function<void()>;
using PushDispatcher = hlvWorkDispatcher<PushWork>;

uint64_t positiveSetting(HLV_SETTING_ID setting, uint64_t fallback) {
  int64_t value = hlvSettingInt(setting);
  return value > 0 ? static_cast<uint64_t>(value) : fallback;
}

PushDispatcher& pushDispatcher() {
  static PushDispatcher dispatcher(positiveSetting(HLV_SETTING_CLOUDAPI_PUSH_WORKERS, 2));
  static std::once_flag once;
  std::call_once(once, [] {
    dispatcher.registerHandler(0, [](PushWork& work) {
      try {
        work();
      } catch (const std::exception& error) {
        hlvLogError("Pushed work failed: %s\n", error.what());
      } catch (...) {
        hlvLogError("Pushed work failed\n");
      }
    });
  });
  return dispatcher;
}

}  // namespace

bool zqvCloudPushWorkPost(const char* what, std::function<void()> work) {
  // Read anew for each post, unlike the worker count; a setting of 0 means 16 here, not an
  // unlimited queue.
  size_t waiting = static_cast<size_t>(positiveSetting(HLV_SETTING_CLOUDAPI_PUSH_QUEUE, 16));
  if (pushDispatcher().tryPost(0, std::move(work), waiting)) return true;
  hlvLogError("%s refused: %zu pushed requests wait already\n", what ? what : "Pushed work", waiting);
  return false;
}
