// The job history of the service: the criteria record of a search
// (tarvelonContainerJobSearch, requests.h) and its answer to the field-list
// question (284), the two-phase search request of message 497
// (tarvelonContainerJobSearchRequest), the rows a search returns, and the
// slice records of a job's history report (270, CLOUD_JOB slot 0x6002A).
// The client and the test farm name their objects here.
#pragma once

#include "halvex/container/container.h"

// Criteria (tarvelonContainerJobSearch). Texts are sent trimmed and in lower
// case; comparisons are 0 any, 1 more than, 2 less than.
constexpr HLV_CONTAINER_OID JOB_SEARCH_CID = 0x70000;
constexpr HLV_CONTAINER_OID JOB_SEARCH_LEASE_TITLE = 0x70001;  // 284's answer: the lease titles, ","
constexpr HLV_CONTAINER_OID JOB_SEARCH_APPLICATION = 0x70002;
constexpr HLV_CONTAINER_OID JOB_SEARCH_QUEUE_ID = 0x70003;
constexpr HLV_CONTAINER_OID JOB_SEARCH_SHOT_NAME = 0x70004;
constexpr HLV_CONTAINER_OID JOB_SEARCH_JOB_ID = 0x70005;
constexpr HLV_CONTAINER_OID JOB_SEARCH_DESCRIPTION = 0x70006;
constexpr HLV_CONTAINER_OID JOB_SEARCH_SUBMITTER = 0x70007;  // 284's answer: the submitters, ","
constexpr HLV_CONTAINER_OID JOB_SEARCH_RENDER_LOG = 0x70008;
constexpr HLV_CONTAINER_OID JOB_SEARCH_FLAGS = 0x10009;
constexpr HLV_CONTAINER_OID JOB_SEARCH_DATE_PRESET = 0x1000A;
constexpr HLV_CONTAINER_OID JOB_SEARCH_START = 0x1000B;  // seconds since 1970
constexpr HLV_CONTAINER_OID JOB_SEARCH_END = 0x1000C;
constexpr HLV_CONTAINER_OID JOB_SEARCH_RENDER_TIME_COMPARE = 0x1000D;
constexpr HLV_CONTAINER_OID JOB_SEARCH_RENDER_TIME = 0x1000E;  // seconds
constexpr HLV_CONTAINER_OID JOB_SEARCH_CREDITS_COMPARE = 0x1000F;
constexpr HLV_CONTAINER_OID JOB_SEARCH_CREDITS = 0x10010;
constexpr HLV_CONTAINER_OID JOB_SEARCH_JOB_DOWNLOAD_COMPARE = 0x10011;
constexpr HLV_CONTAINER_OID JOB_SEARCH_JOB_DOWNLOAD = 0xA0012;  // bytes
constexpr HLV_CONTAINER_OID JOB_SEARCH_SLICE_DOWNLOAD_COMPARE = 0x10013;
constexpr HLV_CONTAINER_OID JOB_SEARCH_SLICE_DOWNLOAD = 0xA0014;  // bytes
constexpr HLV_CONTAINER_OID JOB_SEARCH_SLICE_TIME_COMPARE = 0x10015;
constexpr HLV_CONTAINER_OID JOB_SEARCH_SLICE_TIME = 0x10016;  // seconds
constexpr HLV_CONTAINER_OID JOB_SEARCH_LEASE_TYPE_MARK = 0x10017;  // 15: the lease type is set
constexpr HLV_CONTAINER_OID JOB_SEARCH_LEASE_TYPE = 0x10018;
constexpr HLV_CONTAINER_OID JOB_SEARCH_COMPLETION_STATUS = 0x1001B;
constexpr HLV_CONTAINER_OID JOB_SEARCH_TAG = 0x70026;  // "<computer>:<n1>:<n2>"
constexpr HLV_CONTAINER_OID JOB_SEARCH_BATCH_ID = 0x70027;
// A bit of JOB_SEARCH_FLAGS: the question (and its answer) is for the field
// lists, not a search.
constexpr uint32_t JOB_SEARCH_FLAG_FIELD_LISTS = 0x1;
constexpr uint32_t JOB_SEARCH_LEASE_TYPE_SET = 15;

