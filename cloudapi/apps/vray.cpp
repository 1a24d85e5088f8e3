#include "cloudapi/apps/vray.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/anonymous_record.h"
#include "cloudapi/apps/common_options.h"

namespace {

constexpr auto kVrayJobFields = zqvCloudAnonymousFields<17>();
const HLV_CONTAINER_LAYOUT kVrayJob = zqvCloudAnonymousLayout(kVrayJobFields);

constexpr auto kVrayOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 16>{{
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_IMAGE_PREFIX, 0, "--imagePrefix $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_CONFIG_FILE, 0, "--configFile $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_INCLUDE_PATHS, 0, "--includePath $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_RENDER_ENGINE, 0, "--renderEngine $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_RT_NOISE, 0, "--rtNoiseThresh $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_RT_TIMEOUT, 0, "--rtTimeoutThresh $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_VERBOSE, 0, "--verbose $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_DISPLAY_SRGB, 0, "--displayRGB $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_DISPLAY_LUT, 0, "--displayLUT $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_DISPLAY_ASPECT, 0, "--displayAspect $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_IMAGE_WIDTH, 0, "--imageWidth $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_IMAGE_HEIGHT, 0, "--imageHeight $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_REGION, 0, "--region $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_IGNORE_REGION, 0, "--regionNone"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_SHOW_PROGRESS, 0, "--showProgress $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VRAY_JOB_IMAGE_FORMAT, 0, "--imageFormat $(VALUE)"},
}});
static_assert(kVrayOptions.size() == 55);

const char kRenderEngines[] = "Regular engine,CPU RT Engine,GPU RT OpenCL Engine,GPU RT CUDA Engine";
const char kImageFormats[] = "bmp,exr,eps,gif,iff,jpeg,png,tga,tif";
// Split at every comma, the third level gives two items; the farm knows
// the texts as they are.
const char kVerbosity[] =
    "No information printed,Only errors,Errors and warnings,Errors, warnings and informational,All output";
const char kDisplaySrgb[] = "0,1,2";
const char kShowProgress[] = "Do not display progress,Display progress only if verboseLevel is > 0,always";
const CLOUD_APP_OPTION_LIST kVrayChoices[] = {{53, 1, kRenderEngines},
                                              {55, 0, kImageFormats},
                                              {1005, 3, kVerbosity},
                                              {1006, 4, kDisplaySrgb},
                                              {1011, 5, kShowProgress}};

}  // namespace

HLV_CONTAINER* zqvCloudVrayJobCreate() { return hlvContainerCreateLayout(&kVrayJob); }

const char* zqvCloudVrayRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kVrayOptions.data(), kVrayOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudVrayOptionList(int key) {
  return zqvCloudAppTableFind(key, kVrayChoices, std::size(kVrayChoices));
}
