#include "cloudapi/apps/maxwell.h"

#include <array>

#include "cloudapi/apps/anonymous_record.h"
#include "cloudapi/apps/common_options.h"

namespace {

constexpr auto kMaxwellJobFields = zqvCloudAnonymousFields<12>();
const HLV_CONTAINER_LAYOUT kMaxwellJob = zqvCloudAnonymousLayout(kMaxwellJobFields);

// The MXI, proxy and co-operative rows are switches: the paths are the
// farm's output folder marker.
constexpr auto kMaxwellOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 9>{{
    {CLOUD_RENDER_OPTION_APP, MAXWELL_JOB_CAMERA, 0, "--cameraName $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAXWELL_JOB_RENDER_TIME, 0, "--time $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAXWELL_JOB_SAMPLING_LEVEL, 0, "--sampling $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAXWELL_JOB_IMAGE_FILENAME, 0, "--imageFilename $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAXWELL_JOB_MXI_OUTPUT, 0, "--mxiPath \"$ZQV(WIP_OUTPUT_DIR)\""},
    {CLOUD_RENDER_OPTION_APP, MAXWELL_JOB_IMAGE_SIZE, 0, "--resolution $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAXWELL_JOB_PROXY_IMAGE, 0, "--proxyPath \"$ZQV(WIP_OUTPUT_DIR)\""},
    {CLOUD_RENDER_OPTION_APP, MAXWELL_JOB_PROXY_RESOLUTION, 0, "--proxyResolution $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAXWELL_JOB_COOPERATIVE, 0, "--cooperativeRender"},
}});
static_assert(kMaxwellOptions.size() == 48);

}  // namespace

HLV_CONTAINER* zqvCloudMaxwellJobCreate() { return hlvContainerCreateLayout(&kMaxwellJob); }

const char* zqvCloudMaxwellRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kMaxwellOptions.data(), kMaxwellOptions.size(), store);
}
