// Job builder of Synchro (application id 31): its options record "C4D JOB"
// of three named strings, its render command over 43 option rows and its
// one choice list, the image formats (key 0). A Synchro job's range is two
// percentages, kept in the job's StartFrame and EndFrame.
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

constexpr HLV_CONTAINER_OID SYNCHRO_JOB_IMAGE_PREFIX = 0x70000;
constexpr HLV_CONTAINER_OID SYNCHRO_JOB_IMAGE_FORMAT = 0x70001;    // "png" or "jpg"
constexpr HLV_CONTAINER_OID SYNCHRO_JOB_ANIMATION_NAME = 0x70002;  // the animation to render

// A new, empty options record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudSynchroJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudSynchroRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudSynchroOptionList(int key);
