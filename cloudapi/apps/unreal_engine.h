// Job builder of Unreal Engine (application id 39): its options record
// "UNREAL_ENGINE JOB" (eleven strings), its render command over 47 option
// rows and its one choice list, the image formats (key 0). The scan's
// document and the two check boxes travel only inside the stored record.
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

// The "UNREAL_ENGINE JOB" record.
constexpr HLV_CONTAINER_OID UNREAL_JOB_LEVEL = 0x70000;           // the map to render
constexpr HLV_CONTAINER_OID UNREAL_JOB_LEVEL_SEQUENCE = 0x70001;  // the level sequence
constexpr HLV_CONTAINER_OID UNREAL_JOB_NUM_ZERO_DIGITS = 0x70002;
constexpr HLV_CONTAINER_OID UNREAL_JOB_FRAME_RATE = 0x70003;
constexpr HLV_CONTAINER_OID UNREAL_JOB_IMAGE_PREFIX = 0x70004;
constexpr HLV_CONTAINER_OID UNREAL_JOB_IMAGE_FORMAT = 0x70005;
constexpr HLV_CONTAINER_OID UNREAL_JOB_IMAGE_WIDTH = 0x70006;
constexpr HLV_CONTAINER_OID UNREAL_JOB_IMAGE_HEIGHT = 0x70007;
constexpr HLV_CONTAINER_OID UNREAL_JOB_JSON_SCAN_DATA = 0x70008;     // the project scan's document
constexpr HLV_CONTAINER_OID UNREAL_JOB_USE_CUSTOM_FRAMES = 0x70009;  // "TRUE", or unset
constexpr HLV_CONTAINER_OID UNREAL_JOB_USE_CUSTOM_RANGE = 0x7000A;   // "TRUE", or unset: custom resolution

// A new, empty "UNREAL_ENGINE JOB" record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudUnrealEngineJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudUnrealEngineRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0: the image formats), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudUnrealEngineOptionList(int key);
