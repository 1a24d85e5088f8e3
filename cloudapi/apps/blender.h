// Job builder of Blender (application id 2): its options record
// "BLENDER JOB", its render command over 54 option rows and its choice
// lists: the image formats (key 0), the render engines (key 1) and the GPU
// renderers (key 7).
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

// The "BLENDER JOB" options record: fifteen named strings.
constexpr HLV_CONTAINER_OID BLENDER_JOB_IMAGE_PREFIX = 0x70000;
constexpr HLV_CONTAINER_OID BLENDER_JOB_IMAGE_FORMAT = 0x70001;
constexpr HLV_CONTAINER_OID BLENDER_JOB_RENDER_ENGINE = 0x70002;  // the engine, or the GPU renderer on GPUs
constexpr HLV_CONTAINER_OID BLENDER_JOB_IS_BAKE_JOB = 0x70003;    // "true"
constexpr HLV_CONTAINER_OID BLENDER_JOB_USE_GPU = 0x70004;        // "true"
constexpr HLV_CONTAINER_OID BLENDER_JOB_IMAGE_WIDTH = 0x70005;    // tile jobs
constexpr HLV_CONTAINER_OID BLENDER_JOB_IMAGE_HEIGHT = 0x70006;   // tile jobs
constexpr HLV_CONTAINER_OID BLENDER_JOB_TILE_SUBMIT = 0x70007;    // "true"
constexpr HLV_CONTAINER_OID BLENDER_JOB_TILE_RENDERER = 0x70008;  // "blender"
constexpr HLV_CONTAINER_OID BLENDER_JOB_TILE_ROWS = 0x70009;
constexpr HLV_CONTAINER_OID BLENDER_JOB_TILE_COLS = 0x7000a;
constexpr HLV_CONTAINER_OID BLENDER_JOB_TILE_AUTO = 0x7000b;      // "pool"
constexpr HLV_CONTAINER_OID BLENDER_JOB_GPU_RENDERER = 0x7000c;
constexpr HLV_CONTAINER_OID BLENDER_JOB_CPU_RENDERER = 0x7000d;   // the engine choice
constexpr HLV_CONTAINER_OID BLENDER_JOB_GPU_PER_SLICE = 0x7000e;  // written by other sources only

// A new, empty "BLENDER JOB" record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudBlenderJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudBlenderRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0, 1 or 7), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudBlenderOptionList(int key);
