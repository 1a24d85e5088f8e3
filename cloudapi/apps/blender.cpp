/*
 * Holds what is particular to a Blender job as constant data, while shared code does the work. The
 * record layout and the option rows meet through the object ids: a string stored under an id is
 * picked up by the row naming that id. The choice lists stand apart from both and supply the
 * values a user can pick. No function here keeps state between calls.
 */
#include "cloudapi/apps/blender.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

// The option rows find their strings by id, not by position, so the two orders may differ:
// gpuPerSlice is last here but sixth among the rows.
const HLV_CONTAINER_FIELD kBlenderJobFields[] = {
    {BLENDER_JOB_IMAGE_PREFIX, "imagePrefix", 2},   {BLENDER_JOB_IMAGE_FORMAT, "imageFormat", 0},
    {BLENDER_JOB_RENDER_ENGINE, "renderEngine", 0}, {BLENDER_JOB_IS_BAKE_JOB, "isBakeJob", 8},
    {BLENDER_JOB_USE_GPU, "useGpu", 8},             {BLENDER_JOB_IMAGE_WIDTH, "imageWidth", 0},
    {BLENDER_JOB_IMAGE_HEIGHT, "imageHeight", 0},   {BLENDER_JOB_TILE_SUBMIT, "tileSubmit", 8},
    {BLENDER_JOB_TILE_RENDERER, "tileRenderer", 0}, {BLENDER_JOB_TILE_ROWS, "tileRows", 0},
    {BLENDER_JOB_TILE_COLS, "tileCols", 0},         {BLENDER_JOB_TILE_AUTO, "tileAuto", 0},
    {BLENDER_JOB_GPU_RENDERER, "GPURenderer", 0},   {BLENDER_JOB_CPU_RENDERER, "CPURenderer", 0},
    {BLENDER_JOB_GPU_PER_SLICE, "gpuPerSlice", 0},
};
// Ties the field array to the slot count 15 written out in the layout below; a field added to only
// one of them stops the build.
static_assert(std::size(kBlenderJobFields) == 15);
const HLV_CONTAINER_LAYOUT kBlenderJob = {"BLENDER JOB", 15, kBlenderJobFields, std::size(kBlenderJobFields)};

// The mask macro stays only in a tile job's line (the tile request row).
constexpr auto kBlenderOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 15>{{
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_IMAGE_PREFIX, 0,
     "--imagePrefix \"$(VALUE)$(REG_MASK)\"   --tileImagePrefix $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_IMAGE_FORMAT, 0, "--imageFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_RENDER_ENGINE, 0, "--renderEngine $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_IS_BAKE_JOB, 0, "--singleSlice"},
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_USE_GPU, 0, "--useGpu"},
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_GPU_PER_SLICE, 0, "--gpuPerSlice $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_IMAGE_WIDTH, 0, "--imageWidth $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_IMAGE_HEIGHT, 0, "--imageHeight $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_TILE_SUBMIT, 0,
     "--tileRequest --tileImageFmtIdx 1  --tileMode grid  --tileRegions all --tileRemove"},
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_TILE_RENDERER, 0, "--tileRenderer $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_TILE_ROWS, 0, "--tileRows $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_TILE_COLS, 0, "--tileCols $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_TILE_AUTO, 0, "--tileAuto $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_GPU_RENDERER, 0, "--gpuRenderer $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, BLENDER_JOB_CPU_RENDERER, 0, "--cpuRenderer $(VALUE)"},
}});
// The 15 rows above and the 39 shared ones; every string of the record has its own row.
static_assert(kBlenderOptions.size() == 54);

const char kImageFormats[] =
    "BMP,IRIS,IRIZ,PNG,JPEG,JPEG2000,JP2,TGA,RAWTGA,CINEON,DPX,OPEN_EXR_MULTILAYER,OPEN_EXR,HDR,TIFF";
const char kRenderEngines[] = "BLENDER_EEVEE,CYCLES,PRORENDER";
// CYCLES is also a render engine above, so the name alone does not tell which list a value came
// from.
const char kGpuRenderers[] = "Redshift,ProRender,CYCLES,octane,eevee";
// The keys 0, 1 and 7 are not positions in this array: the GPU renderers are its third row but
// answer to key 7. A new list needs a key of its own.
const CLOUD_APP_OPTION_LIST kBlenderChoices[] = {
    {55, 0, kImageFormats}, {53, 1, kRenderEngines}, {143, 7, kGpuRenderers}};

}  // namespace

HLV_CONTAINER* zqvCloudBlenderJobCreate() { return hlvContainerCreateLayout(&kBlenderJob); }

const char* zqvCloudBlenderRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kBlenderOptions.data(), kBlenderOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudBlenderOptionList(int key) {
  return zqvCloudAppTableFind(key, kBlenderChoices, std::size(kBlenderChoices));
}
