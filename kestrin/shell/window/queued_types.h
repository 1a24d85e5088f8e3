// The types that cross from worker threads to the GUI thread in queued
// signals. Records stay opaque: Qt carries the pointers and never looks
// inside.
#pragma once

#include <QMetaType>
#include <cstdint>

#include "tarvelon-ui/table/view_column.h"  // declares HLV_CONTAINER* and HLV_LIST* opaque

struct HLV_IMG_LIST;
struct HLV_SSL;

Q_DECLARE_OPAQUE_POINTER(HLV_IMG_LIST*)
Q_DECLARE_OPAQUE_POINTER(HLV_SSL*)

// The work of a job-profile worker of the profiles tab
// (kestrin/jobs/job_profile_workers.h), carried back with its result.
enum CLOUD_JOB_PROFILE_CMD : uint32_t {
  CLOUD_JOB_PROFILE_CMD_LIST_PROJECTS = 1,
  CLOUD_JOB_PROFILE_CMD_MAKE_PROJECT = 2,
  CLOUD_JOB_PROFILE_CMD_DELETE_PROJECT = 3,
  CLOUD_JOB_PROFILE_CMD_NONE = 4,
  CLOUD_JOB_PROFILE_CMD_DELETE_PROFILES = 5,
  CLOUD_JOB_PROFILE_CMD_LOAD_PROJECT = 6,
};

// Registers the records, the status enumerations, the profile command and
// the "u_int" and "UINT64" names; repeating it is harmless. GUI thread,
// before any worker emits.
void shellRegisterQueuedTypes();
