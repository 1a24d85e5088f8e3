#include "cloudapi/apps/lightwave.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/anonymous_record.h"
#include "cloudapi/apps/common_options.h"

namespace {

constexpr auto kLightwaveJobFields = zqvCloudAnonymousFields<6>();
const HLV_CONTAINER_LAYOUT kLightwaveJob = zqvCloudAnonymousLayout(kLightwaveJobFields);

// The content folder row reads the job's project folder and carries only
// the farm's marker for it.
constexpr auto kLightwaveOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 7>{{
    {CLOUD_RENDER_OPTION_APP, LIGHTWAVE_JOB_IMAGE_PREFIX, 0, "--imagePrefix $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, LIGHTWAVE_JOB_IMAGE_FORMAT, 0, "--imageFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, LIGHTWAVE_JOB_IMAGE_SIZE, 0, "--imageSize $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, LIGHTWAVE_JOB_CAMERA, 0, "--camera $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, LIGHTWAVE_JOB_CONFIG_FOLDER, 0, "--configFolder $(VALUE)"},
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_USER_PROJECT_FOLDER, 0, "--contentFolder \"$ZQV(WIP_PROJECT_DIR)\""},
    {CLOUD_RENDER_OPTION_APP, LIGHTWAVE_JOB_USE_GPU, 0, "--useGpu"},
}});
static_assert(kLightwaveOptions.size() == 46);

const char kImageFormats[] =
    "<default>,LW_Alias(.als),LW_BMP24(.bmp),LW_BMP32(.bmp),LW_Cineon(.cin),LW_JPEG(.jpg),DeluxeRLA(.rla),"
    "LW_OpenEXR_RGBAFP(.exr),LW_OpenEXR_RGBAHALF(.exr),LW_OpenEXR_RGBFP(.exr),LW_OpenEXR_RGBHALF(.exr),"
    "LW_PCX(.pcx),LW_PICT24(.pct),LW_PICT32(.pct),LW_PNG24(.png),LW_PNG32(.png),LW_PShop24(.psd),"
    "LW_PShop32(.psd),LW_RLA24(.rla),LW_RLA32(.rla),LW_Radiance(.hdr),LW_SGI24(.rgb),LW_SGI32(.rgb),"
    "LW_SGI48(.rgb),LW_SGI64(.rgb),SGI 48-bit(.rgb),SGI 640bit(.rgb),LW_SUN24(.ras),LW_SUN32(.ras),"
    "LW_TGA24(.tga),LW_TGA32(.tga),LW_TIFF24(.tif),LW_TIFF24FP(.tif),LW_TIFF32(.tif),LW_TIFF32FP(.tif),"
    "LW_TiffLogLuv(.tif),LW_VPB(.vpb),LW_YUV(.yuv),Flexible format (.flx),Flexible format Legacy (.flx),"
    "IFF ILBM Format (.iff),IFF32 ILBMFormat (.iff),LW_TGA_SRC (.tga)";
const char kImageSizes[] =
    "<default>,CGA (320 x 200),VGA (640 x 480),SVGA (800 x 600),XGA (1024 x 768),SXGA (1280 x 1024),"
    "D1 NTSC (720 x 486),D1 NTSC Widescreen (720 x 486),D1 Widescreen PVR PROXY (720 x 366),"
    "D2 NTSC (752 x 480),D1 PAL (720 x 576),D1 PAL Widescreen (720 x 576),D1 PAL Widescreen (1024 x 576),"
    "D2 PAL (752 x 576),HDTV (1280 x 720),HDTV (1920 x 1080),35mm Full Screen 3K (3072 x 2304),"
    "35mm Full Screen 4K (4096 x 3072),35mm Full Screen 4K Cineon (4096 x 3112),"
    "35mm Full Screen Super 1.85 3K (3072 x 1660),35mm Full Screen Super 1.85 4K (4096 x 2216),"
    "35mm Full Screen Super 1.85 4K Cineon (4096 x 2244),35mm Full Screen 70mm 2.2:1 AR 3K (3072 x 1400),"
    "35mm Full Screen 70mm 2.2:1 AR 4K (4096 x 1864),35mm Full Screen 70mm 2.2:1 AR 4K Cineon (4096 x 1888),"
    "35mm Full Screen Super 35 3K (3072 x 1284),35mm Full Screen Super 35 4K (4096 x 1708),"
    "35mm Full Screen Super 35 4K Cineon (4096 x 1732),35mm Academy 3K (3072 x 2240),"
    "35mm Academy 4K (4096 x 2988),35mm Academy 4K Cineon (3656 x 2664),35mm Academy 1.66 3K (3072 x 1848),"
    "35mm Academy 1.66 4K (4096 x 2464),35mm Academy 1.66 4K Cineon (3656 x 2200),"
    "35mm Academy 1.78 3K (3072 x 1724),35mm Academy 1.78 4K (4096 x 2300),"
    "35mm Academy 1.78 4K Cineon (3656 x 2052),35mm Academy 1.85 3K (3072 x 1660),"
    "35mm Academy 1.85 4K (4096 x 2212),35mm Academy 1.85 4K Cineon (3656 x 1976),"
    "35mm PanaVision 3K (3072 x 2604),35mm PanaVision 4K (4096 x 3472),35mm VistaVision 3K (3072 x 2052),"
    "35mm VistaVision 4K (4096 x 2732),35mm VistaVision 4K Cineon (6144 x 4096),65mm 5 PERF 3K (3072 x 1348),"
    "65mm 5 PERF 4K (4096 x 1796),65mm 8 PERF 3K (3072 x 2200),65mm 8 PERF 4K (4096 x 2936),"
    "65mm 15 PERF 3K (3072 x 2296),65mm 15 PERF 4K (4096 x 3060)";
const CLOUD_APP_OPTION_LIST kLightwaveChoices[] = {{55, 0, kImageFormats}, {58, 2, kImageSizes}};

}  // namespace

HLV_CONTAINER* zqvCloudLightwaveJobCreate() { return hlvContainerCreateLayout(&kLightwaveJob); }

const char* zqvCloudLightwaveRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kLightwaveOptions.data(), kLightwaveOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudLightwaveOptionList(int key) {
  return zqvCloudAppTableFind(key, kLightwaveChoices, std::size(kLightwaveChoices));
}
