// Job builder of Luxology Modo (application id 22): its options record (an
// anonymous record of sixteen strings), its render command over 55 option
// rows and its choice lists: the image formats (key 0) and the image sizes
// (key 2).
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

// The options record: strings, declared without names.
constexpr HLV_CONTAINER_OID MODO_JOB_IMAGE_PREFIX = 0x70000;
constexpr HLV_CONTAINER_OID MODO_JOB_IMAGE_FORMAT = 0x70001;
constexpr HLV_CONTAINER_OID MODO_JOB_IMAGE_SIZE = 0x70002;        // "<default>": the scene's
constexpr HLV_CONTAINER_OID MODO_JOB_CAMERA = 0x70003;
constexpr HLV_CONTAINER_OID MODO_JOB_RENDER_PASSES = 0x70004;
constexpr HLV_CONTAINER_OID MODO_JOB_RENDER_OUTPUTS = 0x70005;
constexpr HLV_CONTAINER_OID MODO_JOB_IMAGE_WIDTH = 0x70006;       // the tiled image's
constexpr HLV_CONTAINER_OID MODO_JOB_IMAGE_HEIGHT = 0x70007;
constexpr HLV_CONTAINER_OID MODO_JOB_TILE_REQUEST = 0x70008;      // "true"
constexpr HLV_CONTAINER_OID MODO_JOB_TILE_RENDERER = 0x70009;     // always "modo"
constexpr HLV_CONTAINER_OID MODO_JOB_TILE_ROWS = 0x7000a;
constexpr HLV_CONTAINER_OID MODO_JOB_TILE_COLS = 0x7000b;
constexpr HLV_CONTAINER_OID MODO_JOB_TILE_AUTO = 0x7000c;         // "pool"
constexpr HLV_CONTAINER_OID MODO_JOB_TURNTABLE_TYPE = 0x7000d;    // "Disabled" too
constexpr HLV_CONTAINER_OID MODO_JOB_TURNTABLE_FRAMES = 0x7000e;
constexpr HLV_CONTAINER_OID MODO_JOB_TURNTABLE_FPS = 0x7000f;

// A new, empty options record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudModoJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudModoRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0 or 2), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudModoOptionList(int key);
