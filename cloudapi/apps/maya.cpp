#include "cloudapi/apps/maya.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

constexpr uint32_t kString = 0x2;  // declaration flag of the prefix and the format

const HLV_CONTAINER_FIELD kMayaJobFields[] = {
    {MAYA_JOB_RENDER_ENGINE, "renderEngine", 0},   {MAYA_JOB_IMAGE_PREFIX, "imagePrefix", kString},
    {MAYA_JOB_IMAGE_FORMAT, "imageFormat", kString}, {MAYA_JOB_IMAGE_WIDTH, "imageWidth", 0},
    {MAYA_JOB_IMAGE_HEIGHT, "imageHeight", 0},     {MAYA_JOB_CAMERA_NAME, "cameraName", 0},
    {MAYA_JOB_RENDER_LAYERS, "renderLayers", 0},   {MAYA_JOB_RENDER_PASSES, "renderPasses", 0},
    {MAYA_JOB_WORKING_DIR, "workingDir", 0},       {MAYA_JOB_FILENAME_FORMAT, "filenameFormat", 0},
    {MAYA_JOB_TILE_REQUEST, "tileRequest", 0},     {MAYA_JOB_TILE_RENDERER, "tileRenderer", 0},
    {MAYA_JOB_TILE_ROWS, "tileRows", 0},           {MAYA_JOB_TILE_COLS, "tileCols", 0},
    {MAYA_JOB_TILE_AUTO, "tileAuto", 0},           {MAYA_JOB_USE_GPU, "useGpu", 0},
    {MAYA_JOB_GPU_RENDERER, "gpuRenderer", 0},     {MAYA_JOB_GPU_PER_SLICE, "gpuPerSlice", 0},
    {MAYA_JOB_SCENE_NAME, "sceneName", 0},         {MAYA_JOB_IMAGE_PREFIX_ORIG, "imagePrefixOrig", 0},
};
const HLV_CONTAINER_LAYOUT kMayaJob = {"MAYA JOB", 20, kMayaJobFields, std::size(kMayaJobFields)};
static_assert(std::size(kMayaJobFields) == 20);

constexpr auto kMayaOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 19>{{
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_USER_PROJECT_FOLDER, 0, "--projectFolder \"$ZQV(WIP_PROJECT_DIR)\""},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_RENDER_ENGINE, 0, "--useRenderer $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_IMAGE_PREFIX, 0,
     "--imagePrefix \"$(VALUE)$(REG_MASK)\"  --tileImagePrefix $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_IMAGE_FORMAT, 0, "--imageFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_IMAGE_WIDTH, 0, "--imageWidth $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_IMAGE_HEIGHT, 0, "--imageHeight $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_CAMERA_NAME, 0, "--cameraName $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_RENDER_LAYERS, 0, "--renderLayers $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_RENDER_PASSES, 0, "--renderPasses $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_WORKING_DIR, 0, "--workDir \"$ZQV(WIP_PROJECT_DIR)\""},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_FILENAME_FORMAT, 0, "--imageFilenameFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_TILE_REQUEST, 0,
     "--tileRequest  --tileImageFmtIdx 1  --tileMode grid  --tileRegions all --tileRemove  --pixelBound "
     "\"$(REG_LEFT) $(REG_RIGHT) $(REG_BOTTOM) $(REG_TOP)\""},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_TILE_RENDERER, 0, "--tileRenderer $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_TILE_ROWS, 0, "--tileRows $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_TILE_COLS, 0, "--tileCols $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_TILE_AUTO, 0, "--tileAuto $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_USE_GPU, 0, "--useGpu"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_GPU_RENDERER, 0, "--gpuRenderer $(VALUE) --useRenderer $(VALUE_LOWERCASE)"},
    {CLOUD_RENDER_OPTION_APP, MAYA_JOB_GPU_PER_SLICE, 0, "--gpuPerSlice $(VALUE)"},
}});
static_assert(kMayaOptions.size() == 58);

const char kImageFormats[] = "sgi,alias,avi,bmp,cin,dds,exr,eps,gif,iff,iff16,jpeg,png,qlt,rla,si,tga,tif,tig,tim";
// "3delight" is listed twice, as the farm's list has it.
const char kRenderers[] =
    "3delightOSL,3delight,Software,MentalRay,Hardware,Renderman,Vector,V-Ray,interBatch,Iray,Arnold,Octane,"
    "Redshift,Maxwell,Turtle,Turtlebake,Prorender,3delight,Lightmap";
const char kFilenameFormats[] = "name,name.ext,name.#.ext,name.ext.#,name.#,name#.ext,,name_#.ext";
const CLOUD_APP_OPTION_LIST kMayaChoices[] = {{55, 0, kImageFormats}, {53, 1, kRenderers}, {82, 6, kFilenameFormats}};

}  // namespace

HLV_CONTAINER* zqvCloudMayaJobCreate() { return hlvContainerCreateLayout(&kMayaJob); }

const char* zqvCloudMayaRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kMayaOptions.data(), kMayaOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudMayaOptionList(int key) {
  return zqvCloudAppTableFind(key, kMayaChoices, std::size(kMayaChoices));
}
