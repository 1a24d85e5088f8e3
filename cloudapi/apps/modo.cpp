#include "cloudapi/apps/modo.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/anonymous_record.h"
#include "cloudapi/apps/common_options.h"
#include "cloudapi/apps/image_sizes.h"

namespace {

constexpr auto kModoJobFields = zqvCloudAnonymousFields<16>();
const HLV_CONTAINER_LAYOUT kModoJob = zqvCloudAnonymousLayout(kModoJobFields);

// The prefix row keeps the mask macro inside its quotes for a tile job,
// with three blanks before the tile prefix.
constexpr auto kModoOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 16>{{
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_IMAGE_PREFIX, 0,
     "--imagePrefix \"$(VALUE)$(REG_MASK)\"   --tileImagePrefix $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_IMAGE_FORMAT, 0, "--imageFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_IMAGE_SIZE, 0, "--imageSize $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_CAMERA, 0, "--camera $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_RENDER_PASSES, 0, "--renderPass $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_RENDER_OUTPUTS, 0, "--renderSelected $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_IMAGE_WIDTH, 0, "--imageWidth $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_IMAGE_HEIGHT, 0, "--imageHeight $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_TILE_REQUEST, 0,
     "--tileRequest --tileImageFmtIdx 1  --tileMode grid  --tileRegions all --tileRemove"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_TILE_RENDERER, 0, "--tileRenderer $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_TILE_ROWS, 0, "--tileRows $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_TILE_COLS, 0, "--tileCols $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_TILE_AUTO, 0, "--tileAuto $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_TURNTABLE_TYPE, 0, "--turnTableType $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_TURNTABLE_FRAMES, 0, "--turnTableFrames $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, MODO_JOB_TURNTABLE_FPS, 0, "--turnTableFPS $(VALUE)"},
}});
static_assert(kModoOptions.size() == 55);

// The trailing comma makes no item: 26 formats.
const char kImageFormats[] =
    "png,bmp,exr,exr16,exr32,exrTiled_16,exrTiled_32,exrLayer,exrLayer_32,flx,gif,hdr,jpg,jp2,jp216,jp216loss,"
    "LayeredPSD,multiPng,multiPng16,png16,psd,sgi,tga,tif,tif16,tif16Big,";
const CLOUD_APP_OPTION_LIST kModoChoices[] = {{55, 0, kImageFormats}, {58, 2, kZqvCloudImageSizes}};

}  // namespace

HLV_CONTAINER* zqvCloudModoJobCreate() { return hlvContainerCreateLayout(&kModoJob); }

const char* zqvCloudModoRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kModoOptions.data(), kModoOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudModoOptionList(int key) {
  return zqvCloudAppTableFind(key, kModoChoices, std::size(kModoChoices));
}
