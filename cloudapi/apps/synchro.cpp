#include "cloudapi/apps/synchro.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

const HLV_CONTAINER_FIELD kSynchroJobFields[] = {
    {SYNCHRO_JOB_IMAGE_PREFIX, "imagePrefix", 2},
    {SYNCHRO_JOB_IMAGE_FORMAT, "imageFormat", 2},
    {SYNCHRO_JOB_ANIMATION_NAME, "animationName", 2},
};
const HLV_CONTAINER_LAYOUT kSynchroJob = {"C4D JOB", 3, kSynchroJobFields, std::size(kSynchroJobFields)};

// The animation goes with the application's render form: the GPU switches
// travel with the name, and the last row fixes five frames a slice.
constexpr auto kSynchroOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 4>{{
    {CLOUD_RENDER_OPTION_APP, SYNCHRO_JOB_IMAGE_PREFIX, 0, "--imagePrefix $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, SYNCHRO_JOB_IMAGE_FORMAT, 0, "--imageFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, SYNCHRO_JOB_ANIMATION_NAME, 0, "--animationName  $(VALUE)  --useGpu  --gpuPerSlice 0"},
    {CLOUD_RENDER_OPTION_LITERAL, 0, 0, "--framePerSlice 5"},
}});
static_assert(kSynchroOptions.size() == 43);

const char kImageFormats[] = "png,jpg";
const CLOUD_APP_OPTION_LIST kSynchroChoices[] = {{55, 0, kImageFormats}};

}  // namespace

HLV_CONTAINER* zqvCloudSynchroJobCreate() { return hlvContainerCreateLayout(&kSynchroJob); }

const char* zqvCloudSynchroRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kSynchroOptions.data(), kSynchroOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudSynchroOptionList(int key) {
  return zqvCloudAppTableFind(key, kSynchroChoices, std::size(kSynchroChoices));
}
