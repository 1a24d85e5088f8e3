#include "cloudapi/apps/vue.h"

#include <array>

#include "cloudapi/apps/anonymous_record.h"
#include "cloudapi/apps/common_options.h"

namespace {

constexpr auto kVueJobFields = zqvCloudAnonymousFields<2>();
const HLV_CONTAINER_LAYOUT kVueJob = zqvCloudAnonymousLayout(kVueJobFields);

constexpr auto kVueOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 2>{{
    {CLOUD_RENDER_OPTION_APP, VUE_JOB_IMAGE_WIDTH, 0, "--imageWidth $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, VUE_JOB_IMAGE_HEIGHT, 0, "--imageHeight $(VALUE)"},
}});
static_assert(kVueOptions.size() == 41);

}  // namespace

HLV_CONTAINER* zqvCloudVueJobCreate() { return hlvContainerCreateLayout(&kVueJob); }

const char* zqvCloudVueRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kVueOptions.data(), kVueOptions.size(), store);
}
