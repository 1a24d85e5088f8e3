#include "cloudapi/apps/terragen.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

constexpr uint32_t kTerragenObjects = 7;

constexpr auto kTerragenOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 7>{{
    {CLOUD_RENDER_OPTION_APP, TERRAGEN_JOB_RENDER_PROFILE, 0, "--renderProfile $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, TERRAGEN_JOB_OUT_FILENAME, 0, "--outFilename $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, TERRAGEN_JOB_OUT_FORMAT, 0, "--outFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, TERRAGEN_JOB_OUT_NUM_DIGITS, 0, "--outNumDigits $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, TERRAGEN_JOB_IMAGE_WIDTH, 0, "--imageWidth $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, TERRAGEN_JOB_IMAGE_HEIGHT, 0, "--imageHeight $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, TERRAGEN_JOB_OUT_EX_FRAMES, 0, "--outExFrames $(VALUE)"},
}});
static_assert(kTerragenOptions.size() == 46);

const char kImageFormats[] = "bmp,rgb,sgi,exr,tif,tiff";
const CLOUD_APP_OPTION_LIST kTerragenChoices[] = {{55, 0, kImageFormats}};

}  // namespace

HLV_CONTAINER* zqvCloudTerragenJobCreate() {
  HLV_CONTAINER* options = hlvContainerCreate(kTerragenObjects);
  if (!options) return nullptr;
  for (uint32_t index = 0; index < kTerragenObjects; ++index)
    hlvContainerDeclare(options, TERRAGEN_JOB_RENDER_PROFILE + index);
  return options;
}

const char* zqvCloudTerragenRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kTerragenOptions.data(), kTerragenOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudTerragenOptionList(int key) {
  return zqvCloudAppTableFind(key, kTerragenChoices, std::size(kTerragenChoices));
}
