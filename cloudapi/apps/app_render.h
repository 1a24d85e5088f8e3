// The render command of any job: the job builder of the application named
// by the job's TemplateId turns the job into its "zqv --submit" line.
//
// Threads: no state; any thread (the submission dialog on the interface
// thread, test jobs and profile resubmissions on workers).
#pragma once

#include "halvex/container/container.h"

class CStore;

// The job's command line, owned by the store; null for a null job, a job
// without TemplateOptions, and an application without a builder.
const char* zqvCloudAppRenderCommand(HLV_CONTAINER* job, CStore* store);
