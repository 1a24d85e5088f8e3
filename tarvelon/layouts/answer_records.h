// Records that travel inside the service's answers without a layout of
// their own: the entries of the tables and the nested records that the
// sign-in, the queue poll and other answers carry. The client and the test
// farm name their objects here.
#pragma once

#include "halvex/container/container.h"

// A slice of a job (SLICE_LIST_SLICES of the slice-list answer).
constexpr HLV_CONTAINER_OID ZQV_SLICE_NUMBER = 0x10000;  // 1-based
constexpr HLV_CONTAINER_OID ZQV_SLICE_STATE = 0x10006;   // SLICE_STATE
constexpr HLV_CONTAINER_OID ZQV_SLICE_FLAGS = 0x1000D;
constexpr HLV_CONTAINER_OID ZQV_SLICE_PATH = 0x70015;    // the local folder of its images
constexpr HLV_CONTAINER_OID ZQV_SLICE_QID = 0x7001C;
constexpr HLV_CONTAINER_OID ZQV_SLICE_JOB_NAME = 0x7001D;
constexpr HLV_CONTAINER_OID ZQV_SLICE_KEY = 0x7001E;
constexpr HLV_CONTAINER_OID ZQV_SLICE_MARK = 0xA0005;    // grows with every change
constexpr HLV_CONTAINER_OID ZQV_SLICE_FIRST_FRAME = 0x10001;
constexpr HLV_CONTAINER_OID ZQV_SLICE_LAST_FRAME = 0x10002;
constexpr HLV_CONTAINER_OID ZQV_SLICE_FRAME_STEP = 0x10003;
constexpr HLV_CONTAINER_OID ZQV_SLICE_FRAME_COUNT = 0x10004;
constexpr HLV_CONTAINER_OID ZQV_SLICE_RENDER_TIME = 0x10007;  // seconds
constexpr HLV_CONTAINER_OID ZQV_SLICE_CREDITS = 0x8000A;
constexpr HLV_CONTAINER_OID ZQV_SLICE_NODE = 0x7000C;
constexpr HLV_CONTAINER_OID ZQV_SLICE_MEMORY_USED = 0x1000E;  // KB
constexpr HLV_CONTAINER_OID ZQV_SLICE_CORES = 0x10017;
constexpr HLV_CONTAINER_OID ZQV_SLICE_CPU_USAGE = 0x10018;  // percent
constexpr HLV_CONTAINER_OID ZQV_SLICE_MIN_FREE_MEMORY = 0x1001A;  // KB
constexpr HLV_CONTAINER_OID ZQV_SLICE_FRAME_LIST = 0x70019;
constexpr HLV_CONTAINER_OID ZQV_SLICE_PROGRESSIVE_KEY = 0x7001B;  // empty: no progressive image
constexpr HLV_CONTAINER_OID ZQV_SLICE_GPU_NAMES = 0x7001F;
constexpr HLV_CONTAINER_OID ZQV_SLICE_GPU_COUNT = 0x10020;
constexpr HLV_CONTAINER_OID ZQV_SLICE_RENDER_COUNT = 0x10021;
constexpr HLV_CONTAINER_OID ZQV_SLICE_SCORE_2 = 0x80027;  // the node's score in the session's second benchmark
constexpr HLV_CONTAINER_OID ZQV_SLICE_NODE_USAGE = 0x10028;  // percent
constexpr HLV_CONTAINER_OID ZQV_SLICE_SCORE_1 = 0x8002A;
constexpr HLV_CONTAINER_OID ZQV_SLICE_CURRENT_FRAME = 0x1002B;  // 0: unknown
constexpr HLV_CONTAINER_OID ZQV_SLICE_CPU_TYPE = 0x7002C;
constexpr HLV_CONTAINER_OID ZQV_SLICE_HOST_MEMORY = 0x1002D;  // GB
// A bit of ZQV_SLICE_FLAGS: the images are ready while the state still
// reads Rendering.
constexpr uint32_t ZQV_SLICE_FLAG_IMAGES_READY = 0x100;

// A job's event (the table ZQV_REQUEST_IMAGE of message 325).
constexpr HLV_CONTAINER_OID JOB_EVENT_ID = 0x10000;
constexpr HLV_CONTAINER_OID JOB_EVENT_TIME = 0x10001;  // seconds since 1970
constexpr HLV_CONTAINER_OID JOB_EVENT_KIND = 0x10002;  // JOB_EVENT_TYPE
constexpr HLV_CONTAINER_OID JOB_EVENT_TEXT = 0x70003;

// A resource charged to a job (the table ZQV_REQUEST_IMAGE of message 226).
constexpr HLV_CONTAINER_OID JOB_RESOURCE_INDEX = 0x10000;
constexpr HLV_CONTAINER_OID JOB_RESOURCE_TIME = 0x10001;  // seconds since 1970
constexpr HLV_CONTAINER_OID JOB_RESOURCE_KIND = 0x10002;  // RESOURCE_TYPE
constexpr HLV_CONTAINER_OID JOB_RESOURCE_PROFILE = 0x70003;
constexpr HLV_CONTAINER_OID JOB_RESOURCE_CREDITS = 0x80006;
constexpr HLV_CONTAINER_OID JOB_RESOURCE_RENDER_TIME = 0x10007;  // seconds

// An activity of the studio (an entry of message 276's list).
constexpr HLV_CONTAINER_OID ACTIVITY_TIME = 0x10000;   // seconds since 1970
constexpr HLV_CONTAINER_OID ACTIVITY_LEVEL = 0x10001;  // USER_ACTIVITY_LEVEL
constexpr HLV_CONTAINER_OID ACTIVITY_KIND = 0x10002;   // USER_ACTIVITY_TYPE
constexpr HLV_CONTAINER_OID ACTIVITY_COMMENT = 0x70004;

