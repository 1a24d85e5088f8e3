// Job builder of Cinema 4D (application id 17): its options record
// "C4D JOB", its render command over 54 option rows and its choice lists:
// the image formats (key 0), the GPU renderers (key 7) and the CPU
// renderers (key 8).
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

// The "C4D JOB" options record: sixteen named strings.
constexpr HLV_CONTAINER_OID C4D_JOB_IMAGE_PREFIX = 0x70000;
constexpr HLV_CONTAINER_OID C4D_JOB_IMAGE_FORMAT = 0x70001;
constexpr HLV_CONTAINER_OID C4D_JOB_MULTI_PASS = 0x70002;      // the output folder's text: multipass wanted
constexpr HLV_CONTAINER_OID C4D_JOB_USE_GPU = 0x70003;         // "true"
constexpr HLV_CONTAINER_OID C4D_JOB_GPU_RENDERER = 0x70004;
constexpr HLV_CONTAINER_OID C4D_JOB_TAKE = 0x70005;
constexpr HLV_CONTAINER_OID C4D_JOB_CPU_RENDERER = 0x70006;
constexpr HLV_CONTAINER_OID C4D_JOB_GPU_PER_SLICE = 0x70007;
constexpr HLV_CONTAINER_OID C4D_JOB_IMAGE_WIDTH = 0x70008;
constexpr HLV_CONTAINER_OID C4D_JOB_IMAGE_HEIGHT = 0x70009;
constexpr HLV_CONTAINER_OID C4D_JOB_TILE_SUBMIT = 0x7000a;     // "true"
constexpr HLV_CONTAINER_OID C4D_JOB_TILE_ROWS = 0x7000b;       // the grid's n
constexpr HLV_CONTAINER_OID C4D_JOB_TILE_COLS = 0x7000c;       // the grid's n
constexpr HLV_CONTAINER_OID C4D_JOB_TILE_AUTO = 0x7000d;       // "pool"
constexpr HLV_CONTAINER_OID C4D_JOB_TAKE_LIST = 0x7000e;       // unused
constexpr HLV_CONTAINER_OID C4D_JOB_IGNORE_OPTIONS = 0x7000f;  // written by other sources only

// A new, empty "C4D JOB" record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudC4DJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudC4DRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0, 7 or 8), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudC4DOptionList(int key);
