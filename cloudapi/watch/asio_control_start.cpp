/*
 * Keeps at most one transfer control per KXD name in a shared map, beside a second map that marks
 * names still starting; one mutex guards both. A start marks the name and passes heap arguments to
 * a new thread, which builds the control, publishes it, starts its worker and only then clears the
 * mark. The queries and the end call first poll until the mark is gone, then work on a shared
 * pointer taken from the map.
 */
#include "cloudapi/watch/asio_control_start.h"

#include <memory>
#include <string>

#include "cloudapi/asio_control/control.h"
#include "cloudapi/core/cloud_api.h"
#include "halvex/core/clock.h"
#include "halvex/core/log.h"
#include "halvex/core/settings.h"
#include "halvex/core/thread.h"
#include "halvex/util/text/strings.h"
#include "halvex/core/stop.h"

namespace {

struct StartArguments {
  std::string host, cid, lid, kxd;
};

// The designated download folder, where the server may push an account's
// images.
void addDesignatedRoot(cloudAsioControl& control) {
  std::string host, folder;
  if (zqvCloudDownloadClient(&host, &folder) && !folder.empty()) control.addDownloadRoot(hlvUtf8ToWide(folder));
}

void* controlThread(void* argument) {
  std::unique_ptr<StartArguments> start(static_cast<StartArguments*>(argument));
  auto control = std::make_shared<cloudAsioControl>(static_cast<int32_t>(zqvCloudClientType()), start->host,
                                                    hlvSettingPort(HLV_SETTING_PORT_ASIO_CONTROL), start->cid,
                                                    start->lid, start->kxd);
  // The root is added before the control is published and its worker started, so neither runs
  // without it.
  addDesignatedRoot(*control);
  ZQV_CLOUD_ASIO_CONTROLS& controls = zqvCloudAsioControls();
  {
    std::lock_guard<std::mutex> lock(controls.mutex);
    controls.controls[start->kxd] = control;
  }
  control->startWorker();
  // The worker raises the running flag on its own thread: readers waiting
  // for the start must not see the moment before it does.
  if (control->isStarted()) {
    // The wait is bounded: past the deadline the mark is cleared anyway, and
    // zqvCloudAsioControlReady() answers from isRunning().
    uint64_t deadline = hlvTickMs64() + hlvScaleMs(static_cast<uint64_t>(
                                            hlvSettingInt(HLV_SETTING_ASIO_CONTROL_START_TIMEOUT_MS)));
    while (!control->isRunning() && hlvTickMs64() < deadline) hlvSleepMs(1);
  }
  {
    std::lock_guard<std::mutex> lock(controls.mutex);
    // Cleared only after the control is in the map, so a second start always finds the name in one
    // of the two maps.
    controls.starting.erase(start->kxd);
  }
  // Without this reset the parked thread would keep the control alive after
  // zqvCloudEndAsioControl() took it out of the map.
  control.reset();
  // The thread lives until the process ends.
  while (hlvSleepUnlessStopped(static_cast<uint64_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_ASIO_CONTROL_PARK_SECONDS)) * 1000)) {
  }
  return nullptr;
}

bool isStarting(const std::string& kxd) {
  ZQV_CLOUD_ASIO_CONTROLS& controls = zqvCloudAsioControls();
  std::lock_guard<std::mutex> lock(controls.mutex);
  auto found = controls.starting.find(kxd);
  return found != controls.starting.end() && found->second;
}

// The control of the name once its start ended (null when there is none).
std::shared_ptr<cloudAsioControl> startedControl(const char* kxd) {
  if (!kxd) return nullptr;
  std::string name = kxd;
  // isStarting() locks only for its lookup; the starting thread needs the same mutex to clear the
  // mark.
  while (isStarting(name))
    hlvSleepMs(static_cast<uint32_t>(hlvSettingInt(HLV_SETTING_CLOUDAPI_ASIO_READY_POLL_MS)));
  ZQV_CLOUD_ASIO_CONTROLS& controls = zqvCloudAsioControls();
  std::lock_guard<std::mutex> lock(controls.mutex);
  auto found = controls.controls.find(name);
  return found == controls.controls.end() ? nullptr : found->second;
}

}  // namespace

void zqvCloudStartAsioControl(const char* host, const char* cid, const char* lid, const char* kxd) {
  if (!host || !cid || !lid || !kxd) return;
  ZQV_CLOUD_ASIO_CONTROLS& controls = zqvCloudAsioControls();
  std::lock_guard<std::mutex> lock(controls.mutex);
  if (controls.controls.count(kxd) || controls.starting.count(kxd)) return;
  controls.starting[kxd] = true;
  auto* start = new StartArguments{host, cid, lid, kxd};
  // When no thread starts, nobody else frees the arguments or clears the mark, and
  // startedControl() would poll for ever.
  if (hlvThreadStart("zqvCloudAsioControlThread", controlThread, start) != 0) {
    hlvLogError("zqvCloudStartAsioControl(): cannot start the control thread of '%s'", kxd);
    controls.starting.erase(kxd);
    delete start;
  }
}

bool zqvCloudAsioControlReady(const char* kxd) {
  std::shared_ptr<cloudAsioControl> control = startedControl(kxd);
  return control && control->isRunning();
}

bool zqvCloudAsioControlDownloads(const char* kxd) {
  std::shared_ptr<cloudAsioControl> control = startedControl(kxd);
  return control && control->isRunning() && control->downloadSupport();
}

void zqvCloudEndAsioControl(const char* kxd) {
  std::shared_ptr<cloudAsioControl> control = startedControl(kxd);
  if (!control) return;
  ZQV_CLOUD_ASIO_CONTROLS& controls = zqvCloudAsioControls();
  std::lock_guard<std::mutex> lock(controls.mutex);
  // Another caller may have ended and restarted the name since startedControl() returned, so only
  // the same control is erased. The local pointer outlives the lock, so a last release here
  // happens with the mutex free.
  auto found = controls.controls.find(kxd);
  if (found != controls.controls.end() && found->second == control) controls.controls.erase(found);
}
