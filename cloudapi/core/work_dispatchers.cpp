#include "cloudapi/core/work_dispatchers.h"

#include "halvex/core/settings.h"

namespace {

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
