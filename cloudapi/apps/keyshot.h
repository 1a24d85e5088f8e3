// Job builder of KeyShot (application id 34): its options record
// "KEYSHOT JOB" of eighteen named strings, its render command over 57
// option rows and its one choice list, the image formats (key 0).
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

constexpr HLV_CONTAINER_OID KEYSHOT_JOB_RENDER_MODE = 0x70000;  // "2" samples, "1" time, "0" custom
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_PIXEL_BLUR = 0x70001;
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_RAY_BOUNCES = 0x70002;
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_GLOBAL_ILLUMINATION = 0x70003;
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_MAX_SAMPLES = 0x70004;
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_MAX_TIME = 0x70005;  // the number as typed; the farm knows its unit
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_IMAGE_PREFIX = 0x70006;
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_IMAGE_FORMAT = 0x70007;
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_IMAGE_WIDTH = 0x70008;
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_IMAGE_HEIGHT = 0x70009;
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_USE_GPU = 0x7000a;  // written by other sources only
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_ANTI_ALIASING = 0x7000b;
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_DOF_QUALITY = 0x7000c;
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_SHADOW_QUALITY = 0x7000d;
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_CAUSTICS_QUALITY = 0x7000e;
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_SHARP_SHADOWS = 0x7000f;              // "true"
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_SHARPER_TEXTURES = 0x70010;           // "true"
constexpr HLV_CONTAINER_OID KEYSHOT_JOB_GLOBAL_ILLUMINATION_CACHE = 0x70011;  // "true"

// A new, empty "KEYSHOT JOB" record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudKeyShotJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudKeyShotRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudKeyShotOptionList(int key);
