// Job builder of 3D Studio Max (application id 3): its options record
// "3DSMAX JOB", its render command over 57 option rows and its choice lists:
// the image formats (key 0) and the image sizes (key 2).
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

// The "3DSMAX JOB" options record: nineteen named strings. Objects 0x7000d
// and 0x7000e are declared "tileCols" and "tileAuto" but hold the automatic
// tile mode ("pool") and the Maxwell switch ("maxwell"), as the farm reads them.
constexpr HLV_CONTAINER_OID MAX3DS_JOB_IMAGE_PREFIX = 0x70000;
constexpr HLV_CONTAINER_OID MAX3DS_JOB_IMAGE_FORMAT = 0x70001;
constexpr HLV_CONTAINER_OID MAX3DS_JOB_IMAGE_SIZE = 0x70002;
constexpr HLV_CONTAINER_OID MAX3DS_JOB_CAMERA = 0x70003;
constexpr HLV_CONTAINER_OID MAX3DS_JOB_GAMMA_CORRECTION = 0x70004;  // "true"
constexpr HLV_CONTAINER_OID MAX3DS_JOB_CONTINUE_ON_ERROR = 0x70005;  // "true"
constexpr HLV_CONTAINER_OID MAX3DS_JOB_WORKING_PATH = 0x70006;      // "/..." below the project folder
constexpr HLV_CONTAINER_OID MAX3DS_JOB_VERBOSE_LEVEL = 0x70007;
constexpr HLV_CONTAINER_OID MAX3DS_JOB_IMAGE_WIDTH = 0x70008;
constexpr HLV_CONTAINER_OID MAX3DS_JOB_IMAGE_HEIGHT = 0x70009;
constexpr HLV_CONTAINER_OID MAX3DS_JOB_TILE_SUBMIT = 0x7000a;       // "true"
constexpr HLV_CONTAINER_OID MAX3DS_JOB_TILE_RENDERER = 0x7000b;     // always "3dsmax"
constexpr HLV_CONTAINER_OID MAX3DS_JOB_TILE_ROWS = 0x7000c;
constexpr HLV_CONTAINER_OID MAX3DS_JOB_TILE_AUTO = 0x7000d;         // "pool"; declared "tileCols"
constexpr HLV_CONTAINER_OID MAX3DS_JOB_MAXWELL = 0x7000e;           // "maxwell"; declared "tileAuto"
constexpr HLV_CONTAINER_OID MAX3DS_JOB_USE_GPU = 0x7000f;           // "true"
constexpr HLV_CONTAINER_OID MAX3DS_JOB_GPU_RENDERER = 0x70010;
constexpr HLV_CONTAINER_OID MAX3DS_JOB_GPU_PER_SLICE = 0x70011;
constexpr HLV_CONTAINER_OID MAX3DS_JOB_TAKE_LIST = 0x70012;         // unused

// A new, empty "3DSMAX JOB" record (the caller frees it), or null.
HLV_CONTAINER* zqvCloud3DSMAXJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloud3DSMAXRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0 or 2), or null.
const CLOUD_APP_OPTION_LIST* zqvCloud3DSMAXOptionList(int key);
