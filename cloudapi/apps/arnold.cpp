/*
 * Holds the constant tables of an Arnold job and hands them to shared code: the layout creates its
 * options record, the option rows become the submit line, and the choice list offers the image
 * formats. The record must be filled and attached to the job before the line is built.
 */
#include "cloudapi/apps/arnold.h"

#include <array>
#include <iterator>

#include "cloudapi/apps/common_options.h"

namespace {

const HLV_CONTAINER_FIELD kArnoldJobFields[] = {
    {ARNOLD_JOB_PLUGIN_DIR, "pluginDir", 0},
    {ARNOLD_JOB_LOG_VERBOSITY, "logVerbosity", 0},
    {ARNOLD_JOB_IMAGE_FORMAT, "imageFormat", 2},
    {ARNOLD_JOB_SCENE_FILES, "SceneFiles", 0},
    {ARNOLD_JOB_IMAGE_FILENAME, "ImageFilename", 0},
};
// The 5 is the slot count and has to grow along with the field array.
const HLV_CONTAINER_LAYOUT kArnoldJob = {"ARNOLD JOB", 5, kArnoldJobFields, std::size(kArnoldJobFields)};

// The first row is a switch on the job's project folder: the farm's own
// project folder goes on the line, never the local one.
constexpr auto kArnoldOptions = zqvCloudAppOptionTable(std::array<CLOUD_RENDER_OPTION, 6>{{
    {CLOUD_RENDER_OPTION_JOB, CLOUD_JOB_USER_PROJECT_FOLDER, 0, "--kickDir \"$ZQV(WIP_PROJECT_DIR)\""},
    {CLOUD_RENDER_OPTION_APP, ARNOLD_JOB_PLUGIN_DIR, 0, "--pluginDir $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, ARNOLD_JOB_LOG_VERBOSITY, 0, "--logVerbosity $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, ARNOLD_JOB_IMAGE_FORMAT, 0, "--imageFormat $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, ARNOLD_JOB_SCENE_FILES, 0, "--sceneFile $(VALUE)"},
    {CLOUD_RENDER_OPTION_APP, ARNOLD_JOB_IMAGE_FILENAME, 0, "--imageFilename $(VALUE)"},
}});
// Six rows from here plus the 39 shared ones.
static_assert(kArnoldOptions.size() == 45);

const char kImageFormats[] = "exr,jpg,png,tif";
// The second number, 0, is the key callers ask for; the string holds all choices, separated by
// commas.
const CLOUD_APP_OPTION_LIST kArnoldChoices[] = {{55, 0, kImageFormats}};

}  // namespace

HLV_CONTAINER* zqvCloudArnoldJobCreate() { return hlvContainerCreateLayout(&kArnoldJob); }

const char* zqvCloudArnoldRenderCommand(HLV_CONTAINER* job, CStore* store) {
  return zqvCloudBuildSubmitCommand(job, kArnoldOptions.data(), kArnoldOptions.size(), store);
}

const CLOUD_APP_OPTION_LIST* zqvCloudArnoldOptionList(int key) {
  return zqvCloudAppTableFind(key, kArnoldChoices, std::size(kArnoldChoices));
}
