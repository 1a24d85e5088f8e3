#include "cloudapi/apps/daz3d.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

const HLV_CONTAINER_FIELD kDaz3dJobFields[] = {
    {DAZ3D_JOB_IMAGE_PREFIX, "imagePrefix", 0}, {DAZ3D_JOB_IMAGE_FORMAT, "imageFormat", 0},
    {DAZ3D_JOB_IMAGE_WIDTH, "imageWidth", 0},   {DAZ3D_JOB_IMAGE_HEIGHT, "imageHeight", 0},
    {DAZ3D_JOB_CAMERA, "camera", 0},
};
const HLV_CONTAINER_LAYOUT kDaz3dJob = {"DAZ3D JOB", 5, kDaz3dJobFields, std::size(kDaz3dJobFields)};

// Width and height go before prefix and format.
constexpr auto kDaz3dOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 5>{{
    {CLOUD_RENDER_OPTION_APP, DAZ3D_JOB_IMAGE_WIDTH, 0, "--imageWidth $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, DAZ3D_JOB_IMAGE_HEIGHT, 0, "--imageHeight $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, DAZ3D_JOB_IMAGE_PREFIX, 0, "--imagePrefix $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, DAZ3D_JOB_IMAGE_FORMAT, 0, "--imageFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, DAZ3D_JOB_CAMERA, 0, "--camera $(VALUE)"},
}});
static_assert(kDaz3dOptions.size() == 44);

const char kImageFormats[] = "png,bmp,exr,jpg,tga,tif";
const CLOUD_APP_OPTION_LIST kDaz3dChoices[] = {{55, 0, kImageFormats}};

}  // namespace

HLV_CONTAINER* zqvCloudDaz3dJobCreate() { return hlvContainerCreateLayout(&kDaz3dJob); }

const char* zqvCloudDaz3dRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kDaz3dOptions.data(), kDaz3dOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudDaz3dOptionList(int key) {
  return zqvCloudAppTableFind(key, kDaz3dChoices, std::size(kDaz3dChoices));
}
