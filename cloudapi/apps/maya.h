// Job builder of Autodesk Maya (application id 1): its options record
// "MAYA JOB", its render command over 58 option rows and its choice lists:
// the image formats (key 0), the renderers (key 1) and the file-name
// formats (key 6).
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

// The "MAYA JOB" options record: twenty named strings.
constexpr HLV_CONTAINER_OID MAYA_JOB_RENDER_ENGINE = 0x70000;    // the renderer's choice text
constexpr HLV_CONTAINER_OID MAYA_JOB_IMAGE_PREFIX = 0x70001;
constexpr HLV_CONTAINER_OID MAYA_JOB_IMAGE_FORMAT = 0x70002;
constexpr HLV_CONTAINER_OID MAYA_JOB_IMAGE_WIDTH = 0x70003;
constexpr HLV_CONTAINER_OID MAYA_JOB_IMAGE_HEIGHT = 0x70004;
constexpr HLV_CONTAINER_OID MAYA_JOB_CAMERA_NAME = 0x70005;
constexpr HLV_CONTAINER_OID MAYA_JOB_RENDER_LAYERS = 0x70006;
constexpr HLV_CONTAINER_OID MAYA_JOB_RENDER_PASSES = 0x70007;
constexpr HLV_CONTAINER_OID MAYA_JOB_WORKING_DIR = 0x70008;      // the project folder's text
constexpr HLV_CONTAINER_OID MAYA_JOB_FILENAME_FORMAT = 0x70009;
constexpr HLV_CONTAINER_OID MAYA_JOB_TILE_REQUEST = 0x7000a;     // "true"
constexpr HLV_CONTAINER_OID MAYA_JOB_TILE_RENDERER = 0x7000b;    // rendererName of the renderer
constexpr HLV_CONTAINER_OID MAYA_JOB_TILE_ROWS = 0x7000c;
constexpr HLV_CONTAINER_OID MAYA_JOB_TILE_COLS = 0x7000d;
constexpr HLV_CONTAINER_OID MAYA_JOB_TILE_AUTO = 0x7000e;        // "pool"
constexpr HLV_CONTAINER_OID MAYA_JOB_USE_GPU = 0x7000f;          // "true"
constexpr HLV_CONTAINER_OID MAYA_JOB_GPU_RENDERER = 0x70010;     // gpuRendererName
constexpr HLV_CONTAINER_OID MAYA_JOB_GPU_PER_SLICE = 0x70011;    // Redshift only
constexpr HLV_CONTAINER_OID MAYA_JOB_SCENE_NAME = 0x70012;       // the farm's
constexpr HLV_CONTAINER_OID MAYA_JOB_IMAGE_PREFIX_ORIG = 0x70013;  // the farm's

// A new, empty "MAYA JOB" record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudMayaJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudMayaRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0, 1 or 6), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudMayaOptionList(int key);
