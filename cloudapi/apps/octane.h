// Job builder of Octane (application id 36): its options record "C4D JOB"
// of four named strings (the layout name is Cinema 4D's too; the objects
// are not, and nothing looks a record up by that name), its render command
// over 43 option rows and its one choice list, the image formats (key 0).
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

constexpr HLV_CONTAINER_OID OCTANE_JOB_RENDER_TARGET = 0x70000;  // empty: every target
constexpr HLV_CONTAINER_OID OCTANE_JOB_IMAGE_FORMAT = 0x70001;
constexpr HLV_CONTAINER_OID OCTANE_JOB_USE_GPU = 0x70002;        // always "true"
constexpr HLV_CONTAINER_OID OCTANE_JOB_GPU_PER_SLICE = 0x70003;  // "0": every GPU of the node

// A new, empty options record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudOctaneJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudOctaneRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0: the image formats), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudOctaneOptionList(int key);
