// Job builder of the service's own verification application (application
// id 9, "Tarvelon Verification"): its options record "ZQV JOB" and its
// render command. The test-job submission uses both.
#pragma once

#include "halvex/container/container.h"

class CStore;

// The "ZQV JOB" options record: six strings.
constexpr HLV_CONTAINER_OID ZQV_JOB_PROCESSING_TIME = 0x70000;      // seconds to spend; "0": random up to the maximum
constexpr HLV_CONTAINER_OID ZQV_JOB_MAX_PROCESSING_TIME = 0x70001;  // bound of the random time
constexpr HLV_CONTAINER_OID ZQV_JOB_SAMPLE_SIZE = 0x70002;          // MBytes per result ("$RANDOM(*)")
constexpr HLV_CONTAINER_OID ZQV_JOB_RANDOM_EXIT_CODE = 0x70003;     // fail when rand() mod this is 0
constexpr HLV_CONTAINER_OID ZQV_JOB_TAKE_LIST = 0x70004;
constexpr HLV_CONTAINER_OID ZQV_JOB_IMAGE_PREFIX = 0x70005;

// A new, empty "ZQV JOB" record (the caller frees it), or null.
HLV_CONTAINER* zqvCloudMorweVerJobCreate();
// The job's command line over the verification application's 44 option
// rows, owned by the store; null without a job or its TemplateOptions.
const char* zqvCloudMorweVerRenderCommand(HLV_CONTAINER* job, CStore* store);
