#include "cloudapi/apps/redshift.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

const HLV_CONTAINER_FIELD kRedshiftJobFields[] = {
    {REDSHIFT_JOB_NONE, "None", 0},          {REDSHIFT_JOB_IMAGE_FORMAT, "imageFormat", 2},
    {REDSHIFT_JOB_IMAGE_WIDTH, "imageWidth", 0}, {REDSHIFT_JOB_IMAGE_HEIGHT, "imageHeight", 0},
    {REDSHIFT_JOB_AUTO_DETECT, "autoDetect", 0},
};
const HLV_CONTAINER_LAYOUT kRedshiftJob = {"REDSHIFT JOB", 5, kRedshiftJobFields, std::size(kRedshiftJobFields)};

// The scene row names the bare project folder whenever the job has a scene
// ("None"), after the common scene row; the literal slice size follows the
// common one.
constexpr auto kRedshiftOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 5>{{
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_SCENE_FILE, 0, "--sceneFile \"$ZQV(WIP_PROJECT_DIR)\""},
    {CLOUD_RENDER_OPTION_APP, REDSHIFT_JOB_IMAGE_FORMAT, 0, "--imageFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, REDSHIFT_JOB_IMAGE_WIDTH, 0, "--imageWidth $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, REDSHIFT_JOB_IMAGE_HEIGHT, 0, "--imageHeight $(VALUE)"},
    {CLOUD_RENDER_OPTION_LITERAL, 0, 0, "--framePerSlice 1"},
}});
static_assert(kRedshiftOptions.size() == 44);

const char kImageFormats[] = "exr,jpg,png,tga,tif";
const CLOUD_APP_OPTION_LIST kRedshiftChoices[] = {{55, 0, kImageFormats}};

}  // namespace

HLV_CONTAINER* zqvCloudRedshiftJobCreate() { return hlvContainerCreateLayout(&kRedshiftJob); }

const char* zqvCloudRedshiftRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kRedshiftOptions.data(), kRedshiftOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudRedshiftOptionList(int key) {
  return zqvCloudAppTableFind(key, kRedshiftChoices, std::size(kRedshiftChoices));
}
