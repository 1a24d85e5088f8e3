// Job builder of Vue (application id 20): its options record of two
// unnamed strings, the image width and height, and its render command over
// 41 option rows. Vue has no choice lists.
#pragma once

#include "halvex/container/container.h"

class CStore;

constexpr HLV_CONTAINER_OID VUE_JOB_IMAGE_WIDTH = 0x70000;   // the field's text
constexpr HLV_CONTAINER_OID VUE_JOB_IMAGE_HEIGHT = 0x70001;  // the field's text

// A new, empty options record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudVueJobCreate();
// The job's command line, owned by the store; null without a job or its
// TemplateOptions.
const char* zqvCloudVueRenderCommand(HLV_CONTAINER* job, CStore* store);
