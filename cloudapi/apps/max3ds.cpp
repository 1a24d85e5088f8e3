#include "cloudapi/apps/max3ds.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"
#include "cloudapi/apps/image_sizes.h"

namespace {

const HLV_CONTAINER_FIELD kMaxJobFields[] = {
    {MAX3DS_JOB_IMAGE_PREFIX, "imagePrefix", 0x2},
    {MAX3DS_JOB_IMAGE_FORMAT, "imageFormat", 0x2},
    {MAX3DS_JOB_IMAGE_SIZE, "imageSize", 0},
    {MAX3DS_JOB_CAMERA, "camera", 0},
    {MAX3DS_JOB_GAMMA_CORRECTION, "gamaCorrection", 0},
    {MAX3DS_JOB_CONTINUE_ON_ERROR, "continueOnError", 0},
    {MAX3DS_JOB_WORKING_PATH, "workingPath", 0},
    {MAX3DS_JOB_VERBOSE_LEVEL, "verboseLevel", 0},
    {MAX3DS_JOB_IMAGE_WIDTH, "imageWidth", 0},
    {MAX3DS_JOB_IMAGE_HEIGHT, "imageHeight", 0},
    {MAX3DS_JOB_TILE_SUBMIT, "tileSubmit", 0x8},
    {MAX3DS_JOB_TILE_RENDERER, "tileRenderer", 0},
    {MAX3DS_JOB_TILE_ROWS, "tileRows", 0},
    {MAX3DS_JOB_TILE_AUTO, "tileCols", 0},
    {MAX3DS_JOB_MAXWELL, "tileAuto", 0},
    {MAX3DS_JOB_USE_GPU, "useGPU", 0},
    {MAX3DS_JOB_GPU_RENDERER, "gpuRenderer", 0},
    {MAX3DS_JOB_GPU_PER_SLICE, "gpuPerSlice", 0},
    {MAX3DS_JOB_TAKE_LIST, "takeList", 0},
};
const HLV_CONTAINER_LAYOUT kMaxJob = {"3DSMAX JOB", 19, kMaxJobFields, std::size(kMaxJobFields)};
static_assert(std::size(kMaxJobFields) == 19);

constexpr auto kMaxOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 18>{{
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_IMAGE_PREFIX, 0, "--imagePrefix $(VALUE) --tileImagePrefix $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_IMAGE_FORMAT, 0, "--imageFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_IMAGE_SIZE, 0, "--imageSize $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_CAMERA, 0, "--cameraToUse $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_GAMMA_CORRECTION, 0, "--gammaCorrection 1"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_CONTINUE_ON_ERROR, 0, "--continueOnError"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_WORKING_PATH, 0, "--workPath \"$ZQV(WIP_PROJECT_DIR)$(VALUE)\""},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_VERBOSE_LEVEL, 0, "--verboseLevel $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_IMAGE_WIDTH, 0, "--imageWidth $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_IMAGE_HEIGHT, 0, "--imageHeight $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_TILE_SUBMIT, 0,
     "--tileRequest --tileCols 1  --tileImageFmtIdx 1  --tileMode grid  --tileRegions all --tileRemove"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_TILE_RENDERER, 0, "--tileRenderer $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_TILE_ROWS, 0, "--tileRows $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_TILE_AUTO, 0, "--tileAuto $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_MAXWELL, 0, "--preRenderScript $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_USE_GPU, 0, "--useGpu"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_GPU_RENDERER, 0, "--gpuRenderer $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAX3DS_JOB_GPU_PER_SLICE, 0, "--gpuPerSlice $(VALUE)"},
}});
static_assert(kMaxOptions.size() == 57);

const char kImageFormats[] =
    "PNG Image File,BMP Image File,Kodak Cineon,Radiance Image File (HDR),Radiance Image File (PIC),JPEG File,"
    "OpenEXR Image File,SGI's Image File Format (RGB),SGI's Image File Format (SGI),RLA Image File,RPF Image File,"
    "Targa Image File,TIFF Image File,DDS Image File,V-Ray Image File,Corona EXR File,Corona JPEG File";
const CLOUD_APP_OPTION_LIST kMaxChoices[] = {{55, 0, kImageFormats}, {58, 2, kZqvCloudImageSizes}};

}  // namespace

HLV_CONTAINER* zqvCloud3DSMAXJobCreate() { return hlvContainerCreateLayout(&kMaxJob); }

const char* zqvCloud3DSMAXRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kMaxOptions.data(), kMaxOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloud3DSMAXOptionList(int key) {
  return zqvCloudAppTableFind(key, kMaxChoices, std::size(kMaxChoices));
}
