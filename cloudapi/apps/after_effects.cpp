/*
 * Describes an After Effects job as two constant tables, one for the strings of its options record
 * and one for the command-line text each string produces. A caller creates the empty record, fills
 * it and hangs it on the job as TemplateOptions; only then can the shared builder turn the job
 * into a line.
 */
#include "cloudapi/apps/after_effects.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

const HLV_CONTAINER_FIELD kAeJobFields[] = {
    {AE_JOB_OUTPUT_FILENAME, "outputFilename", 2}, {AE_JOB_COMP_NAME, "compName", 2},
    {AE_JOB_RENDER_QUEUE_INDEX, "renderQueueIndex", 0}, {AE_JOB_OSX_USERNAME, "osxUsername", 0},
    {AE_JOB_RS_TEMPLATE, "rsTemplate", 2}, {AE_JOB_OM_TEMPLATE, "omTemplate", 2},
    {AE_JOB_VIDEO_FILE_GEN, "videoFileGen", 0},
};
// The layout points at the field array instead of holding it, so both have static lifetime. The 7
// is the slot count, one per field.
const HLV_CONTAINER_LAYOUT kAeJob = {"AE JOB", 7, kAeJobFields, std::size(kAeJobFields)};

// Every line ends with the two literals; the memory value is the two
// numbers in double quotes.
constexpr auto kAeOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 9>{{
    {CLOUD_RENDER_OPTION_APP, AE_JOB_OUTPUT_FILENAME, 0, "--videoFilename $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, AE_JOB_VIDEO_FILE_GEN, 0, "--videoExport"},
    {CLOUD_RENDER_OPTION_APP, AE_JOB_COMP_NAME, 0, "--compName $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, AE_JOB_RENDER_QUEUE_INDEX, 0, "--renderIndex $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, AE_JOB_OSX_USERNAME, 0, "--osxUserAccount $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, AE_JOB_RS_TEMPLATE, 0, "--renderTemplate $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, AE_JOB_OM_TEMPLATE, 0, "--outputTemplate $(VALUE)"},
    {CLOUD_RENDER_OPTION_LITERAL, 0, 0, "--contMissing"},
    {CLOUD_RENDER_OPTION_LITERAL, 0, 0, "--memUsage \"60 100\""},
}});
// Nine rows come from here and 39 from the shared table. A new row stops the build until this
// figure is raised.
static_assert(kAeOptions.size() == 48);

}  // namespace

HLV_CONTAINER* zqvCloudAEJobCreate() { return hlvContainerCreateLayout(&kAeJob); }

const char* zqvCloudAERenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kAeOptions.data(), kAeOptions.size(), store);
}
