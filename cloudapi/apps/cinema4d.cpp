/*
 * Builds the options record and the submit line of a Cinema 4D job from constant tables, and looks
 * up its choice lists by key. The caller stores the strings under their ids in a new record and
 * attaches it to the job; the rows then turn them into options. Some rows print the stored value,
 * others only use it as a switch for fixed text.
 */
#include "cloudapi/apps/cinema4d.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

const HLV_CONTAINER_FIELD kC4DJobFields[] = {
    {C4D_JOB_IMAGE_PREFIX, "imagePrefix", 2}, {C4D_JOB_IMAGE_FORMAT, "imageFormat", 2},
    {C4D_JOB_MULTI_PASS, "multiPass", 8},     {C4D_JOB_USE_GPU, "useGPU", 8},
    {C4D_JOB_GPU_RENDERER, "gpuRenderer", 0}, {C4D_JOB_TAKE, "take", 0},
    {C4D_JOB_CPU_RENDERER, "cpuRenderer", 0}, {C4D_JOB_GPU_PER_SLICE, "gpuPerSlice", 0},
    {C4D_JOB_IMAGE_WIDTH, "imageWidth", 0},   {C4D_JOB_IMAGE_HEIGHT, "imageHeight", 0},
    {C4D_JOB_TILE_SUBMIT, "tileSubmit", 8},   {C4D_JOB_TILE_ROWS, "tileRows", 0},
    {C4D_JOB_TILE_COLS, "tileCols", 0},       {C4D_JOB_TILE_AUTO, "tileAuto", 0},
    {C4D_JOB_TAKE_LIST, "takeList", 0},       {C4D_JOB_IGNORE_OPTIONS, "ignoreOptions", 0},
};
const HLV_CONTAINER_LAYOUT kC4DJob = {"C4D JOB", 16, kC4DJobFields, std::size(kC4DJobFields)};
// Keeps the field array in step with the slot count 16 in the layout above.
static_assert(std::size(kC4DJobFields) == 16);

// These 15 rows serve 16 strings, since none of them reads takeList. The useGPU row brings its own
// renderer and GPU count and stands ahead of the rows that carry the job's gpuRenderer and
// gpuPerSlice. The tile row names cinema4d as its renderer, so the record needs no string for it.
constexpr auto kC4DOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 15>{{
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_IMAGE_PREFIX, 0, "--imagePrefix $(VALUE)  --tileImagePrefix $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_IMAGE_FORMAT, 0, "--outputFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_MULTI_PASS, 0, "--multiPass $ZQV(WIP_MULTIPASS_DIR)"},
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_IGNORE_OPTIONS, 0, "--ignoreOptions $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_USE_GPU, 0, "--useGpu --gpuRenderer redshift --gpuPerSlice 0"},
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_GPU_RENDERER, 0, "--gpuRenderer $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_CPU_RENDERER, 0, "--cpuRenderer $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_TAKE, 0, "--take \"$(VALUE)\""},
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_GPU_PER_SLICE, 0, "--gpuPerSlice $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_IMAGE_WIDTH, 0, "--imageWidth $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_IMAGE_HEIGHT, 0, "--imageHeight $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_TILE_SUBMIT, 0,
     "--tileRequest --tileImageFmtIdx 1  --tileMode grid  --tileRegions all --tileRemove --tileRenderer cinema4d"},
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_TILE_ROWS, 0, "--tileRows $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_TILE_COLS, 0, "--tileCols $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, C4D_JOB_TILE_AUTO, 0, "--tileAuto $(VALUE)"},
}});
// The 15 rows above plus the 39 shared ones.
static_assert(kC4DOptions.size() == 54);

const char kImageFormats[] = "TIFF,EXR,TGA,BMP,DPX,DDS,IFF,JPG,HDR,IES,PICT,PNG,PSB,PSD,RLA,RPF,B3D";
const char kGpuRenderers[] = "Redshift,ProRender,Octane,Cycles4d,VRay";
const char kCpuRenderers[] = "VRay,C4D_Physical,C4D_Standard,Arnold,Maxwell,Furryball,Corona,Thea";
// Keys 0, 7 and 8 select the lists, whatever their position here. VRay occurs under both 7 and 8,
// so a choice has to be stored in the string that matches its list, gpuRenderer or cpuRenderer.
const CLOUD_APP_OPTION_LIST kC4DChoices[] = {{55, 0, kImageFormats}, {143, 7, kGpuRenderers}, {154, 8, kCpuRenderers}};

}  // namespace

HLV_CONTAINER* zqvCloudC4DJobCreate() { return hlvContainerCreateLayout(&kC4DJob); }

const char* zqvCloudC4DRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kC4DOptions.data(), kC4DOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudC4DOptionList(int key) {
  return zqvCloudAppTableFind(key, kC4DChoices, std::size(kC4DChoices));
}
