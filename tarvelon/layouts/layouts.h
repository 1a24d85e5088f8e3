// Every record layout of the service in one place: include this header for
// all builders and object-id constants, and walk tarvelonLayoutTable() to
// treat the layouts as data (table columns, decoders, tests).
#pragma once

#include <cstddef>
#include <span>

#include "tarvelon/layouts/answer_records.h"
#include "tarvelon/layouts/cloud_job.h"
#include "tarvelon/layouts/cloud_records.h"
#include "tarvelon/layouts/requests.h"
#include "tarvelon/layouts/udm_records.h"

struct TARVELON_LAYOUT_ENTRY {
  const char* builderName;             // "tarvelonContainerCloudJob"
  HLV_CONTAINER_BUILDER builder;
  const HLV_CONTAINER_LAYOUT* layout;  // the table the builder creates from
};

// All layouts, named and anonymous, in a fixed order.
std::span<const TARVELON_LAYOUT_ENTRY> tarvelonLayoutTable();
// The entry of a named layout ("CLOUD_JOB"), or null.
const TARVELON_LAYOUT_ENTRY* tarvelonLayoutFind(const char* layoutName);
// The entry whose builder this is, or null.
const TARVELON_LAYOUT_ENTRY* tarvelonLayoutFindBuilder(HLV_CONTAINER_BUILDER builder);
