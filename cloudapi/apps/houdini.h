// Job builder of Houdini (application id 33): its options record "C4D JOB"
// of twelve named strings (the layout name is Cinema 4D's too; nothing looks
// a record up by that name), its render command over 47 option rows and its
// choice lists: the image formats (key 0) and the GPU renderers (key 7).
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

constexpr HLV_CONTAINER_OID HOUDINI_JOB_COMPOSITING_NODE = 0x70000;  // the page leaves these four unset
constexpr HLV_CONTAINER_OID HOUDINI_JOB_RENDERING_NODE = 0x70001;
constexpr HLV_CONTAINER_OID HOUDINI_JOB_TAKE_NAME = 0x70002;
constexpr HLV_CONTAINER_OID HOUDINI_JOB_OUTPUT_SPEC = 0x70003;
constexpr HLV_CONTAINER_OID HOUDINI_JOB_IMAGE_WIDTH = 0x70004;
constexpr HLV_CONTAINER_OID HOUDINI_JOB_IMAGE_HEIGHT = 0x70005;
constexpr HLV_CONTAINER_OID HOUDINI_JOB_IMAGE_PREFIX = 0x70006;
constexpr HLV_CONTAINER_OID HOUDINI_JOB_IMAGE_FORMAT = 0x70007;
constexpr HLV_CONTAINER_OID HOUDINI_JOB_DRIVER = 0x70008;   // the render node
constexpr HLV_CONTAINER_OID HOUDINI_JOB_USE_GPU = 0x70009;  // "true"
constexpr HLV_CONTAINER_OID HOUDINI_JOB_GPU_RENDERER = 0x7000a;
constexpr HLV_CONTAINER_OID HOUDINI_JOB_GPU_PER_SLICE = 0x7000b;  // written by other sources only

// A new, empty options record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudHoudiniJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudHoudiniRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0 or 7), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudHoudiniOptionList(int key);
