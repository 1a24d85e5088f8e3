#include "cloudapi/apps/octane.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

const HLV_CONTAINER_FIELD kOctaneJobFields[] = {
    {OCTANE_JOB_RENDER_TARGET, "renderTarget", 0},
    {OCTANE_JOB_IMAGE_FORMAT, "imageFormat", 0},
    {OCTANE_JOB_USE_GPU, "useGPU", 0x8},
    {OCTANE_JOB_GPU_PER_SLICE, "gpuPerSlice", 0},
};
const HLV_CONTAINER_LAYOUT kOctaneJob = {"C4D JOB", 4, kOctaneJobFields, std::size(kOctaneJobFields)};

// The GPU row ends in a blank: the line holds two before the next option.
constexpr auto kOctaneOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 4>{{
    {CLOUD_RENDER_OPTION_APP, OCTANE_JOB_RENDER_TARGET, 0, "--renderTarget $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, OCTANE_JOB_IMAGE_FORMAT, 0, "--imageFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, OCTANE_JOB_USE_GPU, 0, "--useGpu --gpuRenderer octane "},
    {CLOUD_RENDER_OPTION_APP, OCTANE_JOB_GPU_PER_SLICE, 0, "--gpuPerSlice $(VALUE)"},
}});
static_assert(kOctaneOptions.size() == 43);

const char kImageFormats[] = "PNG8,PNG16,EXR16,EXR16TONEMAPPED,EXR,EXRTONEMAPPED";
const CLOUD_APP_OPTION_LIST kOctaneChoices[] = {{55, 0, kImageFormats}};

}  // namespace

HLV_CONTAINER* zqvCloudOctaneJobCreate() { return hlvContainerCreateLayout(&kOctaneJob); }

const char* zqvCloudOctaneRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kOctaneOptions.data(), kOctaneOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudOctaneOptionList(int key) {
  return zqvCloudAppTableFind(key, kOctaneChoices, std::size(kOctaneChoices));
}
