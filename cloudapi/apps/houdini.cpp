#include "cloudapi/apps/houdini.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

// The prefix and format come first in the layout.
const HLV_CONTAINER_FIELD kHoudiniJobFields[] = {
    {HOUDINI_JOB_IMAGE_PREFIX, "imagePrefix", 0},
    {HOUDINI_JOB_IMAGE_FORMAT, "imageFormat", 0},
    {HOUDINI_JOB_COMPOSITING_NODE, "compositingNode", 0},
    {HOUDINI_JOB_RENDERING_NODE, "renderingNode", 0},
    {HOUDINI_JOB_TAKE_NAME, "takeName", 0},
    {HOUDINI_JOB_OUTPUT_SPEC, "outputSpec", 0},
    {HOUDINI_JOB_IMAGE_WIDTH, "imageWidth", 0},
    {HOUDINI_JOB_IMAGE_HEIGHT, "imageHeight", 0},
    {HOUDINI_JOB_DRIVER, "driver", 0},
    {HOUDINI_JOB_USE_GPU, "useGPU", 8},
    {HOUDINI_JOB_GPU_RENDERER, "gpuRenderer", 0},
    {HOUDINI_JOB_GPU_PER_SLICE, "gpuPerSlice", 0},
};
const HLV_CONTAINER_LAYOUT kHoudiniJob = {"C4D JOB", 12, kHoudiniJobFields, std::size(kHoudiniJobFields)};

constexpr auto kHoudiniOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 8>{{
    {CLOUD_RENDER_OPTION_APP, HOUDINI_JOB_IMAGE_PREFIX, 0, "--imagePrefix $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, HOUDINI_JOB_IMAGE_FORMAT, 0, "--imageFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, HOUDINI_JOB_IMAGE_WIDTH, 0, "--imageWidth $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, HOUDINI_JOB_IMAGE_HEIGHT, 0, "--imageHeight $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, HOUDINI_JOB_DRIVER, 0, "--driver $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, HOUDINI_JOB_USE_GPU, 0, "--useGpu"},
    {CLOUD_RENDER_OPTION_APP, HOUDINI_JOB_GPU_RENDERER, 0, "--gpuRenderer $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, HOUDINI_JOB_GPU_PER_SLICE, 0, "--gpuPerSlice $(VALUE)"},
}});
static_assert(kHoudiniOptions.size() == 47);

const char kImageFormats[] =
    "bmp,exr,gif,iff,jpg,png,tga,tif,usd,bgeo.sc,jpeg,tiff,hdr,psd,rat,tx,bgeo,sc,vdb,abc,sim,flip,usda,usdc,usdz";
const char kGpuRenderers[] = "Redshift,Octane";
const CLOUD_APP_OPTION_LIST kHoudiniChoices[] = {{55, 0, kImageFormats}, {143, 7, kGpuRenderers}};

}  // namespace

HLV_CONTAINER* zqvCloudHoudiniJobCreate() { return hlvContainerCreateLayout(&kHoudiniJob); }

const char* zqvCloudHoudiniRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kHoudiniOptions.data(), kHoudiniOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudHoudiniOptionList(int key) {
  return zqvCloudAppTableFind(key, kHoudiniChoices, std::size(kHoudiniChoices));
}
