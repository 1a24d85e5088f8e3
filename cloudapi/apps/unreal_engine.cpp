#include "cloudapi/apps/unreal_engine.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

const HLV_CONTAINER_FIELD kUnrealJobFields[] = {
    {UNREAL_JOB_LEVEL, "Level", 0},
    {UNREAL_JOB_LEVEL_SEQUENCE, "LevelSequence", 0},
    {UNREAL_JOB_NUM_ZERO_DIGITS, "numZeroDigits", 0},
    {UNREAL_JOB_FRAME_RATE, "frameRate", 0},
    {UNREAL_JOB_IMAGE_PREFIX, "imagePrefix", 0},
    {UNREAL_JOB_IMAGE_FORMAT, "imageFormat", 0},
    {UNREAL_JOB_IMAGE_WIDTH, "imageWidth", 0},
    {UNREAL_JOB_IMAGE_HEIGHT, "imageHeight", 0},
    {UNREAL_JOB_JSON_SCAN_DATA, "jsonScanData", 0},
    {UNREAL_JOB_USE_CUSTOM_FRAMES, "useCustomFrames", 0},
    {UNREAL_JOB_USE_CUSTOM_RANGE, "useCustomRange", 0},
};
const HLV_CONTAINER_LAYOUT kUnrealJob = {"UNREAL_ENGINE JOB", 11, kUnrealJobFields, std::size(kUnrealJobFields)};

// jsonScanData, useCustomFrames and useCustomRange have no row.
constexpr auto kUnrealEngineOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 8>{{
    {CLOUD_RENDER_OPTION_APP, UNREAL_JOB_LEVEL, 0, "--useGpu --gpuPerSlice 1 --level $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, UNREAL_JOB_LEVEL_SEQUENCE, 0, "--levelSequence $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, UNREAL_JOB_NUM_ZERO_DIGITS, 0, "--numberOfDigits $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, UNREAL_JOB_FRAME_RATE, 0, "--frameRate $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, UNREAL_JOB_IMAGE_WIDTH, 0, "--imageWidth $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, UNREAL_JOB_IMAGE_HEIGHT, 0, "--imageHeight $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, UNREAL_JOB_IMAGE_PREFIX, 0, "--imagePrefix $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, UNREAL_JOB_IMAGE_FORMAT, 0, "--imageFormat $(VALUE)"},
}});
static_assert(kUnrealEngineOptions.size() == 47);

const char kImageFormats[] = "exr,png,bmp,jpg";
const CLOUD_APP_OPTION_LIST kUnrealEngineChoices[] = {{55, 0, kImageFormats}};

}  // namespace

HLV_CONTAINER* zqvCloudUnrealEngineJobCreate() { return hlvContainerCreateLayout(&kUnrealJob); }

const char* zqvCloudUnrealEngineRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kUnrealEngineOptions.data(), kUnrealEngineOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudUnrealEngineOptionList(int key) {
  return zqvCloudAppTableFind(key, kUnrealEngineChoices, std::size(kUnrealEngineChoices));
}