// The search request of message 497 (tarvelonContainerJobSearchRequest).
constexpr HLV_CONTAINER_OID JOB_SEARCH_REQUEST_PHASE = 0x10000;  // 0 query, 1 fetch
constexpr HLV_CONTAINER_OID JOB_SEARCH_REQUEST_KEYS = 0x70001;   // history keys, ","
constexpr HLV_CONTAINER_OID JOB_SEARCH_REQUEST_ROWS = 0x60002;   // answers: the rows of the keys
constexpr HLV_CONTAINER_OID JOB_SEARCH_REQUEST_CRITERIA = 0x60003;
constexpr HLV_CONTAINER_OID JOB_SEARCH_REQUEST_CONTEXT = 0x60009;  // the query's answer; sent back with each fetch
constexpr uint32_t JOB_SEARCH_PHASE_QUERY = 0;
constexpr uint32_t JOB_SEARCH_PHASE_FETCH = 1;

// A row of a search (JOB_SEARCH_REQUEST_ROWS).
constexpr HLV_CONTAINER_OID JOB_HISTORY_KEY = 0x70000;  // what 270 fetches the report by
constexpr HLV_CONTAINER_OID JOB_HISTORY_ROW_ID = 0x10001;  // unique per row
constexpr HLV_CONTAINER_OID JOB_HISTORY_STATUS = 0x10002;  // completion status
constexpr HLV_CONTAINER_OID JOB_HISTORY_JOB_ID = 0x70004;
constexpr HLV_CONTAINER_OID JOB_HISTORY_FRAMES = 0x70005;  // the frame range text
constexpr HLV_CONTAINER_OID JOB_HISTORY_APPLICATION = 0x1000A;
constexpr HLV_CONTAINER_OID JOB_HISTORY_SUBMIT_TIME = 0x1000D;
constexpr HLV_CONTAINER_OID JOB_HISTORY_FRAME_COUNT = 0x1000E;
constexpr HLV_CONTAINER_OID JOB_HISTORY_SLICE_COUNT = 0x10011;
constexpr HLV_CONTAINER_OID JOB_HISTORY_CREDITS = 0x80006;
constexpr uint32_t JOB_HISTORY_STATUS_CANCELLED = 2;

// A slice of a history report (CLOUD_JOB_SLICE_LIST of 270's record).
constexpr HLV_CONTAINER_OID HISTORY_SLICE_INDEX = 0x10000;
constexpr HLV_CONTAINER_OID HISTORY_SLICE_FIRST_FRAME = 0x10001;
constexpr HLV_CONTAINER_OID HISTORY_SLICE_LAST_FRAME = 0x10002;
constexpr HLV_CONTAINER_OID HISTORY_SLICE_FRAME_STEP = 0x10003;
constexpr HLV_CONTAINER_OID HISTORY_SLICE_FRAME_COUNT = 0x10004;
constexpr HLV_CONTAINER_OID HISTORY_SLICE_RENDER_TIME = 0x10007;  // seconds
constexpr HLV_CONTAINER_OID HISTORY_SLICE_CREDITS = 0x8000A;
constexpr HLV_CONTAINER_OID HISTORY_SLICE_NODE = 0x7000C;
constexpr HLV_CONTAINER_OID HISTORY_SLICE_MEMORY_USED = 0x1000E;  // KB
constexpr HLV_CONTAINER_OID HISTORY_SLICE_PPI = 0x1000F;          // index x 10000
constexpr HLV_CONTAINER_OID HISTORY_SLICE_LOG = 0x70010;
constexpr HLV_CONTAINER_OID HISTORY_SLICE_QUEUE = 0x10011;
constexpr HLV_CONTAINER_OID HISTORY_SLICE_DOWNLOADED = 0xA0012;      // bytes
constexpr HLV_CONTAINER_OID HISTORY_SLICE_DOWNLOAD_TIME = 0x10013;   // seconds
constexpr HLV_CONTAINER_OID HISTORY_SLICE_LOG_COMPRESSED = 0x60016;
constexpr HLV_CONTAINER_OID HISTORY_SLICE_RENDER_COUNT = 0x10021;
