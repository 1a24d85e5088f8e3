#include "cloudapi/apps/morwe_ver.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

const HLV_CONTAINER_FIELD kZqvJobFields[] = {
    {ZQV_JOB_PROCESSING_TIME, "processingTime", 0},
    {ZQV_JOB_MAX_PROCESSING_TIME, "maxProcessingTime", 0},
    {ZQV_JOB_SAMPLE_SIZE, "sampleSize", 0},
    {ZQV_JOB_RANDOM_EXIT_CODE, "randomExitCode", 0},
    {ZQV_JOB_TAKE_LIST, "takeList", 0},
    {ZQV_JOB_IMAGE_PREFIX, "imagePrefix", 0},
};
const HLV_CONTAINER_LAYOUT kZqvJob = {"ZQV JOB", 6, kZqvJobFields, std::size(kZqvJobFields)};

// takeList has no row.
constexpr auto kMorweVerOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 5>{{
    {CLOUD_RENDER_OPTION_APP, ZQV_JOB_PROCESSING_TIME, 0, "--procTime $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, ZQV_JOB_MAX_PROCESSING_TIME, 0, "--procMax $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, ZQV_JOB_SAMPLE_SIZE, 0, "--sampleSize $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, ZQV_JOB_RANDOM_EXIT_CODE, 0, "--randomExitCode $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, ZQV_JOB_IMAGE_PREFIX, 0, "--imagePrefix $(VALUE)"},
}});
static_assert(kMorweVerOptions.size() == 44);

}  // namespace

HLV_CONTAINER* zqvCloudMorweVerJobCreate() { return hlvContainerCreateLayout(&kZqvJob); }

const char* zqvCloudMorweVerRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kMorweVerOptions.data(), kMorweVerOptions.size(), store);
}
