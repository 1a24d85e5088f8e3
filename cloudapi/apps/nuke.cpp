#include "cloudapi/apps/nuke.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

const HLV_CONTAINER_FIELD kNukeJobFields[] = {{NUKE_JOB_WRITE_NODES, "writeNodes", 0}};
const HLV_CONTAINER_LAYOUT kNukeJob = {"NUKE JOB", 1, kNukeJobFields, std::size(kNukeJobFields)};

constexpr auto kNukeOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 1>{{
    {CLOUD_RENDER_OPTION_APP, NUKE_JOB_WRITE_NODES, 0, "--writeNodes $(VALUE)"},
}});
static_assert(kNukeOptions.size() == 40);

}  // namespace

HLV_CONTAINER* zqvCloudNukeJobCreate() { return hlvContainerCreateLayout(&kNukeJob); }

const char* zqvCloudNukeRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kNukeOptions.data(), kNukeOptions.size(), store);
}
