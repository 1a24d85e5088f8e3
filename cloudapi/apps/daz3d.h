// Job builder of Daz 3D (application id 35): its options record "DAZ3D JOB"
// of five named strings, its render command over 44 option rows and its
// one choice list, the image formats (key 0).
#pragma once

#include "halvex/container/container.h"

class CStore;
struct CLOUD_APP_OPTION_LIST;

constexpr HLV_CONTAINER_OID DAZ3D_JOB_IMAGE_PREFIX = 0x70000;
constexpr HLV_CONTAINER_OID DAZ3D_JOB_IMAGE_FORMAT = 0x70001;
constexpr HLV_CONTAINER_OID DAZ3D_JOB_IMAGE_WIDTH = 0x70002;   // the field's text
constexpr HLV_CONTAINER_OID DAZ3D_JOB_IMAGE_HEIGHT = 0x70003;  // the field's text
constexpr HLV_CONTAINER_OID DAZ3D_JOB_CAMERA = 0x70004;        // empty: the scene's camera

// A new, empty "DAZ3D JOB" record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudDaz3dJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudDaz3dRenderCommand(HLV_CONTAINER* job, CStore* store);
// The choice list of the key (0), or null.
const CLOUD_APP_OPTION_LIST* zqvCloudDaz3dOptionList(int key);
