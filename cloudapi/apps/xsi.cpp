#include "cloudapi/apps/xsi.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/anonymous_record.h"
#include "cloudapi/apps/common_options.h"
#include "cloudapi/apps/image_sizes.h"

namespace {

constexpr auto kXsiJobFields = zqvCloudAnonymousFields<6>();
const HLV_CONTAINER_LAYOUT kXsiJob = zqvCloudAnonymousLayout(kXsiJobFields);

constexpr auto kXsiOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 6>{{
    {CLOUD_RENDER_OPTION_APP, XSI_JOB_RENDER_PASSES, 0, "--passToRender $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, XSI_JOB_IMAGE_SIZE, 0, "--imageSize $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, XSI_JOB_LIC_PROCESSING, 0, "--licProcessing"},
    {CLOUD_RENDER_OPTION_APP, XSI_JOB_USE_GPU, 0, "--useGpu"},
    {CLOUD_RENDER_OPTION_APP, XSI_JOB_GPU_RENDERER, 0, "--gpuRenderer $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, XSI_JOB_GPU_PER_SLICE, 0, "--gpuPerSlice $(VALUE)"},
}});
static_assert(kXsiOptions.size() == 45);

const CLOUD_APP_OPTION_LIST kXsiChoices[] = {{58, 2, kZqvCloudImageSizes}};

}  // namespace

HLV_CONTAINER* zqvCloudXSIJobCreate() { return hlvContainerCreateLayout(&kXsiJob); }

const char* zqvCloudXSIRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kXsiOptions.data(), kXsiOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudXSIOptionList(int key) {
  return zqvCloudAppTableFind(key, kXsiChoices, std::size(kXsiChoices));
}
