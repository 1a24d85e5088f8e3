#include "cloudapi/apps/keyshot.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

// The farm knows the sample limit as "maxSampleRenderng".
const HLV_CONTAINER_FIELD kKeyShotJobFields[] = {
    {KEYSHOT_JOB_RENDER_MODE, "renderMode", 0},
    {KEYSHOT_JOB_PIXEL_BLUR, "pixelBlur", 0},
    {KEYSHOT_JOB_RAY_BOUNCES, "rayBounces", 0},
    {KEYSHOT_JOB_GLOBAL_ILLUMINATION, "globalIllumination", 0},
    {KEYSHOT_JOB_MAX_SAMPLES, "maxSampleRenderng", 0},
    {KEYSHOT_JOB_MAX_TIME, "maxTimeRenderingMins", 0},
    {KEYSHOT_JOB_IMAGE_PREFIX, "imagePrefix", 0},
    {KEYSHOT_JOB_IMAGE_FORMAT, "imageFormat", 0},
    {KEYSHOT_JOB_IMAGE_WIDTH, "imageWidth", 0},
    {KEYSHOT_JOB_IMAGE_HEIGHT, "imageHeight", 0},
    {KEYSHOT_JOB_USE_GPU, "useGpu", 0},
    {KEYSHOT_JOB_ANTI_ALIASING, "antiAliasing", 0},
    {KEYSHOT_JOB_DOF_QUALITY, "dofQuality", 0},
    {KEYSHOT_JOB_SHADOW_QUALITY, "shadowQuality", 0},
    {KEYSHOT_JOB_CAUSTICS_QUALITY, "causticsQuality", 0},
    {KEYSHOT_JOB_SHARP_SHADOWS, "sharpShadows", 0},
    {KEYSHOT_JOB_SHARPER_TEXTURES, "sharperTextureFiltering", 0},
    {KEYSHOT_JOB_GLOBAL_ILLUMINATION_CACHE, "globalIlluminationCache", 0},
};
static_assert(std::size(kKeyShotJobFields) == 18);
const HLV_CONTAINER_LAYOUT kKeyShotJob = {"KEYSHOT JOB", 18, kKeyShotJobFields, std::size(kKeyShotJobFields)};

// Width and height go before prefix and format.
constexpr auto kKeyShotOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 18>{{
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_RENDER_MODE, 0, "--renderMode $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_PIXEL_BLUR, 0, "--pixelBlur $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_RAY_BOUNCES, 0, "--rayBounces $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_GLOBAL_ILLUMINATION, 0, "--globalIllum $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_MAX_SAMPLES, 0, "--maxSampleRenderng $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_MAX_TIME, 0, "--maxTimeRenderingMins $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_IMAGE_WIDTH, 0, "--imageWidth $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_IMAGE_HEIGHT, 0, "--imageHeight $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_IMAGE_PREFIX, 0, "--imagePrefix $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_IMAGE_FORMAT, 0, "--imageFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_USE_GPU, 0, "--useGpu --gpuPerSlice 0"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_ANTI_ALIASING, 0, "--antiAliasing $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_DOF_QUALITY, 0, "--dofQuality $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_SHADOW_QUALITY, 0, "--shadowQuality $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_CAUSTICS_QUALITY, 0, "--causticsQuality $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_SHARP_SHADOWS, 0, "--sharpShadows"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_SHARPER_TEXTURES, 0, "--sharperTextureFiltering"},
    {CLOUD_RENDER_OPTION_APP, KEYSHOT_JOB_GLOBAL_ILLUMINATION_CACHE, 0, "--globalIlluminationCache"},
}});
static_assert(kKeyShotOptions.size() == 57);

const char kImageFormats[] = "png,bmp,exr,jpg,tga,tif";
const CLOUD_APP_OPTION_LIST kKeyShotChoices[] = {{55, 0, kImageFormats}};

}  // namespace

HLV_CONTAINER* zqvCloudKeyShotJobCreate() { return hlvContainerCreateLayout(&kKeyShotJob); }

const char* zqvCloudKeyShotRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kKeyShotOptions.data(), kKeyShotOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudKeyShotOptionList(int key) {
  return zqvCloudAppTableFind(key, kKeyShotChoices, std::size(kKeyShotChoices));
}