// A render lease (ZQV_LOGIN_ANSWER_LEASES of the sign-in answer).
constexpr HLV_CONTAINER_OID LEASE_ID = 0x70000;
constexpr HLV_CONTAINER_OID LEASE_NAME = 0x70002;
constexpr HLV_CONTAINER_OID LEASE_TYPE_OID = 0x10003;     // LEASE_TYPE
constexpr HLV_CONTAINER_OID LEASE_DESCRIPTION = 0x7002A;
constexpr HLV_CONTAINER_OID LEASE_CREDIT_STATUS = 0x10004;  // a column key; its text is computed
constexpr HLV_CONTAINER_OID LEASE_CREDITS_USED = 0x8003A;
constexpr HLV_CONTAINER_OID LEASE_CREDITS = 0x1000C;
constexpr HLV_CONTAINER_OID LEASE_START = 0x1001B;  // seconds since 1970
constexpr HLV_CONTAINER_OID LEASE_END = 0x10011;
constexpr HLV_CONTAINER_OID LEASE_NODES = 0x1000F;  // 0: unlimited
constexpr HLV_CONTAINER_OID LEASE_FLAGS = 0x10005;
constexpr uint32_t LEASE_FLAG_PREFLIGHT = 0x1000;  // a bit of LEASE_FLAGS

// A render pool (ZQV_LOGIN_ANSWER_RENDER_POOLS).
constexpr HLV_CONTAINER_OID RENDER_POOL_NAME = 0x70000;
constexpr HLV_CONTAINER_OID RENDER_POOL_MEMBERS = 0x70004;       // node names, comma separated
constexpr HLV_CONTAINER_OID RENDER_POOL_APPLICATIONS = 0x70007;  // application ids; empty: every one

// A render node, as the node icons read it.
constexpr HLV_CONTAINER_OID RENDER_NODE_OS_NAME = 0x70001;  // "Windows", "Linux", "Mac OS"
constexpr HLV_CONTAINER_OID RENDER_NODE_OS_CODE = 0x1002C;
constexpr HLV_CONTAINER_OID RENDER_NODE_TYPE = 0x10053;     // peer type

// The notice of a sign-in (ZQV_LOGIN_ANSWER_LOGIN_NOTICE).
constexpr HLV_CONTAINER_OID LOGIN_NOTICE_TITLE = 0x70000;
constexpr HLV_CONTAINER_OID LOGIN_NOTICE_MESSAGE = 0x70001;
constexpr HLV_CONTAINER_OID LOGIN_NOTICE_DESCRIPTION = 0x70002;
constexpr HLV_CONTAINER_OID LOGIN_NOTICE_TEXT = 0x70003;  // the web address of a link notice
constexpr HLV_CONTAINER_OID LOGIN_NOTICE_KIND = 0x10004;  // 0 nothing, 1 link, other: text
constexpr HLV_CONTAINER_OID LOGIN_NOTICE_CHECKSUM = 0x10005;

// The studio's branding (ZQV_LOGIN_ANSWER_BRANDING), also the client's
// branding file.
constexpr HLV_CONTAINER_OID BRANDING_IDENTITY = 0x70000;  // sent with the next sign-in
constexpr HLV_CONTAINER_OID BRANDING_LOGO = 0x60001;
constexpr HLV_CONTAINER_OID BRANDING_BACKGROUND = 0x60002;
constexpr HLV_CONTAINER_OID BRANDING_SPLASH = 0x60003;

// The queue dashboard (QUEUE_LIST_DASHBOARD) and its job records.
constexpr HLV_CONTAINER_OID DASHBOARD_QUEUE_MASK = 0x10000;
constexpr HLV_CONTAINER_OID DASHBOARD_COLUMNS = 0x10001;
constexpr HLV_CONTAINER_OID DASHBOARD_FULL_HEIGHT = 0x10002;
constexpr HLV_CONTAINER_OID DASHBOARD_JOBS = 0x60003;
constexpr HLV_CONTAINER_OID DASHBOARD_JOB_NAME = 0x70000;
constexpr HLV_CONTAINER_OID DASHBOARD_JOB_QUEUE = 0x10001;
constexpr HLV_CONTAINER_OID DASHBOARD_JOB_POSITION = 0x10002;
constexpr HLV_CONTAINER_OID DASHBOARD_JOB_PERCENT = 0x10004;
constexpr HLV_CONTAINER_OID DASHBOARD_JOB_FLAGS = 0x10005;

// The plug-in information of message 341 and its plug-in records.
constexpr HLV_CONTAINER_OID KSN_PLUGIN_INFO_TABLE = 0x60000;
constexpr HLV_CONTAINER_OID KSN_PLUGIN_INFO_INSTALLER = 0x70001;  // the installer text
constexpr HLV_CONTAINER_OID KSN_PLUGIN_TEMPLATE = 0x10000;        // application id
constexpr HLV_CONTAINER_OID KSN_PLUGIN_VERSION = 0x70002;

// The status of a project folder's synchronisation (message 215).
constexpr HLV_CONTAINER_OID PROJECT_STATUS_SIZE = 0xA0006;
constexpr HLV_CONTAINER_OID PROJECT_STATUS_PERCENT = 0x1000D;
constexpr HLV_CONTAINER_OID PROJECT_STATUS_SIZE2 = 0xA0013;  // the size, as some servers send it

// The render accounts of a studio (message 305).
constexpr HLV_CONTAINER_OID RENDER_ACCOUNTS_COUNT = 0x10000;
constexpr HLV_CONTAINER_OID RENDER_ACCOUNTS_TABLE = 0x60001;  // RENDER_ACCOUNT records
