#include "cloudapi/core/asio_roots.h"

#include <mutex>
#include <string>

#include "cloudapi/asio_control/control.h"
#include "cloudapi/core/cloud_api.h"
#include "halvex/core/utf.h"

void zqvCloudAsioAddDownloadRoot(const char* kxd, const char* folder) {
  std::u16string wide;
  if (!kxd || !folder || !*folder || !hlvUtf8ToUtf16(folder, std::char_traits<char>::length(folder), &wide)) return;
  ZQV_CLOUD_ASIO_CONTROLS& controls = zqvCloudAsioControls();
  std::lock_guard<std::mutex> lock(controls.mutex);
  auto found = controls.controls.find(kxd);
  if (found != controls.controls.end() && found->second && found->second->isRunning())
    found->second->addDownloadRoot(wide);
}
