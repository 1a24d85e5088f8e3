// Job builder of LightWave (application id 28): its options record of six
// unnamed strings, its render command over 46 option rows and its choice
// lists: the image formats (key 0) and the image size presets (key 2).
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

constexpr HLV_CONTAINER_OID LIGHTWAVE_JOB_IMAGE_PREFIX = 0x70000;
constexpr HLV_CONTAINER_OID LIGHTWAVE_JOB_IMAGE_FORMAT = 0x70001;
constexpr HLV_CONTAINER_OID LIGHTWAVE_JOB_IMAGE_SIZE = 0x70002;
constexpr HLV_CONTAINER_OID LIGHTWAVE_JOB_CAMERA = 0x70003;
constexpr HLV_CONTAINER_OID LIGHTWAVE_JOB_CONFIG_FOLDER = 0x70004;  // written by other sources only
constexpr HLV_CONTAINER_OID LIGHTWAVE_JOB_USE_GPU = 0x70005;        // "true"

// A new, empty options record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudLightwaveJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudLightwaveRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0 or 2), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudLightwaveOptionList(int key);
