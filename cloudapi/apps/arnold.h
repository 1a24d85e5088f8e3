// Job builder of the Arnold stand-alone renderer (application id 30): its
// options record "ARNOLD JOB" of five named strings, its render command
// over 45 option rows and its one choice list, the image formats (key 0).
// An Arnold job names its ".ass" files in its record (SceneFiles), never in
// the job's own SceneFile: the farm renders them from the project folder.
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

constexpr HLV_CONTAINER_OID ARNOLD_JOB_PLUGIN_DIR = 0x70000;      // custom shader folder
constexpr HLV_CONTAINER_OID ARNOLD_JOB_LOG_VERBOSITY = 0x70001;   // "0" to "6"
constexpr HLV_CONTAINER_OID ARNOLD_JOB_IMAGE_FORMAT = 0x70002;    // "exr", "jpg", "png", "tif"
constexpr HLV_CONTAINER_OID ARNOLD_JOB_SCENE_FILES = 0x70003;     // file names, comma separated
constexpr HLV_CONTAINER_OID ARNOLD_JOB_IMAGE_FILENAME = 0x70004;  // output image name

// A new, empty "ARNOLD JOB" record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudArnoldJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudArnoldRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudArnoldOptionList(int key);
